/*
 * Describes X11 windows by sending requests for the whole batch and then reading the replies, so
 * the wait grows with the number of rounds rather than the number of windows. The path runs from
 * the root window's client list through one Pending record per window: own properties and
 * geometry, the climb to the top-level ancestor, then that ancestor's map state and, if needed,
 * its geometry. The resulting pixel frames are converted to points last, where windows of this
 * program are also marked. Atoms are preloaded before a batch starts, and smaller queries read
 * single properties over the calling thread's connection.
 */
#include "platform/x11/X11WindowList.h"

#include "platform/Displays.h"
#include "platform/x11/X11Displays.h"
#include "platform/x11/X11FrameExtents.h"
#include "platform/x11/XConnection.h"

#include <QGuiApplication>
#include <QList>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>

namespace {

const std::vector<const char *> kAtoms = {
    "_NET_CLIENT_LIST_STACKING", "_NET_CLIENT_LIST", "_NET_ACTIVE_WINDOW", "_NET_WM_NAME", "UTF8_STRING",
    "_NET_WM_PID", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_DESKTOP", "_NET_FRAME_EXTENTS",
    "_GTK_FRAME_EXTENTS", "_NET_SUPPORTING_WM_CHECK", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_STATE_STICKY", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_TOOLBAR", "_NET_WM_WINDOW_TYPE_MENU",
    "_NET_WM_WINDOW_TYPE_SPLASH", "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_NOTIFICATION", "WM_STATE"};

// Maps one window type atom to the enum; an atom not listed here, such as a toolkit's private
// type, becomes `other`.
WindowType typeFromAtom(XConnection &c, xcb_atom_t a)
{
    if (a == c.atom("_NET_WM_WINDOW_TYPE_NORMAL")) return WindowType::normal;
    if (a == c.atom("_NET_WM_WINDOW_TYPE_DIALOG")) return WindowType::dialog;
    if (a == c.atom("_NET_WM_WINDOW_TYPE_UTILITY")) return WindowType::utility;
    if (a == c.atom("_NET_WM_WINDOW_TYPE_TOOLBAR")) return WindowType::toolbar;
    if (a == c.atom("_NET_WM_WINDOW_TYPE_MENU")) return WindowType::menu;
    if (a == c.atom("_NET_WM_WINDOW_TYPE_SPLASH")) return WindowType::splash;
    if (a == c.atom("_NET_WM_WINDOW_TYPE_DOCK")) return WindowType::dock;
    if (a == c.atom("_NET_WM_WINDOW_TYPE_DESKTOP")) return WindowType::desktop;
    if (a == c.atom("_NET_WM_WINDOW_TYPE_NOTIFICATION")) return WindowType::notification;
    return WindowType::other;
}

xcb_get_property_cookie_t prop(XConnection &c, xcb_window_t w, const char *name, xcb_atom_t type)
{
    // The length counts 32-bit units, so at most 16384 bytes come back and a longer value is cut
    // there.
    return xcb_get_property(c, 0, w, c.atom(name), type, 0, 4096);
}

// Waits for one reply and copies its bytes. A failed request, an absent property and one of
// another type than asked for all give an empty array, since the server sends no value on a type
// mismatch.
QByteArray take(XConnection &c, xcb_get_property_cookie_t cookie)
{
    XReply<xcb_get_property_reply_t> r(xcb_get_property_reply(c, cookie, nullptr));
    if (!r || r->type == XCB_ATOM_NONE) return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(r.get())), xcb_get_property_value_length(r.get()));
}

