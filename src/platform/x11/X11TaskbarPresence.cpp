#include "platform/x11/X11TaskbarPresence.h"

#include "platform/x11/XConnection.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The toolkit's own connection: the window was created on it, so requests
// sent here come after its creation and before its mapping.
xcb_connection_t *toolkitConnection()
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t intern(xcb_connection_t *c, const char *name)
{
    XReply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

}  // namespace

bool X11TaskbarPresence::available() const { return toolkitConnection() != nullptr; }

void X11TaskbarPresence::setSkipsTaskbar(quintptr window, bool skip)
{
    xcb_connection_t *c = toolkitConnection();
    if (!c || window == 0) return;
    const auto w = static_cast<xcb_window_t>(window);
    const xcb_atom_t state = intern(c, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = intern(c, "_NET_WM_STATE_SKIP_TASKBAR");
    // Requests sent together, replies read after.
    const auto attributesCookie = xcb_get_window_attributes(c, w);
    const auto stateCookie = xcb_get_property(c, 0, w, state, XCB_ATOM_ATOM, 0, 1024);
    XReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
    XReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, stateCookie, nullptr));
    if (!attributes || state == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE) return;
    std::vector<xcb_atom_t> atoms;
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
        atoms.assign(values, values + xcb_get_property_value_length(reply.get()) / 4);
    }
    // Nothing to change: leave the window and its manager alone.
    if ((std::find(atoms.begin(), atoms.end(), skipTaskbar) != atoms.end()) == skip) return;

    if (attributes->map_state != XCB_MAP_STATE_UNMAPPED) {
        // A managed window's state belongs to the window manager: ask it.
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
        const xcb_window_t root = tree ? tree->root : screen->root;
        // _NET_WM_STATE_ADD (1) or _REMOVE (0); source 1, a normal application.
        x11::sendRootMessage(c, root, w, state, {skip ? 1u : 0u, skipTaskbar, 0, 1});
        xcb_flush(c);
        return;
    }
    // Unmapped: the property is the window's own until it is mapped, and the
    // manager reads it then. Other states already written are kept.
    std::erase(atoms, skipTaskbar);
    if (skip) atoms.push_back(skipTaskbar);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, state, XCB_ATOM_ATOM, 32, uint32_t(atoms.size()), atoms.data());
    xcb_flush(c);
}
