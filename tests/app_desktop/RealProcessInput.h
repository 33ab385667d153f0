#pragma once
// The real-process tests' hands: key presses, pointer moves and clicks through
// XTest, and the probes that tell when the program holds a shortcut's key grab
// or the keyboard, so that input is made once the program listens.
#include "app_desktop/RealProcessScreen.h"
#include "platform/x11/X11Keymap.h"
#include "platform/x11/XConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPoint>
#include <QStyleHints>
#include <QThread>

#include <dlfcn.h>
#include <vector>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace realprocess {

// Key presses, pointer moves and clicks through XTest on a connection of
// its own. XTest is a test-only library, so it is looked up at run time.
class Input {
public:
    Input() : m_keymap(m_conn.get())
    {
        if (void *lib = dlopen("libxcb-xtest.so.0", RTLD_NOW))
            m_fake = reinterpret_cast<Fake>(dlsym(lib, "xcb_test_fake_input"));
    }
    bool ok() const { return m_conn.ok() && m_fake && m_keymap.ok(); }

    // Presses the keys in order and releases them in reverse.
    void chord(std::initializer_list<xkb_keysym_t> keys)
    {
        std::vector<xcb_keycode_t> codes;
        for (xkb_keysym_t sym : keys) codes.push_back(m_keymap.keyCodeForKeysym(sym).value_or(0));
        for (xcb_keycode_t code : codes) send(XCB_KEY_PRESS, code);
        for (auto it = codes.rbegin(); it != codes.rend(); ++it) send(XCB_KEY_RELEASE, *it);
        sync();
    }
    void moveTo(QPoint rootPixel)
    {
        m_fake(m_conn, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_conn.root(), int16_t(rootPixel.x()),
               int16_t(rootPixel.y()), 0);
        sync();
    }
    void click(QPoint rootPixel, uint8_t button = 1)
    {
        // Paces input: a click where the last one went, with the same button,
        // within the double-click interval would reach the program as a
        // double click, not as a click of its own.
        if (m_lastClick.isValid() && button == m_lastButton && (rootPixel - m_lastAt).manhattanLength() <= 10) {
            const qint64 left = doubleClickInterval() + 100 - m_lastClick.elapsed();
            if (left > 0) QThread::msleep(left);  // paces the input
        }
        moveTo(rootPixel);
        send(XCB_BUTTON_PRESS, button);
        send(XCB_BUTTON_RELEASE, button);
        sync();
        m_lastClick.start();
        m_lastAt = rootPixel;
        m_lastButton = button;
    }
    // A drag with the left button held, in `steps` moves from `from` to `to`.
    void drag(QPoint from, QPoint to, int steps = 10)
    {
        moveTo(from);
        send(XCB_BUTTON_PRESS, 1);
        sync();
        for (int step = 1; step <= steps; ++step) {
            // Paces the moves as a hand makes them, so that the program sees
            // a drag and not one jump.
            QThread::msleep(20);  // paces the input
            moveTo(from + (to - from) * step / steps);
        }
        send(XCB_BUTTON_RELEASE, 1);
        sync();
    }

private:
    using Fake = xcb_void_cookie_t (*)(xcb_connection_t *, uint8_t, uint8_t, uint32_t, xcb_window_t, int16_t, int16_t,
                                       uint8_t);
    void send(uint8_t type, uint8_t detail) { m_fake(m_conn, type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0); }
    static int doubleClickInterval()
    {
        // Qt's and GTK's default, where this process can't ask its own style.
        auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
        return gui ? gui->styleHints()->mouseDoubleClickInterval() : 400;
    }
    // Returns once the server has handled everything sent so far.
    void sync() { XReply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr)); }

    XConnection m_conn;
    X11Keymap m_keymap;
    Fake m_fake = nullptr;
    QElapsedTimer m_lastClick;
    QPoint m_lastAt;
    uint8_t m_lastButton = 0;
};

// Runs `probe` with the server grabbed: other clients' requests wait until
// it is done, so a grab the probe takes and gives back can never make
// theirs fail in between.
template <typename Probe>
auto withServerGrabbed(XConnection &conn, Probe probe)
{
    xcb_grab_server(conn);
    const auto result = probe();
    xcb_ungrab_server(conn);
    XReply<xcb_get_input_focus_reply_t> done(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    return result;
}

// Whether another client holds a passive grab of this key combination on the
// root window: a grab of our own is refused with BadAccess. A grab that was
// granted to us is given up at once, before anyone else can ask for it.
inline bool keyGrabbedElsewhere(xkb_keysym_t sym, uint16_t modifiers)
{
    XConnection conn;
    if (!conn.ok()) return false;
    X11Keymap keymap(conn.get());
    const auto code = keymap.keyCodeForKeysym(sym);
    if (!code) return false;
    return withServerGrabbed(conn, [&] {
        const xcb_void_cookie_t cookie =
            xcb_grab_key_checked(conn, 1, conn.root(), modifiers, *code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t *error = xcb_request_check(conn, cookie)) {
            const bool refused = error->error_code == XCB_ACCESS;
            free(error);
            return refused;
        }
        xcb_ungrab_key(conn, *code, conn.root(), modifiers);
        return false;
    });
}

// Waits until a global shortcut is registered (the program holds its key
// grab), so that a press of it cannot arrive before the program listens.
inline bool waitForShortcut(xkb_keysym_t sym, uint16_t modifiers, int timeoutMs = statewait::untilItHolds())
{
    return waitFor([&] { return keyGrabbedElsewhere(sym, modifiers); }, timeoutMs);
}

// The default recording shortcut, Ctrl+Shift+Super+R.
inline bool waitForRecordShortcut()
{
    return waitForShortcut(XKB_KEY_r, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4);
}

// The default full-screen capture shortcut, Shift+Super+7.
inline bool waitForFullscreenShortcut()
{
    return waitForShortcut(XKB_KEY_7, XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4);
}

// Whether another client holds the keyboard grabbed, as the program's
// overlays do while they take keys: a grab of our own is refused. A grab
// granted to us is given up at once.
inline bool keyboardGrabbedElsewhere()
{
    XConnection conn;
    if (!conn.ok()) return false;
    return withServerGrabbed(conn, [&] {
        XReply<xcb_grab_keyboard_reply_t> grab(xcb_grab_keyboard_reply(
            conn, xcb_grab_keyboard(conn, 0, conn.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr));
        if (!grab) return false;
        if (grab->status == XCB_GRAB_STATUS_SUCCESS) xcb_ungrab_keyboard(conn, XCB_CURRENT_TIME);
        return grab->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    });
}

inline bool waitForKeyboardGrab(int timeoutMs = statewait::untilItHolds())
{
    return waitFor(keyboardGrabbedElsewhere, timeoutMs);
}

}  // namespace realprocess
