#include "platform/x11/X11FrameExtents.h"

#include "platform/x11/XConnection.h"

#include <cstring>

namespace {

std::vector<uint32_t> words(XConnection &c, xcb_get_property_cookie_t cookie) { return x11::propertyWords(c, cookie); }

}  // namespace

namespace {

// The managed client of a top-level window: the window itself when it
// carries WM_STATE, else the first descendant that does.
xcb_window_t managedClient(XConnection &c, xcb_window_t window, int depth = 0)
{
    const xcb_atom_t wmState = c.atom("WM_STATE");
    XReply<xcb_get_property_reply_t> state(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, wmState, XCB_ATOM_ANY, 0, 0), nullptr));
    if (state && state->type != XCB_ATOM_NONE) return window;
    if (depth >= 3) return XCB_WINDOW_NONE;
    XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!tree) return XCB_WINDOW_NONE;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
        if (xcb_window_t found = managedClient(c, children[i], depth + 1); found != XCB_WINDOW_NONE) return found;
    return XCB_WINDOW_NONE;
}

}  // namespace

QRect X11Frame::visible() const
{
    return client.adjusted(clientSide.left - decorations.left, clientSide.top - decorations.top,
                           decorations.right - clientSide.right, decorations.bottom - clientSide.bottom);
}

QRect X11Frame::clientFor(const QRect &visibleFrame) const
{
    return visibleFrame.adjusted(decorations.left - clientSide.left, decorations.top - clientSide.top,
                                 clientSide.right - decorations.right, clientSide.bottom - decorations.bottom);
}

std::optional<X11Extents> X11FrameExtents::fromWords(const std::vector<uint32_t> &v)
{
    if (v.size() < 4) return std::nullopt;
    // Values beyond any screen are a malformed property, not a frame.
    for (size_t i = 0; i < 4; ++i)
        if (v[i] > 0x7fff) return std::nullopt;
    return X11Extents{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3])};
}

X11Extents X11FrameExtents::between(const QRect &inner, const QRect &outer)
{
    return X11Extents{inner.left() - outer.left(), outer.right() - inner.right(), inner.top() - outer.top(),
                      outer.bottom() - inner.bottom()};
}

std::vector<std::optional<X11Frame>> X11FrameExtents::read(XConnection &c, const std::vector<uint32_t> &windows)
{
    const size_t n = windows.size();
    std::vector<std::optional<X11Frame>> out(n);
    if (!c.ok()) return out;
    std::vector<xcb_get_geometry_cookie_t> geometry(n);
    std::vector<xcb_translate_coordinates_cookie_t> origin(n);
    std::vector<xcb_get_property_cookie_t> declared(n), gtk(n);
    const xcb_atom_t frameAtom = c.atom("_NET_FRAME_EXTENTS"), gtkAtom = c.atom("_GTK_FRAME_EXTENTS");
    for (size_t i = 0; i < n; ++i) {
        geometry[i] = xcb_get_geometry(c, windows[i]);
        origin[i] = xcb_translate_coordinates(c, windows[i], c.root(), 0, 0);
        declared[i] = xcb_get_property(c, 0, windows[i], frameAtom, XCB_ATOM_CARDINAL, 0, 4);
        gtk[i] = xcb_get_property(c, 0, windows[i], gtkAtom, XCB_ATOM_CARDINAL, 0, 4);
    }
    std::vector<size_t> undeclared;
    for (size_t i = 0; i < n; ++i) {
        XReply<xcb_get_geometry_reply_t> geo(xcb_get_geometry_reply(c, geometry[i], nullptr));
        XReply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(c, origin[i], nullptr));
        const auto decorations = fromWords(words(c, declared[i]));
        const auto shadows = fromWords(words(c, gtk[i]));
        if (!geo || !at) continue;
        X11Frame f;
        // The client's border (zero for nearly every client) counts as decoration.
        const int b = geo->border_width;
        f.client = QRect(at->dst_x, at->dst_y, geo->width, geo->height);
        f.clientSide = shadows.value_or(X11Extents{});
        f.declared = decorations.has_value();
        f.decorations = decorations.value_or(X11Extents{});
        f.decorations.left += b;
        f.decorations.right += b;
        f.decorations.top += b;
        f.decorations.bottom += b;
        out[i] = f;
        if (!f.declared) undeclared.push_back(i);
    }
    if (undeclared.empty()) return out;

    // A window manager that declares nothing: measure its decoration window,
    // the client's ancestor just below the root, one level for all windows
    // at a time.
    std::vector<xcb_window_t> top(n, XCB_WINDOW_NONE), parent(n, XCB_WINDOW_NONE);
    {
        std::vector<std::pair<size_t, xcb_query_tree_cookie_t>> pending;
        for (size_t i : undeclared) pending.emplace_back(i, xcb_query_tree(c, windows[i]));
        for (auto &[i, cookie] : pending) {
            XReply<xcb_query_tree_reply_t> t(xcb_query_tree_reply(c, cookie, nullptr));
            top[i] = windows[i];
            parent[i] = t ? t->parent : xcb_window_t(XCB_WINDOW_NONE);
        }
    }
    for (int depth = 0; depth < 8; ++depth) {
        std::vector<std::pair<size_t, xcb_query_tree_cookie_t>> pending;
        for (size_t i : undeclared)
            if (parent[i] != XCB_WINDOW_NONE && parent[i] != c.root()) pending.emplace_back(i, xcb_query_tree(c, parent[i]));
        if (pending.empty()) break;
        for (auto &[i, cookie] : pending) {
            XReply<xcb_query_tree_reply_t> t(xcb_query_tree_reply(c, cookie, nullptr));
            top[i] = parent[i];
            parent[i] = t ? t->parent : xcb_window_t(XCB_WINDOW_NONE);
        }
    }
    std::vector<std::pair<size_t, xcb_get_geometry_cookie_t>> frames;
    for (size_t i : undeclared)
        if (top[i] != windows[i]) frames.emplace_back(i, xcb_get_geometry(c, top[i]));
    for (auto &[i, cookie] : frames) {
        XReply<xcb_get_geometry_reply_t> geo(xcb_get_geometry_reply(c, cookie, nullptr));
        if (!geo) continue;
        // A child of the root: its position is in root coordinates.
        const QRect outer(geo->x, geo->y, geo->width + 2 * geo->border_width, geo->height + 2 * geo->border_width);
        out[i]->decorations = between(out[i]->client, outer);
    }
    return out;
}

std::optional<X11Frame> X11FrameExtents::read(XConnection &c, uint32_t window) {
    return read(c, std::vector<uint32_t>{window}).front();
}

std::optional<QRect> X11FrameExtents::visibleFrameOf(XConnection &c, uint32_t window)
{
    const xcb_window_t client = managedClient(c, window);
    if (client == XCB_WINDOW_NONE) return std::nullopt;
    const auto frame = read(c, client);
    if (!frame) return std::nullopt;
    return frame->visible();
}
