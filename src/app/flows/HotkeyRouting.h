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
enum class HotkeyAvailabilityIssue {
    desktopShortcut,  // one of the desktop's own shortcuts
    unavailable,      // another program (or the desktop) holds the combination
    superKeyHeld,     // the desktop keeps the Super key, so no combination with it arrives
    noKey,            // no key of the keyboard layout types the character
    altGrOnly,        // the layout types the character only with AltGr
    sameKey,          // another of the program's shortcuts is on the same key
    cannotRegister,   // the key can't be grabbed at all (no keyboard)
};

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
    // For sameKey: the binding that has the key, when it is one of the bindings.
    std::optional<HotkeyBinding> sameKeyHolder(const HotkeyBinding &binding) const;
    // Why a combination just recorded could not work, asked before it is
    // kept: another program or the desktop holds it, or it needs the Super
    // key the desktop keeps. Only while the hot keys are suspended do the
    // program's own grabs not count.
    std::optional<HotkeyAvailabilityIssue> recordingIssue(const QString &key, HotkeyModifiers modifiers) const;
    // "Your desktop keeps the Super key for itself, so these shortcuts can’t
    // be pressed: Capture Area (Shift+Super+1), …." while it does; empty
    // otherwise.
    QString superKeyNotice() const;
    // Reads the desktop's own shortcuts off the GUI thread and publishes them
    // with the current layout's key codes when they come.
    void refreshDesktopShortcuts();

private:
    void registerBindings();

    PublishedState &m_state;
    const AppStateDependencies &m_deps;
    std::unique_ptr<GlobalHotkeyMonitor> m_monitor;
};
