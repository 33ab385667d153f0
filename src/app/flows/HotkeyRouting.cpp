/*
 * Keeps the hot key bindings in the published state and those in the monitor in step, and explains
 * why a binding can't work. Bindings go from the defaults into the state and from there into the
 * monitor's registry; refusals come back through onRegistrationChange into the state, where the
 * query methods read them. Since the queries look at the state and not at the monitor, their
 * answers are as fresh as the last such callback.
 */
#include "app/flows/HotkeyRouting.h"

#include "app/coordinator/AppStateDependencies.h"
#include "app/coordinator/PublishedState.h"
#include "app/coordinator/WindowSwitching.h"
#include "hotkeys/GlobalHotkeyMonitor.h"
#include "hotkeys/HotkeyKeyNames.h"
#include "hotkeys/SystemHotkeyCenter.h"
#include "hotkeys/SystemShortcutCatalog.h"
#include "platform/Log.h"

#include <QPointer>

HotkeyRouting::HotkeyRouting(PublishedState &state, const AppStateDependencies &deps,
                             std::function<void(HotkeyAction)> dispatch, QObject *parent)
    : QObject(parent), m_state(state), m_deps(deps),
      m_monitor(std::make_unique<GlobalHotkeyMonitor>(*deps.hotkeyCenter))
{
    // Both callbacks hold a guarded pointer, so a call that comes after this object is gone does
    // nothing.
    QPointer<HotkeyRouting> self(this);
    m_monitor->onAction = [self, dispatch = std::move(dispatch)](HotkeyAction action) {
        qCInfo(lcApp, "hot key pressed: %s", qUtf8Printable(hotkeyaction::rawValue(action)));
        if (self) dispatch(action);
    };
    // The set passed in is ignored: the monitor's whole unavailability is published again each
    // time.
    m_monitor->onRegistrationChange = [self](const QSet<QString> &) {
        if (self) self->m_state.setHotkeyUnavailability(self->m_monitor->unavailability());
    };
}

// Runs while the members still exist and the guarded pointer is still set, so a callback raised by
// stop() reaches m_state. The state must therefore outlive this object.
HotkeyRouting::~HotkeyRouting() { m_monitor->stop(); }

void HotkeyRouting::load()
{
    m_state.setHotkeys(HotkeyRegistry::loadedOverDefaults(m_state.defaults()));
    registerBindings();
}

void HotkeyRouting::registerBindings()
{
    m_monitor->registry = m_state.hotkeys();
    // A stopped monitor only gets the new registry, so editing bindings while the hot keys are
    // suspended registers nothing here.
    if (m_monitor->isRunning()) m_monitor->registerAll();
}

void HotkeyRouting::start() { m_monitor->start(); }
void HotkeyRouting::stop() { m_monitor->stop(); }

void HotkeyRouting::applyHotkeys()
{
    // The caller has already put the changed bindings into the state; here they are stored, then
    // registered.
    m_state.hotkeys().save(m_state.defaults());
    registerBindings();
}

void HotkeyRouting::setHotkeysSuspended(bool suspended)
{
    if (suspended) {
        m_monitor->stop();
        if (m_deps.windowPeek) m_deps.windowPeek->stopExtraShortcuts();
        return;
    }
    // The registry is refreshed before the start, so bindings changed during the suspension take
    // effect.
    registerBindings();
    m_monitor->start();
    if (m_deps.windowPeek) m_deps.windowPeek->startExtraShortcuts();
}