// A text property by its own type: UTF8_STRING as UTF-8, STRING as Latin-1,
// COMPOUND_TEXT by its charset switches (UTF-8 segments and Latin-1; other
// sets' switches are dropped and their bytes read as Latin-1).
QString takeText(XConnection &c, xcb_get_property_cookie_t cookie)
{
    XReply<xcb_get_property_reply_t> r(xcb_get_property_reply(c, cookie, nullptr));
    if (!r || r->type == XCB_ATOM_NONE || r->format != 8) return {};
    const QByteArray raw(static_cast<const char *>(xcb_get_property_value(r.get())), xcb_get_property_value_length(r.get()));
    if (r->type == c.atom("UTF8_STRING")) return QString::fromUtf8(raw);
    if (r->type != c.atom("COMPOUND_TEXT")) return QString::fromLatin1(raw);
    QString out;
    bool utf8 = false;
    qsizetype i = 0;
    while (i < raw.size()) {
        if (raw[i] != '\x1b') {
            // A run of text reaches to the next escape or, when there is none, to the end; it is
            // decoded by the charset in force at that point.
            const qsizetype next = raw.indexOf('\x1b', i);
            const QByteArray run = raw.mid(i, next < 0 ? -1 : next - i);
            out += utf8 ? QString::fromUtf8(run) : QString::fromLatin1(run);
            i = next < 0 ? raw.size() : next;
            continue;
        }
        // ESC, intermediate bytes 0x20–0x2F, then one final byte.
        qsizetype end = i + 1;
        while (end < raw.size() && raw[end] >= 0x20 && raw[end] <= 0x2F) ++end;
        // The sequence leaves out the ESC but keeps the final byte. For ESC % G, `end` starts on
        // '%', moves on to 'G' and stops, so two bytes, "%G", are taken and reading resumes after
        // the 'G'. A sequence cut off by the end of the data ends the loop.
        const QByteArray sequence = raw.mid(i + 1, end - i);
        if (sequence == "%G") utf8 = true;
        else if (sequence == "%@" || sequence == "(B" || sequence == "-A") utf8 = false;
        i = end + 1;
    }
    return out;
}

std::vector<uint32_t> words(const QByteArray &raw)
{
    // Bytes beyond the last whole word are dropped: 10 bytes give 2 words. Copying avoids reading
    // the array through a pointer that may not be aligned for 32-bit access.
    std::vector<uint32_t> out(static_cast<size_t>(raw.size()) / 4);
    if (!out.empty()) memcpy(out.data(), raw.constData(), out.size() * 4);
    return out;
}

// The ids the X server gives the windows of one client: those of the
// connection the toolkit opened for this program's own windows.
struct ClientIds {
    uint32_t base = 0;
    uint32_t mask = 0;
    // A client's ids share the base and differ only in the mask bits. With base 0x4600000 and mask
    // 0x1fffff, 0x4600007 reduces to 0x4600000 and belongs; 0x4800007 reduces to 0x4800000 and
    // does not. A zero mask means no client is known, so nothing matches.
    bool contains(uint32_t w) const { return mask != 0 && (w & ~mask) == base; }
};

// Reads the id range from the toolkit's connection setup, not from the connection used for the
// queries, because the server gives each connection its own range. Without an X11 toolkit the
// range is empty and no window counts as the program's own.
ClientIds toolkitClientIds()
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *toolkit = x11 ? x11->connection() : nullptr;
    if (!toolkit) return {};
    const xcb_setup_t *setup = xcb_get_setup(toolkit);
    return setup ? ClientIds{setup->resource_id_base, setup->resource_id_mask} : ClientIds{};
}

// One window on its way through the rounds below.
struct Pending {
    xcb_window_t w = XCB_WINDOW_NONE;
    xcb_get_property_cookie_t netName, name, wmClass, pid, type, state, desktop, extents, gtkExtents, wmState;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
    xcb_query_tree_cookie_t tree;
    // Reused on every level of the climb: each pass reads its reply before the next pass
    // overwrites the cookie.
    xcb_query_tree_cookie_t up;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t frameGeometry;
    // Set once geometry, origin and tree have all been answered; the later rounds skip a window
    // without it.
    bool alive = false;
    bool iconic = false;  // WM_STATE Iconic
    bool askedFrameGeometry = false;
    // The highest ancestor reached so far, starting at the window itself; `parent` is the next one
    // up. The climb ends when `parent` is the root or none.
    xcb_window_t frame = XCB_WINDOW_NONE;
    xcb_window_t parent = XCB_WINDOW_NONE;
    xcb_window_t root = XCB_WINDOW_NONE;
    X11Frame measure;
    WindowInfo info;
};

