#include "platform/x11/X11PointerRecord.h"

#include "platform/x11/XConnection.h"

#include <xcb/record.h>

#include <cstring>

namespace {

// The categories of a recorded stream's replies.
constexpr uint8_t kFromServer = 0;
constexpr uint8_t kEndOfData = 5;

}  // namespace

X11PointerRecord::X11PointerRecord(std::function<void()> wake) : m_wake(std::move(wake)) {}

X11PointerRecord::~X11PointerRecord() { stop(); }

bool X11PointerRecord::start()
{
    if (isRunning()) return true;
    m_control = xcb_connect(nullptr, nullptr);
    m_data = xcb_connect(nullptr, nullptr);
    const auto fail = [this] {
        if (m_control) xcb_disconnect(m_control);
        if (m_data) xcb_disconnect(m_data);
        m_control = m_data = nullptr;
        return false;
    };
    if (xcb_connection_has_error(m_control) || xcb_connection_has_error(m_data)) return fail();
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(m_control, &xcb_record_id);
    if (!ext || !ext->present) return fail();
    XReply<xcb_record_query_version_reply_t> version(
        xcb_record_query_version_reply(m_control, xcb_record_query_version(m_control, 1, 13), nullptr));
    if (!version) return fail();

    m_context = xcb_generate_id(m_control);
    xcb_record_range_t range;
    std::memset(&range, 0, sizeof range);
    range.device_events.first = XCB_BUTTON_PRESS;
    range.device_events.last = XCB_MOTION_NOTIFY;
    // What the window manager (or a client) is told of the top-level windows:
    // their moves land between the device events that caused them.
    range.delivered_events.first = XCB_DESTROY_NOTIFY;
    range.delivered_events.last = XCB_CONFIGURE_NOTIFY;
    const xcb_record_client_spec_t clients = XCB_RECORD_CS_ALL_CLIENTS;
    const xcb_void_cookie_t made =
        xcb_record_create_context_checked(m_control, m_context, 0, 1, 1, &clients, &range);
    if (XReply<xcb_generic_error_t> error(xcb_request_check(m_control, made)); error) return fail();
    // The data connection waits on the stream from here on; the control
    // connection is what ends it.
    m_thread = std::thread([this, context = m_context] { read(context); });
    return true;
}

void X11PointerRecord::stop()
{
    if (!isRunning()) return;
    // Disabling ends the stream with a last reply, which ends the thread.
    xcb_record_disable_context(m_control, m_context);
    xcb_flush(m_control);
    m_thread.join();
    xcb_record_free_context(m_control, m_context);
    xcb_flush(m_control);
    xcb_disconnect(m_data);
    xcb_disconnect(m_control);
    m_control = m_data = nullptr;
    std::lock_guard lock(m_mutex);
    m_waiting.clear();
}

std::vector<X11PointerRecord::Event> X11PointerRecord::topLevels() const
{
    std::vector<Event> out;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_data)).data->root;
    XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_data, xcb_query_tree(m_data, root), nullptr));
    if (!tree) return out;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_geometry_cookie_t> asked;
    asked.reserve(count);
    for (int i = 0; i < count; ++i) asked.push_back(xcb_get_geometry(m_data, children[i]));
    for (int i = 0; i < count; ++i) {
        XReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(m_data, asked[i], nullptr));
        if (!g) continue;
        Event e;
        e.type = XCB_CONFIGURE_NOTIFY;
        e.window = children[i];
        e.x = g->x;
        e.y = g->y;
        e.width = uint16_t(g->width + 2 * g->border_width);
        e.height = uint16_t(g->height + 2 * g->border_width);
        out.push_back(e);
    }
    return out;
}

void X11PointerRecord::read(uint32_t context)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_data)).data->root;
    {
        std::vector<Event> known = topLevels();
        std::lock_guard lock(m_mutex);
        m_waiting.insert(m_waiting.end(), known.begin(), known.end());
    }
    if (m_wake) m_wake();
    const xcb_record_enable_context_cookie_t cookie = xcb_record_enable_context(m_data, context);
    xcb_flush(m_data);
    for (;;) {
        // One request, many replies: each is read with the same cookie.
        XReply<xcb_record_enable_context_reply_t> reply(xcb_record_enable_context_reply(m_data, cookie, nullptr));
        if (!reply || reply->category == kEndOfData) return;
        if (reply->category != kFromServer || reply->client_swapped) continue;
        const uint8_t *bytes = xcb_record_enable_context_data(reply.get());
        const int length = xcb_record_enable_context_data_length(reply.get());
        std::vector<Event> batch;
        // Device events are recorded whole, 32 bytes each, without headers.
        for (int at = 0; at + 32 <= length; at += 32) {
            const uint8_t type = bytes[at] & 0x7f;
            Event out;
            out.type = type;
            if (type == XCB_BUTTON_PRESS || type == XCB_BUTTON_RELEASE || type == XCB_MOTION_NOTIFY) {
                xcb_button_press_event_t e;
                std::memcpy(&e, bytes + at, sizeof e);
                out.button = type == XCB_MOTION_NOTIFY ? 0 : e.detail;
                out.x = e.root_x;
                out.y = e.root_y;
                out.state = e.state;
                out.time = e.time;
            } else if (type == XCB_CONFIGURE_NOTIFY) {
                xcb_configure_notify_event_t e;
                std::memcpy(&e, bytes + at, sizeof e);
                // Told to whoever follows the root's children: a top level.
                if (e.event != root) continue;
                out.window = e.window;
                out.x = e.x;
                out.y = e.y;
                out.width = uint16_t(e.width + 2 * e.border_width);
                out.height = uint16_t(e.height + 2 * e.border_width);
            } else if (type == XCB_DESTROY_NOTIFY) {
                xcb_destroy_notify_event_t e;
                std::memcpy(&e, bytes + at, sizeof e);
                if (e.event != root) continue;
                out.window = e.window;
            } else {
                continue;
            }
            batch.push_back(out);
        }
        if (batch.empty()) continue;
        bool wasEmpty = false;
        {
            std::lock_guard lock(m_mutex);
            wasEmpty = m_waiting.empty();
            m_waiting.insert(m_waiting.end(), batch.begin(), batch.end());
        }
        if (wasEmpty && m_wake) m_wake();
    }
}

std::vector<X11PointerRecord::Event> X11PointerRecord::take()
{
    std::lock_guard lock(m_mutex);
    std::vector<Event> out(m_waiting.begin(), m_waiting.end());
    m_waiting.clear();
    return out;
}
