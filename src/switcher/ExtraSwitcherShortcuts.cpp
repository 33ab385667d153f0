/*
 * Registers every usable shortcut slot after the first as a system hotkey and passes each press to
 * onShortcut.
 */
#include "switcher/ExtraSwitcherShortcuts.h"

#include "hotkeys/SystemHotkeyCenter.h"

#include <QPointer>

WindowPeekExtraHotkeyMonitor::WindowPeekExtraHotkeyMonitor(SystemHotkeyCenter &center, QObject *parent)
    : QObject(parent), m_center(center)
{
}

// Uses m_center, so the hotkey centre must outlive this object.
WindowPeekExtraHotkeyMonitor::~WindowPeekExtraHotkeyMonitor() { unregisterAll(); }

void WindowPeekExtraHotkeyMonitor::start()
{
    m_isRunning = true;
    registerShortcuts();
}

void WindowPeekExtraHotkeyMonitor::stop()
{
    m_isRunning = false;
    unregisterAll();
}

void WindowPeekExtraHotkeyMonitor::unregisterAll()
{
    for (uint32_t id : m_registeredIDs) m_center.unregisterHotkey(id);
    m_registeredIDs.clear();
}

void WindowPeekExtraHotkeyMonitor::registerShortcuts()
{
    // Dropping the old registrations first lets a second start pick up changed preferences without
    // registering anything twice.
    unregisterAll();
    const QHash<QString, uint32_t> layout = m_center.layoutKeyCodes();
    const WindowPeekPreferences prefs = preferences ? preferences() : WindowPeekPreferences::defaults();
    if (prefs.shortcuts.size() < 2) return;
    // The callback may outlive this object; the QPointer then turns null and the press is ignored.
    // The slot is captured by copy because prefs is local.
    QPointer<WindowPeekExtraHotkeyMonitor> self(this);
    // Slot 0 is left out: of three slots, 1 and 2 are registered.
    for (size_t i = 1; i < prefs.shortcuts.size(); ++i) {
        const WindowPeekShortcut &slot = prefs.shortcuts[i];
        if (!slot.enabled) continue;
        const QString key = slot.keyEquivalent.toLower();
        if (key.isEmpty()) continue;
        const auto code = m_center.keyCode(key, &layout);
        // A key the current layout lacks skips its slot.
        if (!code) continue;
        // A refused combination (another program holds it) is skipped; the
        // other slots still register.
        const auto id = m_center.registerHotkey(*code, slot.modifiers.x11Modifiers(), [self, slot] {
            if (self) self->handleHotKey(slot);
        });
        if (id) m_registeredIDs.push_back(*id);
    }
}

void WindowPeekExtraHotkeyMonitor::handleHotKey(const WindowPeekShortcut &slot)
{
    if (onShortcut) onShortcut(slot);
}
