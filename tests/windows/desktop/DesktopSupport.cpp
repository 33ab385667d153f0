/*
 * Starts the window client as a child process and inspects or drives its windows over a separate X
 * connection. TestClient reads the window ids the client prints, then uses the desk functions to
 * wait until the window manager has taken those windows on, and on shutdown until it has forgotten
 * them. The desk functions share one lazily opened connection and read the server's current state
 * on each call, caching nothing. A failed request or missing property comes back as an empty
 * value, which lets callers poll windows that are still appearing or already gone.
 */
#include "DesktopSupport.h"

#include <xcb/xcb.h>

#include "common/GuiStallProbe.h"

#include <QCoreApplication>
#include <cstring>

namespace {

struct Conn {
    // Must stay declared before root, whose initialiser already uses this connection.
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    ~Conn() { xcb_disconnect(c); }
    xcb_atom_t atom(const char *name)
    {
        auto *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
        xcb_atom_t a = r ? r->atom : 0;
        free(r);
        return a;
    }
    // Reads a property made of 32-bit items, at most 1024 of them. The result is empty when the
    // window is gone, the property is unset, or its type differs from the one asked for, so
    // callers check the size before indexing.
    std::vector<uint32_t> words(xcb_window_t w, const char *prop, xcb_atom_t type)
    {
        auto *r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom(prop), type, 0, 1024), nullptr);
        std::vector<uint32_t> out;
        if (r && r->format == 32) {
            const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(r));
            // The length is in bytes: a property of four cardinals reports 16, giving four words.
            out.assign(v, v + xcb_get_property_value_length(r) / 4);
        }
        free(r);
        return out;
    }
};

Conn &conn()
{
    // Opened on first use and kept until the process exits, so every desk function talks over the
    // same connection.
    static Conn c;
    return c;
}

}  // namespace

TestClient::TestClient(const QStringList &args) : m_process(std::make_unique<QProcess>())
{
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QStringLiteral(VM_WINDOW_CLIENT), args);
    if (!m_process->waitForStarted()) {
        m_why = QStringLiteral("the window client did not start: ") + m_process->errorString();
        return;
    }
    m_pid = m_process->processId();
    // Until it says it is ready, however long a busy machine takes to make
    // its windows, or it ends without saying so.
    for (;;) {
        // Buffered lines are checked first because several can arrive in one read, and waiting for
        // new data would then block with "ready" already in hand. The unlimited wait still returns
        // false once the process ends.
        if (!m_process->canReadLine() && !m_process->waitForReadyRead(-1)) {
            m_why = QStringLiteral("the window client ended before it said it was ready (%1 windows made)")
                        .arg(m_windows.size());
            return;
        }
        while (m_process->canReadLine()) {
            const QByteArray line = m_process->readLine().trimmed();
            if (line == "ready") {
                // Managed, and shown unless mapped iconic or on another
                // desktop: a window manager
                // that focuses new windows has done so by then.
                m_ok = desk::waitUntil([this] {
                    // An iconic window (state 3) or one on another desktop only has to be managed,
                    // since it would never become viewable. Any other window must be viewable too.
                    for (uint32_t w : m_windows)
                        if (!desk::isManaged(w) || (desk::wmState(w) != 3 && desk::onCurrentDesktop(w) && !desk::isViewable(w)))
                            return false;
                    return true;
                });
                for (uint32_t w : m_windows)
                    if (!m_ok && !desk::isManaged(w))
                        m_why += QStringLiteral("window 0x%1 is not managed (WM_STATE %2); ")
                                     .arg(w, 0, 16)
                                     .arg(desk::wmState(w));
                return;
            }
            // Each line before "ready" is a window id, so the ids keep the order in which the
            // windows were given in the arguments.
            m_windows.push_back(line.toUInt());
        }
    }
}

TestClient::~TestClient()
{
    // After kill() the process has already ended and its windows were waited for, so nothing is
    // left to do.
    if (m_process->state() == QProcess::NotRunning) return;
    // The client leaves its event loop when its stdin reaches end of file; killing it is the
    // fallback after 30 seconds.
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(30000)) m_process->kill();
    m_process->waitForFinished(30000);
    waitForgotten();
}

