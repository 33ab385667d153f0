#pragma once
// Key presses for the benchmarks, through XTest on a connection of their own.
#include "platform/x11/X11Keymap.h"
#include "platform/x11/XConnection.h"

#include <dlfcn.h>
#include <initializer_list>
#include <iterator>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-keysyms.h>

// XTest is a test-only library: looked up at run time so the product's
// libraries never link it.
using FakeInput = xcb_void_cookie_t (*)(xcb_connection_t *, uint8_t, uint8_t, uint32_t, xcb_window_t, int16_t,
                                        int16_t, uint8_t);

class Keyboard {
public:
    Keyboard() : keymap(conn.get())
    {
        if (void *lib = dlopen("libxcb-xtest.so.0", RTLD_NOW))
            fakeInput = reinterpret_cast<FakeInput>(dlsym(lib, "xcb_test_fake_input"));
    }
    bool ok() const { return fakeInput && keymap.ok(); }
    void key(xcb_keycode_t code, bool down)
    {
        fakeInput(conn, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(conn);
    }
    // Presses the keys in order and releases them in reverse, as fingers do.
    void chord(std::initializer_list<xcb_keycode_t> codes)
    {
        for (xcb_keycode_t c : codes) key(c, true);
        for (auto it = std::rbegin(codes); it != std::rend(codes); ++it) key(*it, false);
    }
    // Waits until the server has handled everything sent so far.
    void sync()
    {
        XReply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    }
    xcb_keycode_t code(xkb_keysym_t sym) { return keymap.keyCodeForKeysym(sym).value_or(0); }

    XConnection conn;
    X11Keymap keymap;
    FakeInput fakeInput = nullptr;
};
