#include "hotkeys/GlobalHotkeyMonitor.h"

#include "hotkeys/SystemHotkeyCenter.h"

#include <QPointer>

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
    releaseAll();
    const QHash<QString, uint32_t> layout = m_center.layoutKeyCodes();
    QSet<QString> unavailable;
    QPointer<GlobalHotkeyMonitor> self(this);
    for (const HotkeyBinding &b : std::as_const(registry.bindings)) {
        const QString key = b.normalizedKey();
        if (key.isEmpty()) continue;
        const auto code = m_center.keyCode(key, &layout);
        if (!code) {
            unavailable.insert(b.id);
            continue;
        }
        const HotkeyAction action = b.action;
        auto id = m_center.registerHotkey(*code, b.modifiers.x11Modifiers(), [self, action] {
            if (self && self->onAction) self->onAction(action);
        });
        if (id)
            m_registeredIDs.append(*id);
        else
            unavailable.insert(b.id);
    }
    m_monitoringGlobally = !m_registeredIDs.isEmpty();
    m_unavailable = unavailable;
    if (onRegistrationChange) onRegistrationChange(m_unavailable);
}