std::optional<HotkeyAvailabilityIssue> HotkeyRouting::hotkeyAvailabilityIssue(const HotkeyBinding &binding) const
{
    const QString key = binding.normalizedKey();
    if (key.isEmpty()) return std::nullopt;
    if (const auto code = m_deps.hotkeyCenter->keyCode(key)) {
        // Compared by key code, not by name, and with exactly equal modifiers. A match wins over
        // whatever refusal the monitor reported for the same binding.
        for (const auto &shortcut : m_state.desktopShortcuts())
            if (shortcut.keyCode == *code && shortcut.modifiers == binding.modifiers)
                return HotkeyAvailabilityIssue::desktopShortcut;
    }
    const auto why = m_state.hotkeyUnavailability().constFind(binding.id);
    if (why == m_state.hotkeyUnavailability().constEnd()) return std::nullopt;
    switch (why->refusal) {
    case HotkeyRefusal::heldElsewhere: return HotkeyAvailabilityIssue::unavailable;
    case HotkeyRefusal::notGrabbable: return HotkeyAvailabilityIssue::cannotRegister;
    case HotkeyRefusal::noKey: return HotkeyAvailabilityIssue::noKey;
    case HotkeyRefusal::altGrOnly: return HotkeyAvailabilityIssue::altGrOnly;
    case HotkeyRefusal::sameKey: return HotkeyAvailabilityIssue::sameKey;
    case HotkeyRefusal::superKeyHeld: return HotkeyAvailabilityIssue::superKeyHeld;
    }
    // Without a default case, a compiler can warn when a new refusal is not listed above; until it
    // is, it reads as unavailable.
    return HotkeyAvailabilityIssue::unavailable;
}

std::optional<HotkeyBinding> HotkeyRouting::sameKeyHolder(const HotkeyBinding &binding) const
{
    const auto why = m_state.hotkeyUnavailability().constFind(binding.id);
    // Empty when the binding was not refused or its refusal names no other binding; the loop's end
    // covers an id no longer among the bindings.
    if (why == m_state.hotkeyUnavailability().constEnd() || why->sameKeyAs.isEmpty()) return std::nullopt;
    for (const HotkeyBinding &b : m_state.hotkeys().bindings)
        if (b.id == why->sameKeyAs) return b;
    return std::nullopt;
}

std::optional<HotkeyAvailabilityIssue> HotkeyRouting::recordingIssue(const QString &key,
                                                                     HotkeyModifiers modifiers) const
{
    SystemHotkeyCenter &center = *m_deps.hotkeyCenter;
    // The exact combination is asked first, so one with Super that is itself held reads as
    // unavailable, not as superKeyHeld.
    if (center.heldElsewhere(key, modifiers.x11Modifiers())) return HotkeyAvailabilityIssue::unavailable;
    if (modifiers.contains(HotkeyModifiers::command()) && center.superKeyHeldElsewhere())
        return HotkeyAvailabilityIssue::superKeyHeld;
    return std::nullopt;
}

QString HotkeyRouting::superKeyNotice() const
{
    QStringList blocked;
    for (const HotkeyBinding &b : m_state.hotkeys().bindings) {
        const auto why = m_state.hotkeyUnavailability().constFind(b.id);
        if (why != m_state.hotkeyUnavailability().constEnd() && why->refusal == HotkeyRefusal::superKeyHeld)
            blocked << hotkeyaction::title(b.action) + QStringLiteral(" (") +
                           formatHotkey(b.keyEquivalent, b.modifiers) + QStringLiteral(")");
    }
    if (blocked.isEmpty()) return {};
    // Both texts are filled in by one arg() call, so a percent sign in a shortcut's name can't be
    // taken for a place marker.
    return QStringLiteral("Your desktop keeps the Super key for itself, so %1 can’t be pressed: %2.")
        .arg(blocked.size() == 1 ? QStringLiteral("this shortcut") : QStringLiteral("these shortcuts"),
             blocked.join(QStringLiteral(", ")));
}

void HotkeyRouting::refreshDesktopShortcuts()
{
    // The window manager may have taken or left the Super key meanwhile.
    m_monitor->recheckSuperKey();
    SystemShortcutCatalog::readDesktopShortcutsInBackground(this, [this](const auto &shortcuts) {
        SystemHotkeyCenter &center = *m_deps.hotkeyCenter;
        // Read once when the shortcuts arrive and shared by all the lookups below, so they agree
        // on one layout.
        const auto layout = center.layoutKeyCodes();
        m_state.setDesktopShortcuts(SystemShortcutCatalog::withKeyCodes(
            shortcuts, [&](const QString &name) { return center.keyCode(name, &layout); }));
    });
}
