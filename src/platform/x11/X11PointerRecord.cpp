#include "platform/x11/X11PointerRecord.h"

#include "platform/x11/XConnection.h"

#include <xcb/record.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// The categories of a recorded stream's replies.
constexpr uint8_t kFromServer = 0;
constexpr uint8_t kEndOfData = 5;

xcb_window_t rootOf(xcb_connection_t *c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

}  // namespace

// What the reading thread shares with its owner; the thread keeps it for as
// long as the stream runs, which may be after the owner is gone.
struct X11PointerRecord::Stream {
    xcb_connection_t *data = nullptr;
    std::mutex mutex;
    std::deque<Event> waiting;
    bool stopped = false;
    std::function<void()> wake;

    void hand(const std::vector<Event> &batch)
    {
        std::lock_guard lock(mutex);
        if (stopped) return;
        const bool wasEmpty = waiting.empty();
        waiting.insert(waiting.end(), batch.begin(), batch.end());
        if (wasEmpty && wake) wake();
    }
};

namespace {

// A top level's frame, as a ConfigureNotify or a CreateNotify gives it:
// both say where the window is, its size and its border.
template <typename Notify>
void takeFrame(const Notify &e, X11PointerRecord::Event &out)
{
    out.type = XCB_CONFIGURE_NOTIFY;
    out.window = e.window;
    out.x = e.x;
    out.y = e.y;
    out.width = uint16_t(e.width + 2 * e.border_width);
    out.height = uint16_t(e.height + 2 * e.border_width);
    out.overrideRedirect = e.override_redirect;
}

// One recorded reply's events; device events come whole, 32 bytes each.
std::vector<X11PointerRecord::Event> eventsOf(const uint8_t *bytes, int length, xcb_window_t root)
{
    using Event = X11PointerRecord::Event;
    std::vector<Event> batch;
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
            takeFrame(e, out);
        } else if (type == XCB_CREATE_NOTIFY) {
            // A window manager may make a frame where it belongs and never
            // move it: its first frame is the one it was made with.
            xcb_create_notify_event_t e;
            std::memcpy(&e, bytes + at, sizeof e);
            if (e.parent != root) continue;
            takeFrame(e, out);
        } else if (type == XCB_DESTROY_NOTIFY) {
            xcb_destroy_notify_event_t e;
            std::memcpy(&e, bytes + at, sizeof e);
            if (e.event != root) continue;
            out.window = e.window;
        } else if (type == XCB_REPARENT_NOTIFY) {
            // A client taken into a window manager's frame is no longer a
            // top level: the frame stands for it from now on.
            xcb_reparent_notify_event_t e;
            std::memcpy(&e, bytes + at, sizeof e);
            if (e.event != root || e.parent == root) continue;
            out.type = XCB_DESTROY_NOTIFY;
            out.window = e.window;
        } else {
            continue;
        }
        batch.push_back(out);
    }
    return batch;
}

void readStream(const std::shared_ptr<X11PointerRecord::Stream> &stream, xcb_record_enable_context_cookie_t cookie)
{
    const xcb_window_t root = rootOf(stream->data);
    for (;;) {
        // One request, many replies: each is read with the same cookie.
        XReply<xcb_record_enable_context_reply_t> reply(
            xcb_record_enable_context_reply(stream->data, cookie, nullptr));
        if (!reply || reply->category == kEndOfData) break;
        if (reply->category != kFromServer || reply->client_swapped) continue;
        const std::vector<X11PointerRecord::Event> batch = eventsOf(
            xcb_record_enable_context_data(reply.get()), xcb_record_enable_context_data_length(reply.get()), root);
        if (!batch.empty()) stream->hand(batch);
    }
    xcb_disconnect(stream->data);
}

}  // namespace

X11PointerRecord::X11PointerRecord(std::function<void()> wake) : m_wake(std::move(wake)) {}

X11PointerRecord::~X11PointerRecord() { stop(); }

