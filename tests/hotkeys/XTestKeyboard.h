#pragma once
#include "hotkeys/HotkeyModifiers.h"
#include "platform/x11/X11Keymap.h"
#include "platform/x11/XConnection.h"

#include <QString>

#include <memory>

// Presses keys on the test desktop through XTest, from a connection of its
// own, as a user's keyboard would.
class XTestKeyboard {
public:
    XTestKeyboard();
    bool ok() const;

    // The key that types a character or has a special name, in the current
    // layout.
    xcb_keycode_t keyCode(const QString &name);
    // Holds the modifiers, clicks the key, releases everything. holdMs keeps
    // the key down that long (the server's auto-repeat runs meanwhile).
    void click(xcb_keycode_t key, HotkeyModifiers modifiers, int holdMs = 0);
    void click(const QString &name, HotkeyModifiers modifiers) { click(keyCode(name), modifiers); }
    // Waits until the server has handled everything sent so far.
    void sync();

    bool capsLockOn();
    bool numLockOn();
    void setCapsLock(bool on);
    void setNumLock(bool on);
    // Makes a layout group the active one, as a layout-switch key does.
    void lockGroup(uint8_t group);
    // Reads the keyboard map again (after a layout switch).
    void reload();

    XConnection &connection() { return m_conn; }

private:
    void key(xcb_keycode_t code, bool down);
    uint8_t lockedMods();

    XConnection m_conn;
    std::unique_ptr<X11Keymap> m_keymap;
};

// Runs a command on the test desktop and waits for it ("setxkbmap de").
bool runCommand(const QString &program, const QStringList &args);
