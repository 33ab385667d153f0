#pragma once
// The real program's display picker: whether it is on screen and ready, read
// from the X server, and where it puts its buttons on the left monitor,
// found without reading the other process: the same view is laid out in this
// process, off screen, with the same selection.
#include "app_desktop/RealProcessDriver.h"
#include "capture/DisplayPickerOverlayController.h"
#include "capture/OverlaySupport.h"
#include "capture/RecordableDisplay.h"
#include "platform/x11/X11Displays.h"
#include "platform/x11/XConnection.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <optional>
#include <xcb/xcb.h>

namespace realprocess {

inline std::optional<DisplayInfo> leftMonitor()
{
    X11Displays provider;
    const auto displays = currentRecordableDisplays(provider);
    if (displays.empty()) return std::nullopt;
    return screenForDisplayID(displays.front().id, provider.displays());
}

inline std::optional<QPoint> displayPickerButton(const QString &name, bool allSelected = false)
{
    X11Displays provider;
    const auto displays = currentRecordableDisplays(provider);
    const auto screens = provider.displays();
    const auto main = mainScreen(screens);
    const auto left = leftMonitor();
    if (!main || !left) return std::nullopt;
    DisplayPickerStore store(displays, main->id);
    if (allSelected) store.selectAll();
    DisplayPickerOverlayView view(displays.front(), &store, overlay::logicalGeometry(*left), QImage(), false, {}, {});
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto *button = view.findChild<QAbstractButton *>(name);
    if (!button) return std::nullopt;
    return left->pixelFrame.topLeft() + button->mapTo(&view, button->rect().center());
}

// Whether a client holds the keyboard grabbed: a grab of our own is refused
// (and one granted to us is given up at once).
inline bool keyboardGrabbedElsewhere(XConnection &conn)
{
    XReply<xcb_grab_keyboard_reply_t> grab(xcb_grab_keyboard_reply(
        conn, xcb_grab_keyboard(conn, 0, conn.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr));
    if (!grab) return false;
    if (grab->status == XCB_GRAB_STATUS_SUCCESS) {
        xcb_ungrab_keyboard(conn, XCB_CURRENT_TIME);
        XReply<xcb_get_input_focus_reply_t> done(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
        return false;
    }
    return grab->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
}

// Whether the program's picker window over the left monitor is on screen:
// an override-redirect top-level window of the process covering it.
inline bool displayPickerShown(XConnection &conn, qint64 pid, const QRect &monitor)
{
    XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(conn, xcb_query_tree(conn, conn.root()), nullptr));
    if (!tree) return false;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t w = children[i];
        XReply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(conn, xcb_get_window_attributes(conn, w), nullptr));
        if (!a || !a->override_redirect || a->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        const auto pids = x11::cardinals(conn, w, conn.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
        if (pids.empty() || qint64(pids[0]) != pid) continue;
        XReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(conn, xcb_get_geometry(conn, w), nullptr));
        if (g && QRect(g->x, g->y, g->width, g->height) == monitor) return true;
    }
    return false;
}

// Waits until the program's display picker is on screen and has the
// keyboard (Enter and Escape reach it), so that a click or a key is made once.
inline bool waitForDisplayPicker(qint64 pid, int timeoutMs = statewait::untilItHolds())
{
    const auto left = leftMonitor();
    XConnection conn;
    if (!left || !conn.ok()) return false;
    return waitFor([&] { return displayPickerShown(conn, pid, left->pixelFrame) && keyboardGrabbedElsewhere(conn); },
                   timeoutMs);
}

}  // namespace realprocess
