#include "platform/x11/X11WindowOperations.h"

#include "platform/Displays.h"
#include "platform/x11/X11Clients.h"
#include "platform/x11/X11Displays.h"
#include "platform/x11/X11FrameExtents.h"
#include "platform/x11/X11SizeHints.h"
#include "platform/x11/XConnection.h"

#include <poll.h>

#include <QRect>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <cstring>
#include <memory>

namespace {

// Our own per-thread connection: moves select events on other clients'
// windows, and those events must not pile up in a connection others use.
XConnection &connection()
{
    thread_local std::unique_ptr<XConnection> conn;
    if (!conn || !conn->ok()) conn = std::make_unique<XConnection>();
    return *conn;
}

CoordinateSpace space()
{
    X11Displays displays;
    return CoordinateSpace::fromDisplays(displays.displays());
}

std::optional<X11Frame> readFrame(XConnection &c, uint32_t window) { return X11FrameExtents::read(c, window); }

// Where the window manager put the window is where it was asked to, as far
// as the client lets it be: the frame's corner on the pixel (give or take
// one of rounding), the client's size as near as its size hints allow (a
// terminal keeps whole character cells).
bool placedAsAllowed(const X11Frame &now, const QRect &want, const X11SizeHints &hints)
{
    const QRect seen = now.visible();
    if (std::abs(seen.x() - want.x()) > 1 || std::abs(seen.y() - want.y()) > 1) return false;
    // Some window managers (fluxbox) give the size asked for whatever the
    // client's hints say.
    if (std::abs(seen.width() - want.width()) <= 1 && std::abs(seen.height() - want.height()) <= 1) return true;
    return hints.allows(now.clientFor(want).size(), now.client.size());
}

void sendRootMessage(XConnection &c, uint32_t window, xcb_atom_t type, std::initializer_list<uint32_t> data)
{
    x11::sendRootMessage(c, c.root(), window, type, data);
}

constexpr uint32_t kSourcePager = 2;

// A window manager that declares no decorations has them measured from its
// frame window. Read between its own requests (the frame already resized,
// the client not yet, or the other way round), they come out negative or as
// wide as the size change: such a read says nothing about the decorations.
constexpr int kWidestUndeclaredSide = 128;

bool hasTornDecorations(const X11Frame &f)
{
    const X11Extents &d = f.decorations;
    const auto torn = [](int side) { return side < 0 || side > kWidestUndeclaredSide; };
    return !f.declared && (torn(d.left) || torn(d.right) || torn(d.top) || torn(d.bottom));
}

X11Frame withoutTornDecorations(X11Frame f)
{
    if (!hasTornDecorations(f)) return f;
    const auto clamp = [](int side) { return std::clamp(side, 0, kWidestUndeclaredSide); };
    X11Extents &d = f.decorations;
    d = X11Extents{clamp(d.left), clamp(d.right), clamp(d.top), clamp(d.bottom)};
    return f;
}

bool supports(XConnection &c, const char *atomName)
{
    const auto supported = x11::cardinals(c, c.root(), c.atom("_NET_SUPPORTED"), XCB_ATOM_ATOM);
    return std::find(supported.begin(), supported.end(), c.atom(atomName)) != supported.end();
}

// A request the window manager answers as it handles it: it sets the frame
// extents of a window of ours that is never mapped. It handles requests in
// the order they come, and the server carries out its own in order, so once
// it has answered this one, it has handled every request sent before it and
// the server has carried out what it made of them. Answers are counted for
// the thread's connection as a whole, wherever its events are read: one that
// comes after its move was judged still counts for its own probe, not for a
// later one.
struct ProbeState {
    xcb_connection_t *owner = nullptr;
    uint32_t window = 0;
    uint64_t asked = 0;
    uint64_t answered = 0;
};

ProbeState &probeState(XConnection &c)
{
    thread_local ProbeState state;
    if (state.owner != c.get()) state = ProbeState{c.get()};
    return state;
}

// Counts a probe's answer; every other event only wakes the reader.
void notice(XConnection &c, const xcb_generic_event_t *e)
{
    if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return;
    ProbeState &state = probeState(c);
    const auto *p = reinterpret_cast<const xcb_property_notify_event_t *>(e);
    if (state.window && p->window == state.window && p->atom == c.atom("_NET_FRAME_EXTENTS") &&
        p->state == XCB_PROPERTY_NEW_VALUE)
        ++state.answered;
}

void drainEvents(XConnection &c)
{
    while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
        notice(c, e);
        std::free(e);
    }
}

