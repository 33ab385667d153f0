/*
 * Opens an xcb connection, finds its default screen, and offers atom lookup and window property
 * helpers on top of it. Requests and replies are separate steps in xcb, so batches send everything
 * first and then collect the answers. Atoms are kept per connection, and readers turn a failed
 * request into an empty result. Replies are freed by their XReply owner once the values are copied
 * out.
 */
#include "platform/x11/XConnection.h"

XConnection::XConnection() { open(nullptr); }
XConnection::XConnection(const char *display) { open(display); }

void XConnection::open(const char *display)
{
    m_conn = xcb_connect(display, &m_screenNumber);
    if (!m_conn || xcb_connection_has_error(m_conn)) return;
    auto it = xcb_setup_roots_iterator(xcb_get_setup(m_conn));
    // With two screens and default number 1, one step leaves the iterator on the second. A number
    // past the end runs rem down to 0, and the screen and root keep their null values.
    for (int i = 0; it.rem && i < m_screenNumber; ++i) xcb_screen_next(&it);
    if (!it.rem) return;
    m_screen = it.data;
    m_root = m_screen->root;
}

XConnection::~XConnection()
{
    // A connection that failed to open is still an object that must be released this way.
    if (m_conn) xcb_disconnect(m_conn);
}

xcb_atom_t XConnection::atom(const char *name)
{
    auto found = m_atoms.find(name);
    if (found != m_atoms.end()) return found->second;
    if (!ok()) return XCB_ATOM_NONE;
    auto cookie = xcb_intern_atom(m_conn, 0, static_cast<uint16_t>(strlen(name)), name);
    XReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_conn, cookie, nullptr));
    xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // A failed request is remembered as XCB_ATOM_NONE too, so that name isn't asked for again on
    // this connection.
    m_atoms.emplace(name, a);
    return a;
}

void XConnection::preload(const std::vector<const char *> &names)
{
    if (!ok()) return;
    std::vector<std::pair<const char *, xcb_intern_atom_cookie_t>> pending;
    // A name listed twice is asked for twice, harmlessly: the server gives the same atom and
    // emplace keeps the first entry.
    for (auto *n : names) {
        if (m_atoms.count(n)) continue;
        pending.emplace_back(n, xcb_intern_atom(m_conn, 0, static_cast<uint16_t>(strlen(n)), n));
    }
    for (auto &[n, cookie] : pending) {
        XReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_conn, cookie, nullptr));
        m_atoms.emplace(n, reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE));
    }
}

XConnection &XConnection::forThisThread()
{
    thread_local std::unique_ptr<XConnection> conn;
    // A broken connection is replaced, which ends the life of references returned earlier on this
    // thread and starts with no cached atoms.
    if (!conn || !conn->ok()) conn = std::make_unique<XConnection>();
    return *conn;
}

namespace x11 {

QByteArray rawProperty(XConnection &c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type)
{
    if (!c.ok() || prop == XCB_ATOM_NONE) return {};
    // The length counts 32-bit units, so at most 65536 * 4 = 262144 bytes come back. If the
    // property has another type than asked for, the server sends no value bytes and the result is
    // empty.
    auto cookie = xcb_get_property(c, 0, w, prop, type, 0, 1 << 16);
    XReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE) return {};
    const int len = xcb_get_property_value_length(reply.get());
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())), len);
}

std::vector<uint32_t> cardinals(XConnection &c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type)
{
    const QByteArray raw = rawProperty(c, w, prop, type);
    // Bytes beyond the last whole value are dropped: 10 bytes give two values.
    std::vector<uint32_t> out(static_cast<size_t>(raw.size()) / 4);
    if (!out.empty()) memcpy(out.data(), raw.constData(), out.size() * 4);
    return out;
}

std::vector<uint32_t> propertyWords(xcb_connection_t *c, xcb_get_property_cookie_t cookie)
{
    XReply<xcb_get_property_reply_t> r(xcb_get_property_reply(c, cookie, nullptr));
    std::vector<uint32_t> out;
    if (!r || r->type == XCB_ATOM_NONE || r->format != 32) return out;
    out.resize(static_cast<size_t>(xcb_get_property_value_length(r.get())) / 4);
    if (!out.empty()) memcpy(out.data(), xcb_get_property_value(r.get()), out.size() * 4);
    return out;
}

void sendRootMessage(xcb_connection_t *c, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                     std::initializer_list<uint32_t> data)
{
    xcb_client_message_event_t ev;
    // Data words the caller leaves out go as zero; the loop below ignores any after the fifth.
    memset(&ev, 0, sizeof ev);
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = type;
    size_t i = 0;
    for (uint32_t d : data)
        if (i < 5) ev.data.data32[i++] = d;
    // These masks deliver the event to whoever manages the root's children, the window manager. It
    // is only queued here, without a flush.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&ev));
}

QString utf8Property(XConnection &c, xcb_window_t w, xcb_atom_t prop)
{
    const QByteArray raw = rawProperty(c, w, prop, XCB_GET_PROPERTY_TYPE_ANY);
    // Keeps the text before the first NUL, so a property holding several NUL-separated strings
    // yields its first.
    return QString::fromUtf8(raw).section(QChar(0), 0, 0);
}

}  // namespace x11
