#pragma once
// The X server's own stacking of top-level windows, read as another client
// would: the root's children bottom to top, each the client window it holds.
#include "platform/x11/XConnection.h"

inline bool hasWmState(XConnection &c, xcb_window_t w)
{
    XReply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, c.atom("WM_STATE"), XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr));
    return r && r->type != XCB_ATOM_NONE;
}

// The client window inside a child of the root: the child itself when it is
// one, else the first window with WM_STATE below it (a manager's frame).
inline xcb_window_t clientIn(XConnection &c, xcb_window_t w, int depth = 0)
{
    if (hasWmState(c, w)) return w;
    if (depth == 3) return XCB_WINDOW_NONE;
    XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    if (!tree) return XCB_WINDOW_NONE;
    const xcb_window_t *kids = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
        if (xcb_window_t found = clientIn(c, kids[i], depth + 1)) return found;
    return XCB_WINDOW_NONE;
}

// Where the window is in the server's stacking of the root's children, from
// the bottom; -1 when it is not there.
inline int stackPosition(uint32_t client)
{
    XConnection c;
    XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, c.root()), nullptr));
    if (!tree) return -1;
    const xcb_window_t *kids = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
        if (clientIn(c, kids[i]) == client) return i;
    return -1;
}

// True when both are stacked and `upper` is above `lower`.
inline bool stacksAbove(uint32_t upper, uint32_t lower)
{
    const int u = stackPosition(upper), l = stackPosition(lower);
    return u >= 0 && l >= 0 && u > l;
}

// The window the window manager says is active.
inline uint32_t activeWindow()
{
    XConnection c;
    const auto active = x11::cardinals(c, c.root(), c.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    return active.empty() ? 0 : active[0];
}