void waitForEvents(XConnection &c, long long ms)
{
    pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
    ::poll(&pfd, 1, static_cast<int>(std::max<long long>(ms, 0)));
}

class AnswerProbe {
public:
    explicit AnswerProbe(XConnection &c) : m_c(c), m_state(probeState(c))
    {
        if (!supports(c, "_NET_REQUEST_FRAME_EXTENTS")) return;
        if (m_state.window == 0) {
            m_state.window = xcb_generate_id(c);
            const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_create_window(c, XCB_COPY_FROM_PARENT, m_state.window, c.root(), -10, -10, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        }
        m_works = true;
    }
    // Whether the window manager answers probes at all.
    bool works() const { return m_works; }
    // Sends a probe behind everything sent so far; its number.
    uint64_t ask()
    {
        if (!m_works) return 0;
        sendRootMessage(m_c, m_state.window, m_c.atom("_NET_REQUEST_FRAME_EXTENTS"), {});
        xcb_flush(m_c);
        return ++m_state.asked;
    }
    bool answered(uint64_t probe) const { return m_works && m_state.answered >= probe; }

private:
    XConnection &m_c;
    ProbeState &m_state;
    bool m_works = false;
};

}  // namespace

bool X11WindowOperations::trusted()
{
    auto &c = connection();
    if (!c.ok()) return false;
    auto check = x11::cardinals(c, c.root(), c.atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    if (check.empty() || check[0] == 0) return false;
    auto self = x11::cardinals(c, check[0], c.atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    if (self.empty() || self[0] != check[0]) return false;
    return supports(c, "_NET_MOVERESIZE_WINDOW");
}

std::vector<uint32_t> X11WindowOperations::windows(int64_t pid)
{
    std::vector<uint32_t> out;
    if (pid < 1) return out;
    for (const auto &client : X11Clients::list(connection()))
        if (client.pid == pid && client.managedType) out.push_back(client.window);
    return out;
}

std::optional<uint32_t> X11WindowOperations::focusedWindow(int64_t pid)
{
    if (pid < 1) return std::nullopt;
    auto &c = connection();
    const uint32_t active = X11Clients::activeWindow(c);
    auto stacking = X11Clients::list(c, true);
    std::optional<uint32_t> topMinimized;
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
        if (it->pid != pid || !it->managedType) continue;
        if (it->window == active) return it->window;
    }
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
        if (it->pid != pid || !it->managedType) continue;
        if (!it->minimized) return it->window;
        if (!topMinimized) topMinimized = it->window;
    }
    return topMinimized;
}

std::optional<QRectF> X11WindowOperations::frame(uint32_t window)
{
    auto &c = connection();
    if (!c.ok() || window == 0) return std::nullopt;
    auto f = readFrame(c, window);
    if (!f) return std::nullopt;
    return space().toPoints(QRectF(f->visible()));
}

std::vector<std::optional<QRectF>> X11WindowOperations::frames(const std::vector<uint32_t> &windows)
{
    auto &c = connection();
    std::vector<std::optional<QRectF>> out(windows.size());
    if (!c.ok()) return out;
    const auto frames = X11FrameExtents::read(c, windows);
    const auto s = space();
    for (size_t i = 0; i < windows.size(); ++i) {
        if (frames[i]) out[i] = s.toPoints(QRectF(frames[i]->visible()));
    }
    return out;
}