void TestClient::kill()
{
    m_process->kill();
    m_process->waitForFinished(30000);
    waitForgotten();
}

void TestClient::waitForgotten()
{
    // Gone from the server and from the window manager's list: the next
    // client may get the same window ids, which the window manager must not
    // take for these.
    desk::waitUntil([this] {
        for (uint32_t w : m_windows)
            if (desk::exists(w) || desk::isListed(w)) return false;
        return true;
    });
}

QStringList TestClient::output()
{
    // What has arrived so far: the caller's wait runs the event loop, which
    // reads the client's output.
    while (m_process->canReadLine()) m_output << QString::fromUtf8(m_process->readLine().trimmed());
    return m_output;
}

namespace desk {

bool waitUntil(const std::function<bool()> &done, int ms) { return GuiStallProbe::runUntil(done, ms); }

QRect clientOnScreen(uint32_t window)
{
    auto &x = conn();
    auto *geo = xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, window), nullptr);
    // The window's own x and y are relative to its parent, which may be a decoration window, so
    // its origin is translated to root coordinates instead.
    auto *at = xcb_translate_coordinates_reply(x.c, xcb_translate_coordinates(x.c, window, x.root, 0, 0), nullptr);
    QRect r;
    if (geo && at) r = QRect(at->dst_x, at->dst_y, geo->width, geo->height);
    free(geo);
    free(at);
    return r;
}

QRect frameOnScreen(uint32_t window)
{
    auto &x = conn();
    QRect r = clientOnScreen(window);
    if (r.isNull()) return r;
    const auto frame = x.words(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    // Both properties are ordered left, right, top, bottom, while adjust takes left, top, right,
    // bottom. A 500 × 400 client at (605, 320) with extents 1, 1, 20, 5 gives a 502 × 425 frame at
    // (604, 300).
    if (frame.size() == 4) r.adjust(-int(frame[0]), -int(frame[2]), int(frame[1]), int(frame[3]));
    const auto shadow = x.words(window, "_GTK_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    if (shadow.size() == 4) r.adjust(int(shadow[0]), int(shadow[2]), -int(shadow[1]), -int(shadow[3]));
    return r;
}

QRect decorationOnScreen(uint32_t window)
{
    auto &x = conn();
    xcb_window_t top = window;
    for (int depth = 0; depth < 16; ++depth) {
        auto *tree = xcb_query_tree_reply(x.c, xcb_query_tree(x.c, top), nullptr);
        if (!tree) break;
        const xcb_window_t parent = tree->parent, root = tree->root;
        free(tree);
        if (parent == root || parent == XCB_WINDOW_NONE) break;
        top = parent;
    }
    if (top == window) return clientOnScreen(window);
    auto *geo = xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, top), nullptr);
    if (!geo) return {};
    // A child of the root has its position in root pixels already, measured at the outside of its
    // border. The width and height exclude that border, hence twice its width is added.
    const QRect r(geo->x, geo->y, geo->width + 2 * geo->border_width, geo->height + 2 * geo->border_width);
    free(geo);
    return r;
}

QPoint resizeGrip(uint32_t window)
{
    const QRect decoration = decorationOnScreen(window);
    const QRect visible = frameOnScreen(window);
    const QPoint corner = visible.bottomRight();
    // Both sides need at least 4 pixels to spare, so that 2 pixels outside the corner is still
    // within the decoration. With the visible corner at (1099, 699) and the decoration ending at
    // (1109, 709), the grip is (1101, 701); with no spare room it is (1097, 697).
    const bool invisibleBorder = decoration.right() - corner.x() >= 4 && decoration.bottom() - corner.y() >= 4;
    return invisibleBorder ? corner + QPoint(2, 2) : corner - QPoint(2, 2);
}

QString windowManager() { return qEnvironmentVariable("VELLUMARK_WM", QStringLiteral("openbox")); }

