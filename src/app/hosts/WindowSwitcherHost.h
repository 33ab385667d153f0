#pragma once
#include "app/coordinator/WindowSwitching.h"

#include <QObject>
#include <memory>

class KeyboardGrab;
class SettingsStore;
class SystemHotkeyCenter;
class WindowPeekController;
class WindowPeekDesktopServices;
class WindowPeekDesktopState;
class WindowPeekExtraHotkeyMonitor;
class DockPeekMonitor;
class WindowSnapService;
struct WindowPeekPreferences;

// The window switcher as the coordinator drives it: the controller with the
// desktop's window list, pictures and actions, the keyboard grab it holds
// while shown, the extra shortcuts and the (idle) taskbar peek. Preferences
// are read from the store the coordinator saves them to, at every use.
class WindowSwitcherHost : public QObject, public WindowSwitching {
    Q_OBJECT
public:
    WindowSwitcherHost(std::shared_ptr<SettingsStore> store, SystemHotkeyCenter *hotkeys,
                       std::shared_ptr<WindowSnapService> snap);
    ~WindowSwitcherHost() override;

    bool isEnabled() const override;
    bool isPresented() const override;
    bool hasSession() const override;
    void present(const std::optional<QString> &shortcutID) override;
    void presentOrAdvance() override;
    void dismiss(bool notify) override;
    void releaseThumbnails() override;
    void startExtraShortcuts() override;
    void stopExtraShortcuts() override;
    void stopDockPeek() override;

    WindowPeekController &controller() { return *m_controller; }
    WindowPeekDesktopServices &services() { return *m_services; }

private:
    WindowPeekPreferences preferences() const;
    // Starts or stops following the desktop's windows as the preferences say.
    void followWindows();

    std::shared_ptr<SettingsStore> m_store;
    std::shared_ptr<WindowSnapService> m_snap;
    std::unique_ptr<WindowPeekDesktopServices> m_services;
    std::unique_ptr<WindowPeekDesktopState> m_desktop;
    std::unique_ptr<KeyboardGrab> m_keyboard;
    WindowPeekController *m_controller = nullptr;
    std::unique_ptr<WindowPeekExtraHotkeyMonitor> m_extra;
    std::unique_ptr<DockPeekMonitor> m_dockPeek;
};