// Only sends; collectOwn() reads the replies. Each cookie stored here needs its read there, or the
// reply stays queued on the connection.
void request(XConnection &c, Pending &p)
{
    const xcb_window_t w = p.w;
    p.netName = prop(c, w, "_NET_WM_NAME", c.atom("UTF8_STRING"));
    // Asked for with any type, because takeText() picks the decoding from the type that comes
    // back.
    p.name = xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096);
    p.wmClass = xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 4096);
    p.pid = prop(c, w, "_NET_WM_PID", XCB_ATOM_CARDINAL);
    p.type = prop(c, w, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM);
    p.state = prop(c, w, "_NET_WM_STATE", XCB_ATOM_ATOM);
    p.desktop = prop(c, w, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL);
    p.extents = prop(c, w, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    p.gtkExtents = prop(c, w, "_GTK_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    p.wmState = xcb_get_property(c, 0, w, c.atom("WM_STATE"), c.atom("WM_STATE"), 0, 2);
    p.geometry = xcb_get_geometry(c, w);
    // The window's own geometry is relative to its parent, which may be a decoration window, so
    // its corner is translated to root coordinates instead.
    p.origin = xcb_translate_coordinates(c, w, c.root(), 0, 0);
    p.tree = xcb_query_tree(c, w);
}

// The replies to request(): the window's own properties and geometry.
void collectOwn(XConnection &c, Pending &p)
{
    WindowInfo &info = p.info;
    info.id = p.w;
    const QByteArray netName = take(c, p.netName);
    const QString name = takeText(c, p.name);
    info.title = netName.isEmpty() ? name : QString::fromUtf8(netName);
    // WM_CLASS holds two null-terminated strings, instance then class: "xterm\0XTerm\0" splits
    // into "xterm", "XTerm" and an empty rest. The class becomes the owner name, with the instance
    // standing in when it is missing or empty.
    const QList<QByteArray> cls = take(c, p.wmClass).split('\0');
    info.instanceName = cls.size() > 0 ? QString::fromLocal8Bit(cls[0]) : QString();
    info.ownerName = cls.size() > 1 && !cls[1].isEmpty() ? QString::fromLocal8Bit(cls[1]) : info.instanceName;
    if (auto v = words(take(c, p.pid)); !v.empty()) info.pid = v[0];
    // The property may list several types in order of preference; only the first is considered.
    // Without one, `info.type` keeps its default.
    if (auto v = words(take(c, p.type)); !v.empty()) info.type = typeFromAtom(c, v[0]);
    for (uint32_t a : words(take(c, p.state))) {
        if (a == c.atom("_NET_WM_STATE_HIDDEN")) info.minimized = true;
        else if (a == c.atom("_NET_WM_STATE_MAXIMIZED_VERT")) info.maximizedVertically = true;
        else if (a == c.atom("_NET_WM_STATE_MAXIMIZED_HORZ")) info.maximizedHorizontally = true;
        else if (a == c.atom("_NET_WM_STATE_FULLSCREEN")) info.fullscreen = true;
        else if (a == c.atom("_NET_WM_STATE_SKIP_TASKBAR")) info.skipTaskbar = true;
        else if (a == c.atom("_NET_WM_STATE_STICKY")) info.sticky = true;
    }
    // All bits set means on all desktops and is stored as -1, which no real desktop number can
    // equal in the wider signed type.
    if (auto v = words(take(c, p.desktop)); !v.empty()) info.desktop = v[0] == 0xFFFFFFFFu ? int64_t(-1) : int64_t(v[0]);
    const auto extents = X11FrameExtents::fromWords(words(take(c, p.extents)));
    const auto gtk = X11FrameExtents::fromWords(words(take(c, p.gtkExtents)));
    // An unmapped client with WM_STATE Iconic is minimised too (decided once
    // the map state is known).
    const auto wmState = words(take(c, p.wmState));
    // 3 is ICCCM's IconicState.
    const bool iconic = !wmState.empty() && wmState[0] == 3;

    XReply<xcb_get_geometry_reply_t> geo(xcb_get_geometry_reply(c, p.geometry, nullptr));
    XReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(c, p.origin, nullptr));
    XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, p.tree, nullptr));
    // Checked only after every reply has been read, so a window that vanished leaves none of its
    // replies waiting.
    if (!geo || !origin || !tree) return;  // destroyed meanwhile
    p.alive = true;
    info.clientPixelFrame = QRect(origin->dst_x, origin->dst_y, geo->width, geo->height);
    p.frame = p.w;
    p.parent = tree->parent;
    p.root = tree->root;
    X11Frame &f = p.measure;
    f.client = info.clientPixelFrame;
    f.clientSide = gtk.value_or(X11Extents{});
    // Remembers whether the property was there at all: declared extents of zero are an answer,
    // while missing ones may lead to measuring the decoration window later.
    f.declared = extents.has_value();
    f.decorations = extents.value_or(X11Extents{});
    // X draws a border outside the width and height, and the translated origin lies inside it, so
    // it counts as decoration on each side: a declared left extent of 4 with a border of 1 gives
    // 5.
    const int b = geo->border_width;
    f.decorations = X11Extents{f.decorations.left + b, f.decorations.right + b, f.decorations.top + b,
                               f.decorations.bottom + b};
    p.iconic = iconic;
}

