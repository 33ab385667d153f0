/*
 * Collects what the window manager and the X server say about client windows. describe() does the
 * work in two passes, first sending the requests for the whole list and then gathering the
 * replies, so the wait doesn't grow with a round trip per property. list() and pidOf() pass window
 * ids to it, and the class keeps no state of its own.
 */
#include "platform/x11/X11Clients.h"

#include "platform/x11/XConnection.h"

#include <xcb/res.h>

#include <QList>
#include <cstring>

namespace {

std::vector<uint32_t> words(XConnection &c, xcb_get_property_cookie_t cookie) { return x11::propertyWords(c, cookie); }

bool hasResourceExtension(XConnection &c)
{
    // Asked beforehand because XCB shuts down the whole connection when a request goes to an
    // extension the server lacks.
    const auto *ext = xcb_get_extension_data(c, &xcb_res_id);
    return ext && ext->present;
}

// The requests under way for one window. The res cookie means something only when hasRes is set.
struct Pending {
    uint32_t window;
    xcb_get_property_cookie_t pid, wmClass, type, state;
    xcb_res_query_client_ids_cookie_t res;
    bool hasRes;
};

}  // namespace

std::vector<X11Client> X11Clients::describe(XConnection &c, const std::vector<uint32_t> &windows)
{
    std::vector<X11Client> out;
    if (!c.ok()) return out;
    const bool res = hasResourceExtension(c);
    const xcb_atom_t pidAtom = c.atom("_NET_WM_PID"), typeAtom = c.atom("_NET_WM_WINDOW_TYPE"),
                     stateAtom = c.atom("_NET_WM_STATE");
    std::vector<Pending> pending;
    pending.reserve(windows.size());
    for (uint32_t w : windows) {
        Pending p{};
        p.window = w;
        // Lengths are in 32-bit units: 1 is a single CARDINAL, while 1024 allows 4096 bytes of
        // class text.
        p.pid = xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1);
        p.wmClass = xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 1024);
        p.type = xcb_get_property(c, 0, w, typeAtom, XCB_ATOM_ATOM, 0, 32);
        p.state = xcb_get_property(c, 0, w, stateAtom, XCB_ATOM_ATOM, 0, 32);
        p.hasRes = res;
        if (res) {
            xcb_res_client_id_spec_t spec{w, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
            p.res = xcb_res_query_client_ids(c, 1, &spec);
        }
        pending.push_back(p);
    }
    const xcb_atom_t normal = c.atom("_NET_WM_WINDOW_TYPE_NORMAL"), dialog = c.atom("_NET_WM_WINDOW_TYPE_DIALOG"),
                     utility = c.atom("_NET_WM_WINDOW_TYPE_UTILITY"), hidden = c.atom("_NET_WM_STATE_HIDDEN"),
                     skip = c.atom("_NET_WM_STATE_SKIP_TASKBAR");
    for (auto &p : pending) {
        X11Client client;
        client.window = p.window;
        auto pid = words(c, p.pid);
        // Provisional: this is the client's claim, and it stands only if the server gives no id
        // below.
        if (!pid.empty()) client.pid = pid[0];
        if (p.hasRes) {
            // The server's own record of the owning process outranks what the
            // client claims.
            XReply<xcb_res_query_client_ids_reply_t> r(xcb_res_query_client_ids_reply(c, p.res, nullptr));
            if (r) {
                for (auto it = xcb_res_query_client_ids_ids_iterator(r.get()); it.rem; xcb_res_client_id_value_next(&it)) {
                    if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
                        xcb_res_client_id_value_value_length(it.data) >= 1) {
                        client.pid = *xcb_res_client_id_value_value(it.data);
                        break;
                    }
                }
            }
        }
        XReply<xcb_get_property_reply_t> cls(xcb_get_property_reply(c, p.wmClass, nullptr));
        // A failed request, as for a destroyed window, gives no reply. A live window without
        // WM_CLASS still gets one, of type none, so it is kept with an empty class.
        bool exists = static_cast<bool>(cls);
        if (cls && cls->type != XCB_ATOM_NONE) {
            const QByteArray raw(static_cast<const char *>(xcb_get_property_value(cls.get())),
                                 xcb_get_property_value_length(cls.get()));
            // The property is two strings, each ended by a zero byte: "xterm\0XTerm\0" splits into
            // "xterm", "XTerm" and an empty rest, and "XTerm" is taken.
            const QList<QByteArray> parts = raw.split('\0');
            const QString instance = parts.size() > 0 ? QString::fromUtf8(parts[0]) : QString();
            const QString klass = parts.size() > 1 ? QString::fromUtf8(parts[1]) : QString();
            client.wmClass = klass.isEmpty() ? instance : klass;
        }
        auto types = words(c, p.type);
        // Only the first type listed counts. A window that states none keeps the default and
        // passes as managed.
        if (!types.empty()) client.managedType = types[0] == normal || types[0] == dialog || types[0] == utility;
        for (uint32_t s : words(c, p.state)) {
            if (s == hidden) client.minimized = true;
            if (s == skip) client.skipTaskbar = true;
        }
        // Decided last, so the replies for a vanished window are collected too and don't pile up
        // in the connection.
        if (exists) out.push_back(client);
    }
    return out;
}

std::vector<X11Client> X11Clients::list(XConnection &c, bool stackingOrder)
{
    if (!c.ok()) return {};
    auto ids = x11::cardinals(c, c.root(), c.atom(stackingOrder ? "_NET_CLIENT_LIST_STACKING" : "_NET_CLIENT_LIST"),
                              XCB_ATOM_WINDOW);
    return describe(c, ids);
}

int64_t X11Clients::pidOf(XConnection &c, uint32_t window)
{
    auto one = describe(c, {window});
    // The 0 stands both for a window that is gone and for one whose process is unknown.
    return one.empty() ? 0 : one.front().pid;
}

uint32_t X11Clients::activeWindow(XConnection &c)
{
    auto v = x11::cardinals(c, c.root(), c.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    // The property may itself hold 0 when no window is active, so callers see one value for both
    // cases.
    return v.empty() ? 0 : v[0];
}
