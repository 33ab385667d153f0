#pragma once
#include "switcher/WindowPeekPreferences.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

// The taskbar peek: a switcher for one application while the pointer rests
// on its taskbar button. Linux taskbars tell other programs nothing about
// their buttons, so nothing ever starts it; its state is kept, and stopping
// it is harmless at any time.
class DockPeekMonitor {
public:
    std::function<WindowPeekPreferences()> preferences = [] { return WindowPeekPreferences::defaults(); };
    std::function<bool()> isSwitcherPresented = [] { return false; };
    std::function<void(const std::optional<QString> &bundleID, std::optional<int32_t> pid)> onPeekApp;
    std::function<void()> onHide;

    void stop();

    bool hasMouseMonitor() const { return m_mouseMonitor; }
    bool hasPendingTasks() const { return m_hideTask || m_presentDebounceTask; }
    const std::optional<QString> &lastBundleID() const { return m_lastBundleID; }

private:
    bool m_mouseMonitor = false;
    bool m_hideTask = false;
    bool m_presentDebounceTask = false;
    std::optional<QString> m_lastBundleID;
};