// Every window's properties, frame and map state in a few rounds, each of
// them sent for all windows before the first reply is read: the properties,
// then one round per level of decoration windows up to the top-level
// ancestor, then the ancestors' map state. Windows gone meanwhile are left
// out; the order is kept.
std::vector<WindowInfo> describeAll(XConnection &c, const std::vector<uint32_t> &windows)
{
    std::vector<Pending> pending(windows.size());
    for (size_t i = 0; i < windows.size(); ++i) {
        pending[i].w = windows[i];
        request(c, pending[i]);
    }
    for (size_t i = 0; i < pending.size(); ++i) {
        collectOwn(c, pending[i]);
        // Numbered by place in the input, before vanished windows are dropped: if the second of
        // three is gone, the others keep 0 and 2.
        pending[i].info.stackIndex = static_cast<int>(i);
    }

    // The top-level ancestor carries the map state the user sees.
    for (;;) {
        // Rebuilt on each pass, so windows nested at different depths leave the climb at different
        // times. A client in a frame directly below the root climbs once: `frame` becomes that
        // frame, `parent` becomes the root, and the next pass leaves it out.
        std::vector<Pending *> climbing;
        for (auto &p : pending)
            if (p.alive && p.parent != XCB_WINDOW_NONE && p.parent != p.root) climbing.push_back(&p);
        if (climbing.empty()) break;
        for (Pending *p : climbing) p->up = xcb_query_tree(c, p->parent);
        for (Pending *p : climbing) {
            // Moved up before the reply is looked at; if the ancestor's query fails, `parent`
            // becomes none and the climb ends with this ancestor as the frame.
            p->frame = p->parent;
            XReply<xcb_query_tree_reply_t> up(xcb_query_tree_reply(c, p->up, nullptr));
            p->parent = up ? up->parent : xcb_window_t(XCB_WINDOW_NONE);
        }
    }

    for (auto &p : pending) {
        if (!p.alive) continue;
        p.attributes = xcb_get_window_attributes(c, p.frame);
        // A window manager that declares no extents: its decoration window
        // is the only measure there is.
        p.askedFrameGeometry = !p.measure.declared && p.frame != p.w;
        // The flag is kept so that the loop below reads a geometry reply only where one was
        // requested.
        if (p.askedFrameGeometry) p.frameGeometry = xcb_get_geometry(c, p.frame);
    }
    std::vector<WindowInfo> out;
    out.reserve(pending.size());
    for (Pending &p : pending) {
        if (!p.alive) continue;
        WindowInfo &info = p.info;
        info.frameId = p.frame;
        X11Frame &f = p.measure;
        if (p.askedFrameGeometry) {
            XReply<xcb_get_geometry_reply_t> fg(xcb_get_geometry_reply(c, p.frameGeometry, nullptr));
            if (fg) {
                // A window's position is that of its border's outer corner, while its size
                // excludes the border, so the border is added twice: a width of 800 with a border
                // of 2 spans 804. The extents measured from this replace the ones set in
                // collectOwn().
                const QRect outer(fg->x, fg->y, fg->width + 2 * fg->border_width, fg->height + 2 * fg->border_width);
                f.decorations = X11FrameExtents::between(f.client, outer);
            }
        }
        // Computed only now, since the decorations may just have been replaced.
        info.pixelFrame = f.visible();
        XReply<xcb_get_window_attributes_reply_t> attrs(xcb_get_window_attributes_reply(c, p.attributes, nullptr));
        info.viewable = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
        // WM_STATE counts only while the ancestor is not viewable, so a window on screen is not
        // taken for minimised because of it.
        if (!info.viewable && !info.minimized) info.minimized = p.iconic;
        out.push_back(std::move(info));
    }
    return out;
}

}  // namespace

