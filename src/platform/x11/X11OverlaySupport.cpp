#include "platform/x11/X11OverlaySupport.h"

#include "platform/x11/XConnection.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// The toolkit's connection: its windows were created and mapped on it, so a
// request sent here is ordered after those.
xcb_connection_t *toolkitConnection()
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

std::vector<xcb_atom_t> netWmState(xcb_connection_t *c, xcb_window_t window, xcb_atom_t state)
{
    return x11::propertyWords(c, xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 1024));
}

// Whether the window is mapped; none when it is gone.
std::optional<bool> isMapped(xcb_connection_t *c, xcb_window_t window)
{
    XReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    if (!attributes) return std::nullopt;
    return attributes->map_state != XCB_MAP_STATE_UNMAPPED;
}

// Adds or removes one _NET_WM_STATE atom. Until the window is mapped the
// property is the window's own, and the manager reads it as it takes the
// window on (a message about a window it does not manage is dropped); a
// managed window's state belongs to the manager, which is asked.
void changeNetWmState(xcb_connection_t *c, XConnection &own, xcb_window_t window, xcb_atom_t atom, bool add,
                      bool mapped)
{
    const xcb_atom_t state = own.atom("_NET_WM_STATE");
    if (state == XCB_ATOM_NONE) return;
    if (mapped) {
        // _NET_WM_STATE_ADD (1) or _REMOVE (0); source 1, a normal application.
        x11::sendRootMessage(c, own.root(), window, state, {add ? 1u : 0u, atom, 0, 1});
        return;
    }
    std::vector<xcb_atom_t> atoms = netWmState(c, window, state);
    std::erase(atoms, atom);
    if (add) atoms.push_back(atom);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32, uint32_t(atoms.size()),
                        atoms.data());
}

}  // namespace

namespace x11overlay {

bool compositorRunning()
{
    auto &c = XConnection::forThisThread();
    if (!c.ok()) return false;
    const std::string name = "_NET_WM_CM_S" + std::to_string(c.screenNumber());
    XReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, c.atom(name.c_str())), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

void setOnAllDesktops(uint32_t window)
{
    auto &own = XConnection::forThisThread();
    xcb_connection_t *c = toolkitConnection();
    if (!c && own.ok()) c = own;
    if (!c || !own.ok() || window == 0) return;
    const xcb_atom_t desktop = own.atom("_NET_WM_DESKTOP");
    const xcb_atom_t sticky = own.atom("_NET_WM_STATE_STICKY");
    const std::optional<bool> mapped = isMapped(c, window);
    if (desktop == XCB_ATOM_NONE || sticky == XCB_ATOM_NONE || !mapped) return;
    const uint32_t all = 0xFFFFFFFFu;
    // Both ways of saying "every desktop": xfwm4 reads a desktop of
    // 0xFFFFFFFF on a window it takes on as a number past its last workspace
    // and hides the window there, but honours the sticky state; openbox
    // honours the desktop alone.
    if (*mapped) {
        // Source 2 (a pager), so the window manager honours it.
        x11::sendRootMessage(c, own.root(), window, desktop, {all, 2});
    } else {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1, &all);
    }
    changeNetWmState(c, own, window, sticky, true, *mapped);
    xcb_flush(c);
}

bool isViewable(uint32_t window)
{
    auto &c = XConnection::forThisThread();
    if (!c.ok() || window == 0) return false;
    XReply<xcb_get_window_attributes_reply_t> attrs(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
}

void setKeptAbove(uint32_t window, bool above)
{
    xcb_connection_t *c = toolkitConnection();
    auto &own = XConnection::forThisThread();
    if (!c || !own.ok() || window == 0) return;
    const xcb_atom_t keepAbove = own.atom("_NET_WM_STATE_ABOVE");
    const std::optional<bool> mapped = isMapped(c, window);
    if (keepAbove == XCB_ATOM_NONE || !mapped) return;
    // A mapped window is asked about even when its property already reads
    // as wanted: the manager may not have taken the window on yet.
    changeNetWmState(c, own, window, keepAbove, above, *mapped);
    xcb_flush(c);
}

bool isKeptAbove(uint32_t window)
{
    auto &c = XConnection::forThisThread();
    if (!c.ok() || window == 0) return false;
    const auto atoms = netWmState(c, window, c.atom("_NET_WM_STATE"));
    return std::find(atoms.begin(), atoms.end(), c.atom("_NET_WM_STATE_ABOVE")) != atoms.end();
}

}  // namespace x11overlay