bool X11WindowOperations::setFrame(uint32_t window, const QRectF &points)
{
    auto &c = connection();
    if (!c.ok() || window == 0) return false;
    if (!std::isfinite(points.x()) || !std::isfinite(points.y()) || !std::isfinite(points.width()) ||
        !std::isfinite(points.height()) || points.width() < 1 || points.height() < 1)
        return false;
    const QRectF px = space().toPixels(points);
    const QRect want(static_cast<int>(std::lround(px.x())), static_cast<int>(std::lround(px.y())),
                     static_cast<int>(std::lround(px.width())), static_cast<int>(std::lround(px.height())));

    auto stateCookie = xcb_get_property(c, 0, window, c.atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 32);
    auto hintsCookie = xcb_get_property(c, 0, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18);
    auto current = readFrame(c, window);
    XReply<xcb_get_property_reply_t> state(xcb_get_property_reply(c, stateCookie, nullptr));
    const X11SizeHints hints = X11SizeHints::fromWords(x11::propertyWords(c, hintsCookie));
    if (!current) return false;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kAnswerDeadlineMs);
    const auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    };
    // The window manager may still be carrying out an earlier move: its
    // decorations are measured once it is through.
    while (hasTornDecorations(*current) && left() > 0) {
        drainEvents(c);
        waitForEvents(c, 10);
        if (auto again = readFrame(c, window)) current = again;
        else return false;
    }

    // The request names the top-left of the window manager's frame (north-west
    // gravity: the visible frame widened by any client-side shadows) and the
    // client size that, with the decorations of `basis`, shows the wanted
    // frame. `shift` moves that corner, for a window manager that places the
    // client there rather than its frame.
    X11Frame basis = withoutTornDecorations(*current);
    QPoint shift;
    auto send = [&] {
        const QRect client = basis.clientFor(want);
        if (client.width() < 1 || client.height() < 1) return false;
        const uint32_t flags = 1u /* NorthWest */ | (0xFu << 8) | (kSourcePager << 12);
        sendRootMessage(c, window, c.atom("_NET_MOVERESIZE_WINDOW"),
                        {flags, static_cast<uint32_t>(want.x() - basis.clientSide.left + shift.x()),
                         static_cast<uint32_t>(want.y() - basis.clientSide.top + shift.y()),
                         static_cast<uint32_t>(client.width()), static_cast<uint32_t>(client.height())});
        xcb_flush(c);
        return true;
    };
    if (const QRect client = basis.clientFor(want); client.width() < 1 || client.height() < 1) return false;

    // Watch the window so the wait wakes on its configure events.
    const uint32_t watch = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &watch);
    AnswerProbe probe(c);

    const xcb_atom_t maxV = c.atom("_NET_WM_STATE_MAXIMIZED_VERT"), maxH = c.atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    bool maximized = false;
    if (state && state->type == XCB_ATOM_ATOM && state->format == 32) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(state.get()));
        const int count = xcb_get_property_value_length(state.get()) / 4;
        for (int i = 0; i < count; ++i) maximized = maximized || atoms[i] == maxV || atoms[i] == maxH;
    }
    // A maximised window ignores moves: leave that state first.
    if (maximized) {
        sendRootMessage(c, window, c.atom("_NET_WM_STATE"), {0 /* remove */, maxV, maxH, kSourcePager, 0});
        const uint64_t asked = probe.ask();
        // The window manager puts the window back where it was before it was
        // maximised; a move sent before that has happened would be undone by
        // it. Wait until the state is gone, or the window manager has
        // answered and kept it.
        const auto quiet = Clock::now() + std::chrono::milliseconds(kSettleMs);
        while (left() > 0) {
            drainEvents(c);
            const auto atoms = x11::cardinals(c, window, c.atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
            if (std::none_of(atoms.begin(), atoms.end(), [&](uint32_t a) { return a == maxV || a == maxH; })) break;
            if (probe.works() ? probe.answered(asked) : Clock::now() > quiet) break;
            waitForEvents(c, std::min<long long>(left(), 20));
        }
        if (auto restored = readFrame(c, window); restored && !hasTornDecorations(*restored)) {
            current = restored;
            basis = *restored;
        }
    }
    send();
    uint64_t awaited = probe.ask();
    int resends = 0;

    // The window manager has answered once it has handled the request (the
    // probe behind it is answered) or, where it answers no probe, once the
    // frame changed. After its answer, the window's place stays final unless
    // the frame goes on changing; where the window then stays is where its
    // rules let it go.
    QRect last = current->visible();
    Clock::time_point lastChange{};
    bool changed = false;
    std::optional<Clock::time_point> answeredAt;
    bool confirmed = false;
    for (;;) {
        drainEvents(c);
        auto now = readFrame(c, window);
        if (!now) break;  // the window is gone
        if (placedAsAllowed(*now, want, hints)) {
            confirmed = true;
            break;
        }
        const bool whole = !hasTornDecorations(*now);
        if (whole && now->visible() != last) {
            last = now->visible();
            lastChange = Clock::now();
            changed = true;
        }
        if (!answeredAt && (probe.works() ? probe.answered(awaited) : changed)) answeredAt = Clock::now();
        // Decorations can change with the state (a maximised window may have
        // no side borders): ask again with the client size they now imply.
        // Only declared ones are known to have changed; measured ones are
        // taken once, before the move.
        if (now->declared && (now->decorations != basis.decorations || now->clientSide != basis.clientSide) &&
            resends < 2) {
            ++resends;
            basis = *now;
            if (!send()) break;
            awaited = probe.ask();
            answeredAt.reset();
            changed = false;
            continue;
        }
        // A window manager that takes the corner asked for as the client's,
        // whatever the gravity (i3 does), leaves the frame off by its
        // decorations: ask once more with the corner moved by them.
        if (whole && answeredAt && shift.isNull()) {
            const QPoint inset(basis.decorations.left, basis.decorations.top);
            const QPoint off = want.topLeft() - now->visible().topLeft();
            if (!inset.isNull() && std::abs(off.x() - inset.x()) <= 1 && std::abs(off.y() - inset.y()) <= 1 &&
                hints.allows(now->clientFor(want).size(), now->client.size())) {
                shift = off;
                if (!send()) break;
                awaited = probe.ask();
                answeredAt.reset();
                changed = false;
                continue;
            }
        }
        if (answeredAt && whole && Clock::now() - std::max(*answeredAt, lastChange) > std::chrono::milliseconds(kSettleMs))
            break;
        if (left() <= 0) break;
        // Configure events on the window and the probe's answer wake this up early.
        waitForEvents(c, std::min<long long>(left(), 20));
    }
    const uint32_t none = 0;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &none);
    xcb_flush(c);
    drainEvents(c);
    return confirmed;
}

