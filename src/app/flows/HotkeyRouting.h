#pragma once
#include "hotkeys/HotkeyAction.h"
#include "hotkeys/HotkeyBinding.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

struct AppStateDependencies;
class GlobalHotkeyMonitor;
class PublishedState;

// Why a bound hot key cannot work.
enum class HotkeyAvailabilityIssue { desktopShortcut, unavailable };

// The global hot keys: the bindings registered with the desktop, suspended
// while one is being recorded, checked against the desktop's own shortcuts,
// and each pressed key handed to the dispatch.
class HotkeyRouting : public QObject {
    Q_OBJECT
public:
    HotkeyRouting(PublishedState &state, const AppStateDependencies &deps, std::function<void(HotkeyAction)> dispatch,
                  QObject *parent = nullptr);
    ~HotkeyRouting() override;

    GlobalHotkeyMonitor &monitor() { return *m_monitor; }
    // Loads the bindings (the defaults with the stored ones over them) and hands them to the monitor.
    void load();
    void start();
    void stop();
    void applyHotkeys();
    void setHotkeysSuspended(bool suspended);
    std::optional<HotkeyAvailabilityIssue> hotkeyAvailabilityIssue(const HotkeyBinding &binding) const;
    // Reads the desktop's own shortcuts off the GUI thread and publishes them
    // with the current layout's key codes when they come.
    void refreshDesktopShortcuts();

private:
    void registerBindings();

    PublishedState &m_state;
    const AppStateDependencies &m_deps;
    std::unique_ptr<GlobalHotkeyMonitor> m_monitor;
};