bool X11PointerRecord::start()
{
    if (isRunning()) return true;
    xcb_connection_t *control = xcb_connect(nullptr, nullptr);
    xcb_connection_t *data = xcb_connect(nullptr, nullptr);
    const auto fail = [&] {
        xcb_disconnect(control);
        xcb_disconnect(data);
        return false;
    };
    if (xcb_connection_has_error(control) || xcb_connection_has_error(data)) return fail();
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(control, &xcb_record_id);
    if (!ext || !ext->present) return fail();
    XReply<xcb_record_query_version_reply_t> version(
        xcb_record_query_version_reply(control, xcb_record_query_version(control, 1, 13), nullptr));
    if (!version) return fail();

    const uint32_t context = xcb_generate_id(control);
    xcb_record_range_t range;
    std::memset(&range, 0, sizeof range);
    range.device_events.first = XCB_BUTTON_PRESS;
    range.device_events.last = XCB_MOTION_NOTIFY;
    // What the window manager (or a client) is told of the top-level windows:
    // their moves land between the device events that caused them.
    range.delivered_events.first = XCB_CREATE_NOTIFY;
    range.delivered_events.last = XCB_CONFIGURE_NOTIFY;
    const xcb_record_client_spec_t clients = XCB_RECORD_CS_ALL_CLIENTS;
    const xcb_void_cookie_t made = xcb_record_create_context_checked(control, context, 0, 1, 1, &clients, &range);
    if (XReply<xcb_generic_error_t> error(xcb_request_check(control, made)); error) return fail();

    m_control = control;
    auto stream = std::make_shared<Stream>();
    stream->data = data;
    stream->wake = m_wake;
    // The windows as they stand, then everything after, in order.
    for (const Event &e : topLevels()) stream->waiting.push_back(e);
    // Enabled here, not on the thread, and its first reply (the start of
    // data) awaited: input the caller makes from now on is in the stream.
    const xcb_record_enable_context_cookie_t cookie = xcb_record_enable_context(data, context);
    XReply<xcb_record_enable_context_reply_t> begun(xcb_record_enable_context_reply(data, cookie, nullptr));
    if (!begun) {
        m_control = nullptr;
        return fail();
    }
    m_stream = stream;
    const bool standing = !stream->waiting.empty();  // read before the thread shares it
    std::thread([stream, cookie] { readStream(stream, cookie); }).detach();
    if (standing && m_wake) m_wake();
    return true;
}

void X11PointerRecord::stop()
{
    if (!isRunning()) return;
    {
        std::lock_guard lock(m_stream->mutex);
        m_stream->stopped = true;
        m_stream->waiting.clear();
    }
    m_stream.reset();
    // Closing the connection that made the context frees it, which ends
    // the stream whenever the server gets to it.
    xcb_disconnect(m_control);
    m_control = nullptr;
}

std::vector<X11PointerRecord::Event> X11PointerRecord::topLevels() const
{
    std::vector<Event> out;
    XReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(m_control, xcb_query_tree(m_control, rootOf(m_control)), nullptr));
    if (!tree) return out;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_geometry_cookie_t> asked;
    asked.reserve(count);
    for (int i = 0; i < count; ++i) asked.push_back(xcb_get_geometry(m_control, children[i]));
    for (int i = 0; i < count; ++i) {
        XReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(m_control, asked[i], nullptr));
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

std::vector<X11PointerRecord::Event> X11PointerRecord::take()
{
    if (!m_stream) return {};
    std::lock_guard lock(m_stream->mutex);
    std::vector<Event> out(m_stream->waiting.begin(), m_stream->waiting.end());
    m_stream->waiting.clear();
    return out;
}

void X11PointerRecord::nudge()
{
    if (!isRunning()) return;
    xcb_discard_reply(m_control, xcb_get_input_focus(m_control).sequence);
    xcb_flush(m_control);
}
