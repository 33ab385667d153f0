#include "platform/x11/X11OverlaySupport.h"

#include "platform/x11/XConnection.h"

#include <string>

namespace x11overlay {

bool compositorRunning()
{
    auto &c = XConnection::forThisThread();
    if (!c.ok()) return false;
    const std::string name = "_NET_WM_CM_S" + std::to_string(c.screenNumber());
    XReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, c.atom(name.c_str())), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

void setOnAllDesktops(uint32_t window)
{
    auto &c = XConnection::forThisThread();
    if (!c.ok() || window == 0) return;
    const uint32_t all = 0xFFFFFFFFu;
    const xcb_atom_t desktop = c.atom("_NET_WM_DESKTOP");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1, &all);
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = desktop;
    ev.data.data32[0] = all;
    ev.data.data32[1] = 2;  // source: pager, so the window manager honours it
    xcb_send_event(c, 0, c.root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&ev));
    xcb_flush(c);
}

bool isViewable(uint32_t window)
{
    auto &c = XConnection::forThisThread();
    if (!c.ok() || window == 0) return false;
    XReply<xcb_get_window_attributes_reply_t> attrs(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
}

}  // namespace x11overlay
