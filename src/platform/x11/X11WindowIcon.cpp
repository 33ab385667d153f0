#include "platform/x11/X11WindowIcon.h"

#include "platform/x11/XConnection.h"

#include <memory>

namespace {

XConnection &connection()
{
    thread_local std::unique_ptr<XConnection> conn;
    if (!conn || !conn->ok()) conn = std::make_unique<XConnection>();
    return *conn;
}

}  // namespace

std::optional<QImage> X11WindowIcon::icon(uint32_t window, int preferredSize)
{
    auto &c = connection();
    if (!c.ok() || window == 0) return std::nullopt;
    auto cookie = xcb_get_property(c, 0, window, c.atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL, 0, kMaxCardinals);
    XReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_CARDINAL) return std::nullopt;
    const int bytes = xcb_get_property_value_length(reply.get());
    if (bytes < 8) return std::nullopt;
    return pickWindowIcon(static_cast<const uint32_t *>(xcb_get_property_value(reply.get())),
                          static_cast<size_t>(bytes) / 4, preferredSize);
}
