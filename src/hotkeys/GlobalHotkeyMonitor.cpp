/*
 * Each pass of registerAll() drops the grabs of the last one, tries the bindings that have a key,
 * and hands the refusals with their reasons to publish(), which stores them and calls
 * onRegistrationChange. start() runs a pass and repeats it on layout changes until stop(), while
 * recheckSuperKey() only corrects the Super reasons between passes. m_registeredIDs holds what
 * must be released, and m_withSuper remembers which bindings a recheck concerns.
 */
#include "hotkeys/GlobalHotkeyMonitor.h"

#include "hotkeys/SystemHotkeyCenter.h"

#include <QPointer>

#include <map>
#include <utility>

GlobalHotkeyMonitor::GlobalHotkeyMonitor(SystemHotkeyCenter &center, QObject *parent)
    : QObject(parent), m_center(center)
{
}

GlobalHotkeyMonitor::~GlobalHotkeyMonitor()
{
    disconnect(m_layoutObserver);
    releaseAll();
}

void GlobalHotkeyMonitor::start()
{
    // Set before the pass, because onRegistrationChange runs inside it and may ask isRunning().
    m_running = true;
    registerAll();
    if (!m_layoutObserver) {
        QPointer<GlobalHotkeyMonitor> self(this);
        m_layoutObserver = connect(&m_center, &SystemHotkeyCenter::keyboardLayoutChanged, this, [self] {
            if (self && self->m_running) self->registerAll();
        });
    }
}

void GlobalHotkeyMonitor::stop()
{
    m_running = false;
    releaseAll();
    m_monitoringGlobally = false;
    if (m_layoutObserver) {
        disconnect(m_layoutObserver);
        m_layoutObserver = {};
    }
}

void GlobalHotkeyMonitor::releaseAll()
{
    for (uint32_t id : std::as_const(m_registeredIDs)) m_center.unregisterHotkey(id);
    m_registeredIDs.clear();
}

void GlobalHotkeyMonitor::registerAll()
{
    // The old grabs go first, or a binding could meet its own registration from the last pass.
    releaseAll();
    m_withSuper.clear();
    const QHash<QString, uint32_t> layout = m_center.layoutKeyCodes();
    QHash<QString, HotkeyUnavailability> why;
    // Which binding of this pass holds each key and modifier mask.
    std::map<std::pair<uint32_t, uint16_t>, QString> holders;
    QPointer<GlobalHotkeyMonitor> self(this);
    for (const HotkeyBinding &b : std::as_const(registry.bindings)) {
        const QString key = b.normalizedKey();
        if (key.isEmpty()) continue;
        const auto code = m_center.keyCode(key, &layout);
        if (!code) {
            const bool altGr = m_center.typesOnlyBeyondShift(key);
            why.insert(b.id, {altGr ? HotkeyRefusal::altGrOnly : HotkeyRefusal::noKey, {}});
            continue;
        }
        const uint16_t mask = b.modifiers.x11Modifiers();
        const HotkeyAction action = b.action;
        // The action is copied into the callback, since b refers to an entry of the public
        // registry that may have changed by the time the key is pressed.
        auto id = m_center.registerHotkey(*code, mask, [self, action] {
            if (self && self->onAction) self->onAction(action);
        });
        if (id) {
            m_registeredIDs.append(*id);
            holders.emplace(std::make_pair(*code, mask), b.id);
            if (b.modifiers.contains(HotkeyModifiers::command())) m_withSuper.insert(b.id);
            continue;
        }
        switch (id.error()) {
        case HotkeyRegistrationError::unavailable: why.insert(b.id, {HotkeyRefusal::heldElsewhere, {}}); break;
        case HotkeyRegistrationError::heldByThisProgram: {
            // holders knows only this pass. With bindings a and b on one key and mask, a registers
            // first and b gets sameKey naming a; an empty name means that no binding registered in
            // this pass is the holder.
            const auto holder = holders.find(std::make_pair(*code, mask));
            why.insert(b.id, {HotkeyRefusal::sameKey, holder == holders.end() ? QString() : holder->second});
            break;
        }
        case HotkeyRegistrationError::invalidKey:
        case HotkeyRegistrationError::noKeyboard: why.insert(b.id, {HotkeyRefusal::notGrabbable, {}}); break;
        }
    }
    m_monitoringGlobally = !m_registeredIDs.isEmpty();
    if (!m_withSuper.isEmpty() && m_center.superKeyHeldElsewhere())
        for (const QString &id : std::as_const(m_withSuper)) why.insert(id, {HotkeyRefusal::superKeyHeld, {}});
    publish(std::move(why));
}

void GlobalHotkeyMonitor::recheckSuperKey()
{
    if (!m_running || m_withSuper.isEmpty()) return;
    // Working on a copy keeps the reasons of the other bindings and lets the comparison below skip
    // the report when nothing changed.
    QHash<QString, HotkeyUnavailability> why = m_why;
    const bool held = m_center.superKeyHeldElsewhere();
    for (const QString &id : std::as_const(m_withSuper)) {
        if (held) why.insert(id, {HotkeyRefusal::superKeyHeld, {}});
        else why.remove(id);
    }
    if (why != m_why) publish(std::move(why));
}

void GlobalHotkeyMonitor::publish(QHash<QString, HotkeyUnavailability> why)
{
    // Both members are replaced before the callback runs, so a listener that reads
    // unavailability() finds the reasons for the very ids it was given.
    m_why = std::move(why);
    m_unavailable = QSet<QString>(m_why.keyBegin(), m_why.keyEnd());
    if (onRegistrationChange) onRegistrationChange(m_unavailable);
}
