/*
 * Prepares an unmapped window so that the window manager shows it above others, on every desktop
 * and out of the taskbar and pager. It works over the toolkit's own xcb connection: the atoms are
 * interned first, the state list already on the window is read and merged with the wanted states,
 * and both properties are then written and flushed. Without such a connection, or with a zero
 * window, nothing happens.
 */
#include "platform/SwitcherPanelWindow.h"

#include "platform/x11/XConnection.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

xcb_connection_t *toolkitConnection()
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

namespace switcherpanel {

void prepareWindow(quintptr window)
{
    xcb_connection_t *c = toolkitConnection();
    if (!c || window == 0) return;
    const auto w = static_cast<xcb_window_t>(window);
    const char *names[] = {"_NET_WM_STATE", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY",
                           "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_DESKTOP"};
    constexpr size_t count = sizeof names / sizeof names[0];
    xcb_intern_atom_cookie_t cookies[count];
    // All six requests go out before the first reply is awaited, so the names cost one round trip
    // instead of six.
    for (size_t i = 0; i < count; ++i)
        cookies[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
    xcb_atom_t atoms[count] = {};
    for (size_t i = 0; i < count; ++i) {
        XReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr));
        atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    // A failed lookup leaves before anything is written, so the window never gets only part of the
    // states.
    if (std::find(std::begin(atoms), std::end(atoms), xcb_atom_t(XCB_ATOM_NONE)) != std::end(atoms)) return;
    // The window is not mapped yet: its own properties are what the manager
    // reads when it maps it. States the toolkit already wrote are kept.
    std::vector<xcb_atom_t> states;
    XReply<xcb_get_property_reply_t> current(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, atoms[0], XCB_ATOM_ATOM, 0, 1024), nullptr));
    if (current && current->format == 32 && current->type == XCB_ATOM_ATOM) {
        const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(current.get()));
        states.assign(values, values + xcb_get_property_value_length(current.get()) / 4);
    }
    // Indices 1 to 4 are the state atoms in `names`; 0 is the property holding them and 5 the
    // desktop property, so the order of `names` matters here. A state already present is not added
    // twice.
    for (size_t i = 1; i <= 4; ++i)
        if (std::find(states.begin(), states.end(), atoms[i]) == states.end()) states.push_back(atoms[i]);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atoms[0], XCB_ATOM_ATOM, 32, uint32_t(states.size()),
                        states.data());
    // EWMH's value for a window shown on all desktops.
    const uint32_t allDesktops = 0xFFFFFFFFu;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atoms[5], XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    xcb_flush(c);
}

}  // namespace switcherpanel
