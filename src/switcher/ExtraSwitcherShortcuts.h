#pragma once
#include "switcher/WindowPeekPreferences.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <vector>

class SystemHotkeyCenter;

// The extra switcher shortcuts: slots 1 to 8 of the preferences, each
// enabled slot with a key a system-wide hot key of its own that opens the
// switcher with that slot's scope, style and modifiers. Slot 0 is the
// switcher's own binding and never registered here. GUI thread only.
class WindowPeekExtraHotkeyMonitor : public QObject {
    Q_OBJECT
public:
    explicit WindowPeekExtraHotkeyMonitor(SystemHotkeyCenter &center, QObject *parent = nullptr);
    ~WindowPeekExtraHotkeyMonitor() override;

    std::function<WindowPeekPreferences()> preferences = [] { return WindowPeekPreferences::defaults(); };
    std::function<void(const WindowPeekShortcut &)> onShortcut;

    void start();
    // Replaces this monitor's registrations by the ones the preferences ask
    // for now; callers check isRunning().
    void registerShortcuts();
    void stop();
    void handleHotKey(const WindowPeekShortcut &slot);

    bool isRunning() const { return m_isRunning; }
    const std::vector<uint32_t> &registeredIDs() const { return m_registeredIDs; }

private:
    void unregisterAll();

    SystemHotkeyCenter &m_center;
    std::vector<uint32_t> m_registeredIDs;
    bool m_isRunning = false;
};