bool keepsMovedWindowsOnScreen() { return windowManager() == QLatin1String("metacity"); }

bool keepsWindowsOutOfReservedSpace() { return windowManager() == QLatin1String("metacity"); }

QRect toPixels(const QRectF &p)
{
    // Points count y upwards from the bottom, pixels downwards from the top. The lower half (0, 0,
    // 960, 540) therefore starts at pixel row 1080 - 0 - 540 = 540.
    return QRect(qRound(p.x()), qRound(1080 - p.y() - p.height()), qRound(p.width()), qRound(p.height()));
}

bool activate(uint32_t window)
{
    auto &x = conn();
    xcb_client_message_event_t ev;
    memset(&ev, 0, sizeof ev);
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = x.atom("_NET_ACTIVE_WINDOW");
    // Source indication 2 marks the request as a direct user action, which window managers may
    // honour where they would refuse an application's own request.
    ev.data.data32[0] = 2;
    // Sent to the root with the substructure masks, the event reaches the window manager rather
    // than the client.
    xcb_send_event(x.c, 0, x.root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&ev));
    xcb_flush(x.c);
    // The window manager names it, and the server's input focus is in it:
    // the property alone may still name a departed window of the same id.
    return waitUntil([&] {
        auto v = x.words(x.root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
        if (v.empty() || v[0] != window) return false;
        auto *focus = xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr);
        xcb_window_t focused = focus ? focus->focus : xcb_window_t(XCB_WINDOW_NONE);
        free(focus);
        // The focus may sit in a window of the client's inside it.
        for (int depth = 0; depth < 16 && focused != XCB_WINDOW_NONE && focused != x.root; ++depth) {
            if (focused == window) return true;
            auto *tree = xcb_query_tree_reply(x.c, xcb_query_tree(x.c, focused), nullptr);
            // A focus value that is no real window, such as PointerRoot, makes the query fail,
            // which ends the walk and counts as not focused yet.
            focused = tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
            free(tree);
        }
        return false;
    });
}

bool isListed(uint32_t window)
{
    auto &x = conn();
    auto list = x.words(x.root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
    return std::find(list.begin(), list.end(), window) != list.end();
}

bool isManaged(uint32_t window)
{
    auto &x = conn();
    if (!isListed(window)) return false;
    // Being listed is not enough: the window manager must also have set frame extents or a
    // non-zero WM_STATE on the window.
    return !x.words(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL).empty() || wmState(window) != 0;
}

bool isViewable(uint32_t window)
{
    auto &x = conn();
    auto *attrs = xcb_get_window_attributes_reply(x.c, xcb_get_window_attributes(x.c, window), nullptr);
    const bool viewable = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attrs);
    return viewable;
}

bool onCurrentDesktop(uint32_t window)
{
    auto &x = conn();
    const auto mine = x.words(window, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL);
    const auto current = x.words(x.root, "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL);
    // 0xFFFFFFFF: on every desktop.
    return mine.empty() || current.empty() || mine[0] == 0xFFFFFFFFu || mine[0] == current[0];
}

bool exists(uint32_t window)
{
    auto &x = conn();
    // The request fails for a destroyed window and yields no reply; an unmapped window still has
    // geometry and so exists.
    auto *geo = xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, window), nullptr);
    free(geo);
    return geo != nullptr;
}

uint32_t wmState(uint32_t window)
{
    auto &x = conn();
    // WM_STATE serves as both the name and the type of this property.
    auto v = x.words(window, "WM_STATE", x.atom("WM_STATE"));
    return v.empty() ? 0 : v[0];
}

bool near(const QRect &a, const QRect &b)
{
    // Position and size are each compared to within one pixel, which leaves room for the rounding
    // in toPixels.
    return std::abs(a.x() - b.x()) <= 1 && std::abs(a.y() - b.y()) <= 1 && std::abs(a.width() - b.width()) <= 1 &&
           std::abs(a.height() - b.height()) <= 1;
}

}  // namespace desk
