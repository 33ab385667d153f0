#include "platform/x11/X11PointerImageSource.h"

#include "platform/x11/XConnection.h"

#include <xcb/xfixes.h>

bool X11PointerImageSource::isAvailable()
{
    if (!m_available) {
        XConnection &xc = XConnection::forThisThread();
        if (!xc.ok()) return false;
        // The cursor image request needs the version agreed first.
        XReply<xcb_xfixes_query_version_reply_t> v(
            xcb_xfixes_query_version_reply(xc, xcb_xfixes_query_version(xc, 4, 0), nullptr));
        m_available = v != nullptr;
    }
    return *m_available;
}

bool X11PointerImageSource::read(PointerImage &into)
{
    XConnection &xc = XConnection::forThisThread();
    if (!xc.ok()) return false;
    XReply<xcb_xfixes_get_cursor_image_reply_t> cursor(
        xcb_xfixes_get_cursor_image_reply(xc, xcb_xfixes_get_cursor_image(xc), nullptr));
    if (!cursor) return false;
    const uint32_t *pixels = xcb_xfixes_get_cursor_image_cursor_image(cursor.get());
    into.width = cursor->width;
    into.height = cursor->height;
    into.topLeft = QPoint(cursor->x - cursor->xhot, cursor->y - cursor->yhot);
    into.pixels.assign(pixels, pixels + static_cast<size_t>(into.width) * static_cast<size_t>(into.height));
    return true;
}