std::optional<TargetWindow> X11WindowOperations::windowAtPoint(const QPointF &point)
{
    auto &c = connection();
    if (!c.ok()) return std::nullopt;
    const QPointF px = space().pointToPixels(point);
    auto stacking = X11Clients::list(c, true);
    std::vector<uint32_t> ids;
    for (const auto &client : stacking) ids.push_back(client.window);
    const auto frames = X11FrameExtents::read(c, ids);
    std::vector<xcb_get_window_attributes_cookie_t> attrs;
    for (uint32_t id : ids) attrs.push_back(xcb_get_window_attributes(c, id));
    std::optional<TargetWindow> hit;
    // Stacking order is bottom to top: the last window containing the point
    // is the front-most one. Every reply is read so none is left behind.
    for (size_t i = 0; i < stacking.size(); ++i) {
        const auto &f = frames[i];
        XReply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(c, attrs[i], nullptr));
        if (!f || !a || a->map_state != XCB_MAP_STATE_VIEWABLE || stacking[i].minimized) continue;
        const QRect v = f->visible();
        const bool inside = px.x() >= v.x() && px.x() < v.x() + v.width() && px.y() >= v.y() && px.y() < v.y() + v.height();
        // Docks, panels and the desktop are never targets: a point over one
        // has no window to move.
        if (inside)
            hit = stacking[i].pid >= 1 && stacking[i].managedType
                      ? std::optional<TargetWindow>(TargetWindow{stacking[i].window, stacking[i].pid})
                      : std::nullopt;
    }
    return hit;
}

bool X11WindowOperations::pressButton(uint32_t window, const QString &button)
{
    auto &c = connection();
    if (!c.ok() || window == 0) return false;
    XReply<xcb_get_geometry_reply_t> exists(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!exists) return false;
    if (button == QLatin1String("AXCloseButton")) {
        sendRootMessage(c, window, c.atom("_NET_CLOSE_WINDOW"), {XCB_CURRENT_TIME, kSourcePager});
    } else if (button == QLatin1String("AXMinimizeButton")) {
        sendRootMessage(c, window, c.atom("WM_CHANGE_STATE"), {3 /* IconicState */});
    } else {
        return false;
    }
    xcb_flush(c);
    return true;
}

