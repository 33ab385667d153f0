#include "XTestKeyboard.h"

#include "hotkeys/SystemHotkeyCenter.h"

#include <xcb/xtest.h>
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <QProcess>
#include <QThread>
#include <xkbcommon/xkbcommon-keysyms.h>

XTestKeyboard::XTestKeyboard() { m_keymap = std::make_unique<X11Keymap>(m_conn.get()); }

bool XTestKeyboard::ok() const { return m_conn.ok() && m_keymap && m_keymap->ok(); }

void XTestKeyboard::reload() { m_keymap->reload(); }

xcb_keycode_t XTestKeyboard::keyCode(const QString &name)
{
    if (auto sym = SystemHotkeyCenter::namedKeysym(name)) return m_keymap->keyCodeForKeysym(*sym).value_or(0);
    return static_cast<xcb_keycode_t>(m_keymap->layoutKeyCodes().value(name.toLower(), 0));
}

void XTestKeyboard::key(xcb_keycode_t code, bool down)
{
    xcb_test_fake_input(m_conn, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

void XTestKeyboard::click(xcb_keycode_t code, HotkeyModifiers modifiers, int holdMs)
{
    std::vector<xcb_keycode_t> mods;
    if (modifiers.contains(HotkeyModifiers::control())) mods.push_back(*m_keymap->keyCodeForKeysym(XKB_KEY_Control_L));
    if (modifiers.contains(HotkeyModifiers::option())) mods.push_back(*m_keymap->keyCodeForKeysym(XKB_KEY_Alt_L));
    if (modifiers.contains(HotkeyModifiers::shift())) mods.push_back(*m_keymap->keyCodeForKeysym(XKB_KEY_Shift_L));
    if (modifiers.contains(HotkeyModifiers::command())) mods.push_back(*m_keymap->keyCodeForKeysym(XKB_KEY_Super_L));
    for (auto m : mods) key(m, true);
    key(code, true);
    if (holdMs > 0) {
        sync();
        QThread::msleep(static_cast<unsigned long>(holdMs));  // the pace of the input: a key held down
    }
    key(code, false);
    for (auto it = mods.rbegin(); it != mods.rend(); ++it) key(*it, false);
    sync();
}

void XTestKeyboard::sync()
{
    XReply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
}

uint8_t XTestKeyboard::lockedMods()
{
    // The lock state as XKB keeps it (the keymap set the extension up).
    XReply<xcb_xkb_get_state_reply_t> state(
        xcb_xkb_get_state_reply(m_conn, xcb_xkb_get_state(m_conn, XCB_XKB_ID_USE_CORE_KBD), nullptr));
    return state ? state->lockedMods : 0;
}

bool XTestKeyboard::capsLockOn() { return lockedMods() & XCB_MOD_MASK_LOCK; }
bool XTestKeyboard::numLockOn() { return lockedMods() & m_keymap->numLockMask(); }

void XTestKeyboard::setCapsLock(bool on)
{
    if (capsLockOn() != on) click(*m_keymap->keyCodeForKeysym(XKB_KEY_Caps_Lock), {});
}

void XTestKeyboard::setNumLock(bool on)
{
    if (numLockOn() != on) click(*m_keymap->keyCodeForKeysym(XKB_KEY_Num_Lock), {});
}

void XTestKeyboard::lockGroup(uint8_t group)
{
    xcb_xkb_latch_lock_state(m_conn, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, group, 0, 0, 0);
    sync();
}

bool runCommand(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