// Runs a batch of one with a coordinate space built from the current displays. `out` is left
// untouched when the result is false, which a broken connection also gives.
bool X11WindowList::describe(XConnection &c, uint32_t window, WindowInfo &out)
{
    if (!c.ok()) return false;
    c.preload(kAtoms);
    X11Displays displays;
    auto one = describeMany(c, {window}, CoordinateSpace::fromDisplays(displays.displays()));
    if (one.empty()) return false;
    out = std::move(one.front());
    return true;
}

void X11WindowList::preloadAtoms(XConnection &c) { c.preload(kAtoms); }

std::vector<WindowInfo> X11WindowList::describeMany(XConnection &c, const std::vector<uint32_t> &windows,
                                                    const CoordinateSpace &space)
{
    // Neither checks the connection nor preloads the atoms; describe() and windows() do both
    // before coming here.
    std::vector<WindowInfo> out = describeAll(c, windows);
    const ClientIds own = toolkitClientIds();
    for (WindowInfo &info : out) {
        info.frame = space.toPoints(QRectF(info.pixelFrame));
        info.ownWindow = own.contains(info.id);
    }
    return out;
}

std::vector<WindowInfo> X11WindowList::windows()
{
    auto &c = XConnection::forThisThread();
    if (!c.ok()) return {};
    c.preload(kAtoms);
    auto stacking = x11::cardinals(c, c.root(), c.atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    // Fallback for a window manager that publishes no stacking order. This list is in mapping
    // order, oldest first, so `stackIndex` then reflects age rather than what lies on top.
    if (stacking.empty()) stacking = x11::cardinals(c, c.root(), c.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    X11Displays displays;
    std::vector<WindowInfo> out = describeMany(c, stacking, CoordinateSpace::fromDisplays(displays.displays()));
    // The lists run bottom to top; the result starts with the topmost window. The stack indices
    // were assigned earlier, so the first entry carries the highest.
    std::reverse(out.begin(), out.end());
    return out;
}

std::optional<int64_t> X11WindowList::pidOf(uint32_t window)
{
    auto &c = XConnection::forThisThread();
    if (!c.ok() || window == 0) return std::nullopt;
    const auto pid = x11::cardinals(c, window, c.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    // A process id of 0 is treated like a missing property.
    if (pid.empty() || pid[0] == 0) return std::nullopt;
    return pid[0];
}

uint32_t X11WindowList::activeWindow()
{
    auto &c = XConnection::forThisThread();
    auto v = x11::cardinals(c, c.root(), c.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    // 0 stands both for a missing property and for no window being active.
    return v.empty() ? 0 : v[0];
}

bool X11WindowList::windowManagerRunning()
{
    auto &c = XConnection::forThisThread();
    // Properties on the root window outlive the program that set them, so finding this one does
    // not yet prove that a manager is running.
    auto check = x11::cardinals(c, c.root(), c.atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    if (check.empty() || check[0] == 0) return false;
    // The check window must exist and point at itself, or the property is stale.
    auto self = x11::cardinals(c, check[0], c.atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    return !self.empty() && self[0] == check[0];
}
