/*
 * Tells whether a window is there and showing, and where its picture starts on the root. These
 * methods keep nothing between calls and use the calling thread's connection, not those of the two
 * grabbers.
 */
#include "platform/x11/X11ScreenReader.h"

#include "platform/x11/X11FrameExtents.h"

#include "platform/x11/XConnection.h"

WindowPresence X11ScreenReader::windowPresence(uint32_t windowId)
{
    XConnection &xc = XConnection::forThisThread();
    if (!xc.ok()) return WindowPresence::noServer;
    xcb_generic_error_t *e = nullptr;
    XReply<xcb_get_window_attributes_reply_t> attrs(
        xcb_get_window_attributes_reply(xc, xcb_get_window_attributes(xc, windowId), &e));
    XReply<xcb_generic_error_t> err(e);
    // Asked again after the reply: a connection lost during the wait also gives no attributes, and
    // would otherwise pass for a closed window.
    if (!xc.ok()) return WindowPresence::noServer;
    if (!attrs) return WindowPresence::gone;
    return attrs->map_state == XCB_MAP_STATE_VIEWABLE ? WindowPresence::viewable : WindowPresence::hidden;
}

std::optional<QPoint> X11ScreenReader::windowOrigin(uint32_t windowId)
{
    XConnection &xc = XConnection::forThisThread();
    if (!xc.ok()) return std::nullopt;
    // Where the window's picture starts: its visible frame (see grabWindow).
    if (auto visible = X11FrameExtents::visibleFrameOf(xc, windowId)) return visible->topLeft();
    // With no visible frame known, the window's own corner in root coordinates serves instead.
    XReply<xcb_translate_coordinates_reply_t> pos(
        xcb_translate_coordinates_reply(xc, xcb_translate_coordinates(xc, windowId, xc.root(), 0, 0), nullptr));
    if (!pos) return std::nullopt;
    return QPoint(pos->dst_x, pos->dst_y);
}

bool X11ScreenReader::isConnected() { return XConnection::forThisThread().ok(); }
