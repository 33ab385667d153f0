#include "common/X11TestWindow.h"

#include "platform/x11/XConnection.h"

#include <xcb/xcb.h>

#include <chrono>
#include <poll.h>
#include <unistd.h>
#include <vector>

X11TestWindow::X11TestWindow(const Options &o) : m_conn(std::make_unique<XConnection>()), m_managed(!o.overrideRedirect)
{
    if (!m_conn->ok()) return;
    xcb_connection_t *c = *m_conn;
    xcb_screen_t *screen = m_conn->screen();
    const int w = o.geometry.width(), h = o.geometry.height();

    m_pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, m_pixmap, screen->root, static_cast<uint16_t>(w), static_cast<uint16_t>(h));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, m_pixmap, 0, nullptr);
    // Upload in strips that stay under the request size limit.
    const int rowsPerStrip = std::max(1, static_cast<int>(200000 / std::max(1, w)));
    std::vector<uint32_t> strip;
    for (int y0 = 0; y0 < h; y0 += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, h - y0);
        strip.resize(static_cast<size_t>(w) * rows);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < w; ++x) strip[static_cast<size_t>(y) * w + x] = o.paint ? o.paint(x, y0 + y) : 0xFF808080u;
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_pixmap, gc, static_cast<uint16_t>(w), static_cast<uint16_t>(rows), 0,
                      static_cast<int16_t>(y0), 0, screen->root_depth, static_cast<uint32_t>(strip.size() * 4),
                      reinterpret_cast<const uint8_t *>(strip.data()));
    }
    xcb_free_gc(c, gc);

    m_window = xcb_generate_id(c);
    const uint32_t mask = XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK;
    const uint32_t values[] = {m_pixmap, o.overrideRedirect ? 1u : 0u, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, screen->root, static_cast<int16_t>(o.geometry.x()),
                      static_cast<int16_t>(o.geometry.y()), static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, mask, values);

    const QByteArray title = o.title.toUtf8();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, m_conn->atom("_NET_WM_NAME"), m_conn->atom("UTF8_STRING"), 8,
                        static_cast<uint32_t>(title.size()), title.constData());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(title.size()), title.constData());
    const QByteArray cls = o.instance.toLatin1() + '\0' + o.windowClass.toLatin1() + '\0';
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(cls.size()), cls.constData());
    const uint32_t pid = static_cast<uint32_t>(::getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, m_conn->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    // Ask the window manager to keep the requested position (program-specified).
    uint32_t hints[18] = {};
    hints[0] = 1u | 2u | 4u | 8u;  // USPosition | USSize | PPosition | PSize
    hints[1] = static_cast<uint32_t>(o.geometry.x());
    hints[2] = static_cast<uint32_t>(o.geometry.y());
    hints[3] = static_cast<uint32_t>(w);
    hints[4] = static_cast<uint32_t>(h);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    xcb_map_window(c, m_window);
    xcb_flush(c);
}

X11TestWindow::~X11TestWindow() { destroy(); }

void X11TestWindow::destroy()
{
    if (!m_conn || !m_conn->ok()) return;
    if (m_window) xcb_destroy_window(*m_conn, m_window);
    if (m_pixmap) xcb_free_pixmap(*m_conn, m_pixmap);
    m_window = m_pixmap = 0;
    XReply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(*m_conn, xcb_get_input_focus(*m_conn), nullptr));
}

namespace {

// Blocks until the connection has an event or the deadline passes; the events
// themselves only wake the caller, which reads the state it waits for again.
bool awaitEvent(xcb_connection_t *c, std::chrono::steady_clock::time_point deadline)
{
    while (true) {
        if (XReply<xcb_generic_event_t> ev{xcb_poll_for_event(c)}) {
            while (XReply<xcb_generic_event_t> more{xcb_poll_for_event(c)}) {}
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || xcb_connection_has_error(c)) return false;
        pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&pfd, 1, static_cast<int>(left.count()));
    }
}

}  // namespace

bool X11TestWindow::waitShown(int timeoutMs)
{
    if (!ok()) return false;
    xcb_connection_t *c = *m_conn;
    // Every change that can end the wait wakes it: the window's mapping, its
    // properties (the frame extents) and the root's (the client list).
    const uint32_t windowEvents[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_change_window_attributes(c, m_window, XCB_CW_EVENT_MASK, windowEvents);
    const uint32_t rootEvents[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
    if (m_managed) xcb_change_window_attributes(c, m_conn->root(), XCB_CW_EVENT_MASK, rootEvents);
    xcb_flush(c);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        // Asked after the events were selected, so a change after this
        // answer always wakes the wait.
        XReply<xcb_get_window_attributes_reply_t> attrs(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, m_window), nullptr));
        bool listed = !m_managed;
        if (m_managed) {
            for (uint32_t w : x11::cardinals(*m_conn, m_conn->root(), m_conn->atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW))
                listed = listed || w == m_window;
            // The frame extents appear once the window manager has decorated it.
            listed = listed && !x11::cardinals(*m_conn, m_window, m_conn->atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL).empty();
        }
        // Without a compositing manager the server paints the background
        // pixmap while it maps the window, before any later request of any
        // client is served: a viewable window is on screen.
        if (attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE && listed) return true;
    } while (awaitEvent(c, deadline));
    return false;
}