std::optional<QString> X11WindowOperations::title(uint32_t window)
{
    auto &c = connection();
    if (!c.ok() || window == 0) return std::nullopt;
    auto netName = xcb_get_property(c, 0, window, c.atom("_NET_WM_NAME"), c.atom("UTF8_STRING"), 0, 4096);
    auto name = xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096);
    XReply<xcb_get_property_reply_t> a(xcb_get_property_reply(c, netName, nullptr));
    XReply<xcb_get_property_reply_t> b(xcb_get_property_reply(c, name, nullptr));
    for (auto *r : {a.get(), b.get()}) {
        if (r && r->type != XCB_ATOM_NONE)
            return QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
    }
    return std::nullopt;
}

namespace {

// The server's time now: a zero-length append to a property of a window of
// our own, read back from the PropertyNotify it causes.
uint32_t serverTimeNow(XConnection &c)
{
    thread_local uint32_t stamp = 0;
    thread_local xcb_connection_t *owner = nullptr;
    if (owner != c.get()) {
        stamp = xcb_generate_id(c);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, stamp, c.root(), -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        owner = c.get();
    }
    const xcb_atom_t prop = c.atom("_VELLUMARK_TIMESTAMP");
    xcb_change_property(c, XCB_PROP_MODE_APPEND, stamp, prop, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < deadline) {
        while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
            uint32_t time = 0;
            notice(c, e);
            if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                auto *p = reinterpret_cast<xcb_property_notify_event_t *>(e);
                if (p->window == stamp) time = p->time;
            }
            std::free(e);
            if (time) return time;
        }
        pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&pfd, 1, 10);
    }
    return XCB_CURRENT_TIME;
}

}  // namespace

std::optional<int64_t> X11WindowOperations::currentDesktop()
{
    auto &c = connection();
    if (!c.ok()) return std::nullopt;
    const auto current = x11::cardinals(c, c.root(), c.atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
    if (current.empty()) return std::nullopt;
    return current[0];
}

std::optional<int64_t> X11WindowOperations::desktopOf(uint32_t window)
{
    auto &c = connection();
    if (!c.ok() || window == 0) return std::nullopt;
    const auto desktop = x11::cardinals(c, window, c.atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL);
    if (desktop.empty() || desktop[0] == 0xFFFFFFFFu) return std::nullopt;
    return desktop[0];
}

bool X11WindowOperations::isTiled(uint32_t window)
{
    auto &c = connection();
    if (!c.ok() || window == 0) return false;
    // i3 tiles every window it has not been told to float, and marks the
    // floating ones.
    const auto check = x11::cardinals(c, c.root(), c.atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    if (check.empty() || check[0] == 0) return false;
    if (x11::rawProperty(c, check[0], c.atom("_NET_WM_NAME"), c.atom("UTF8_STRING")) != "i3") return false;
    XReply<xcb_get_property_reply_t> floating(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, c.atom("I3_FLOATING_WINDOW"), XCB_ATOM_ANY, 0, 1), nullptr));
    return floating && floating->type == XCB_ATOM_NONE;
}

bool X11WindowOperations::activate(uint32_t window, uint32_t serverTime)
{
    auto &c = connection();
    if (!c.ok() || window == 0) return false;
    XReply<xcb_get_geometry_reply_t> exists(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!exists) return false;
    const uint32_t time = serverTime ? serverTime : serverTimeNow(c);
    // A window on another desktop: show that desktop first, as a pager does.
    const auto desktop = x11::cardinals(c, window, c.atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL);
    const auto current = x11::cardinals(c, c.root(), c.atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
    if (!desktop.empty() && desktop[0] != 0xFFFFFFFFu && !current.empty() && desktop[0] != current[0])
        sendRootMessage(c, c.root(), c.atom("_NET_CURRENT_DESKTOP"), {desktop[0], time});
    const xcb_atom_t activeAtom = c.atom("_NET_ACTIVE_WINDOW");
    sendRootMessage(c, window, activeAtom, {kSourcePager, time, 0});
    xcb_flush(c);
    // Confirmed once the window manager names it the active window.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerDeadlineMs);
    while (std::chrono::steady_clock::now() < deadline) {
        drainEvents(c);
        const auto active = x11::cardinals(c, c.root(), activeAtom, XCB_ATOM_WINDOW);
        if (!active.empty() && active[0] == window) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}
