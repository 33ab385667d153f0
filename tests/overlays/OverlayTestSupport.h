#pragma once
#include "common/StateWait.h"
#include "platform/Displays.h"
#include "platform/x11/X11Displays.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <functional>
#include <optional>

// Real pointer and keyboard input through XTest (xdotool), as a user gives it.
inline bool xdo(const QStringList &args)
{
    const int rc = QProcess::execute(QStringLiteral("xdotool"), args);
    QCoreApplication::processEvents();
    return rc == 0;
}

inline bool waitFor(const std::function<bool()> &done, int ms = statewait::untilItHolds()) { return QTest::qWaitFor(done, ms); }

// The two monitors of the test desktop.
struct TestMonitors {
    DisplayInfo left, right;
    bool ok = false;
    TestMonitors()
    {
        X11Displays displays;
        for (const auto &d : displays.displays()) {
            if (d.pixelFrame.x() == 0) left = d;
            else if (d.pixelFrame.x() == 1920) right = d;
        }
        ok = left.id != 0 && right.id != 0;
    }
};

#include "platform/x11/XConnection.h"

#include "common/GuiStallProbe.h"

#include <QByteArray>
#include <gtest/gtest.h>

// Reads one format of the clipboard as another X client would: a selection
// request from a connection of its own, answered by whoever owns the
// clipboard (this process's event loop keeps running meanwhile).
inline QByteArray readClipboardAs(const char *target)
{
    XConnection c;
    if (!c.ok()) return {};
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, c.root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t property = c.atom("VELLUMARK_TEST_CLIP");
    xcb_convert_selection(c, w, c.atom("CLIPBOARD"), c.atom(target), property, XCB_CURRENT_TIME);
    xcb_flush(c);
    QByteArray out;
    bool answered = false;
    GuiStallProbe::runUntil([&] {
        while (XReply<xcb_generic_event_t> ev{xcb_poll_for_event(c)}) {
            if ((ev->response_type & 0x7F) != XCB_SELECTION_NOTIFY) continue;
            answered = true;
            auto *notify = reinterpret_cast<xcb_selection_notify_event_t *>(ev.get());
            if (notify->property == XCB_ATOM_NONE) return true;
            XReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
                c, xcb_get_property(c, 1, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x4000000), nullptr));
            if (reply && reply->type != c.atom("INCR"))
                out = QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                                 xcb_get_property_value_length(reply.get()));
            return true;
        }
        return false;
    });
    EXPECT_TRUE(answered) << "no answer from the clipboard's owner";
    xcb_destroy_window(c, w);
    xcb_flush(c);
    return out;
}

// The desktop a window is on (_NET_WM_DESKTOP); 0xFFFFFFFF is every desktop.
inline std::optional<uint32_t> windowDesktop(uint32_t window)
{
    auto &c = XConnection::forThisThread();
    auto v = x11::cardinals(c, window, c.atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL);
    if (v.empty()) return std::nullopt;
    return v[0];
}
