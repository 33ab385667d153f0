#pragma once
// Read-only looks at the test desktop's windows for the real-process tests:
// waits for states, the program's windows as the window manager lists them,
// and when a window is settled enough to act on.
#include "common/StateWait.h"
#include "platform/x11/X11Displays.h"
#include "platform/x11/X11WindowList.h"
#include "platform/x11/XConnection.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QRect>
#include <QThread>

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

namespace realprocess {

// Waits for a state the program reaches by itself, until it holds (see
// StateWait.h); a shorter span only for a negative wait.
inline bool waitFor(const std::function<bool()> &condition, int timeoutMs = statewait::untilItHolds())
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);  // between two looks at the state
    }
    return true;
}

// Read-only looks at the X server's windows.
class Screen {
public:
    bool ok() const { return m_conn.ok(); }

    // A managed, viewable window of the process with exactly this title.
    std::optional<WindowInfo> window(qint64 pid, const QString &title)
    {
        for (const WindowInfo &w : managedWindowsOf(pid))
            if (w.pid == pid && w.title == title && w.viewable) return w;
        return std::nullopt;
    }
    // That window, once it is on screen.
    std::optional<WindowInfo> waitForWindow(qint64 pid, const QString &title, int timeoutMs = statewait::untilItHolds())
    {
        std::optional<WindowInfo> found;
        waitFor([&] { return (found = window(pid, title)).has_value(); }, timeoutMs);
        return found;
    }
    // The same, of one type (a main window beside a panel of the same title).
    std::optional<WindowInfo> window(qint64 pid, const QString &title, WindowType type)
    {
        for (const WindowInfo &w : managedWindowsOf(pid))
            if (w.pid == pid && w.title == title && w.viewable && w.type == type) return w;
        return std::nullopt;
    }
    // A managed, viewable window, by its id.
    std::optional<WindowInfo> window(uint32_t id)
    {
        for (const WindowInfo &w : m_lister.windows())
            if (w.id == id && w.viewable) return w;
        return std::nullopt;
    }
    bool exists(uint32_t window)
    {
        XReply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, window), nullptr));
        return a != nullptr;
    }
    // True when the keyboard focus is on the window or inside it.
    bool hasFocus(uint32_t window)
    {
        XReply<xcb_get_input_focus_reply_t> f(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
        for (xcb_window_t w = f ? f->focus : XCB_NONE; w != XCB_NONE && w != m_conn.root();) {
            if (w == window) return true;
            XReply<xcb_query_tree_reply_t> t(xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, w), nullptr));
            if (!t) return false;
            w = t->parent;
        }
        return false;
    }
    // The window manager's active window (_NET_ACTIVE_WINDOW), 0 when none.
    uint32_t activeWindow() { return m_lister.activeWindow(); }
    // Whether the window manager has taken the window in (it carries WM_STATE).
    bool isManaged(xcb_window_t w)
    {
        return !x11::rawProperty(m_conn, w, m_conn.atom("WM_STATE"), XCB_GET_PROPERTY_TYPE_ANY).isEmpty();
    }
    // Whether the top-most window at a root pixel is one of the process's
    // overlays: its own viewable top-level window that no window manager
    // frames (override-redirect), as its pickers and selection screens are.
    bool overlayAt(qint64 pid, QPoint rootPixel)
    {
        XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, m_conn.root()), nullptr));
        if (!tree) return false;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
            XReply<xcb_get_window_attributes_reply_t> a(
                xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, children[i]), nullptr));
            XReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, children[i]), nullptr));
            if (!a || !g || a->map_state != XCB_MAP_STATE_VIEWABLE) continue;
            if (!QRect(g->x, g->y, g->width, g->height).contains(rootPixel)) continue;
            return a->override_redirect && ownedBy(children[i], pid);
        }
        return false;
    }
    // What the test saw of a window it waited for, for failure messages.
    std::string describe(qint64 pid, const QString &title)
    {
        const auto w = window(pid, title);
        if (!w) return "\"" + title.toStdString() + "\" is not on screen";
        return describe(*w);
    }
    std::string describe(const WindowInfo &found)
    {
        const auto w = window(found.id);
        if (!w) return QStringLiteral("0x%1 is not on screen").arg(found.id, 0, 16).toStdString();
        const QString title = w->title;
        const QRect f = w->clientPixelFrame;
        return QStringLiteral("\"%1\" 0x%2 at %3,%4 %5x%6, %7, active window 0x%8, %9")
            .arg(title, QString::number(w->id, 16))
            .arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height())
            .arg(isManaged(w->id) ? QStringLiteral("managed") : QStringLiteral("not managed"),
                 QString::number(activeWindow(), 16),
                 hasFocus(w->id) ? QStringLiteral("with the focus") : QStringLiteral("without the focus"))
            .toStdString();
    }
    // Whether a tray host owns the system tray selection of the screen.
    bool trayHostRunning()
    {
        const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(m_conn.screenNumber());
        XReply<xcb_get_selection_owner_reply_t> o(
            xcb_get_selection_owner_reply(m_conn, xcb_get_selection_owner(m_conn, m_conn.atom(name.constData())), nullptr));
        return o && o->owner != XCB_NONE;
    }
    // The centre, in root pixels, of the process's icon embedded in the tray:
    // its viewable window inside another window that the window manager does
    // not manage (no WM_STATE), unlike its main window and sheets.
    std::optional<QPoint> trayIconCentre(qint64 pid)
    {
        return find(m_conn.root(), true, [&](xcb_window_t w, const xcb_get_window_attributes_reply_t &) {
            return ownedBy(w, pid) && !isManaged(w) && parentOf(w) != m_conn.root();
        });
    }
    // The centre of an open popup menu of the process: its override-redirect
    // top-level window that is not a tooltip.
    std::optional<QPoint> popupMenuCentre(qint64 pid)
    {
        const xcb_atom_t tooltip = m_conn.atom("_NET_WM_WINDOW_TYPE_TOOLTIP");
        return find(m_conn.root(), false, [&](xcb_window_t w, const xcb_get_window_attributes_reply_t &a) {
            if (!a.override_redirect || !ownedBy(w, pid)) return false;
            for (uint32_t type : x11::cardinals(m_conn, w, m_conn.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM))
                if (type == tooltip) return false;
            return true;
        });
    }

private:
    xcb_window_t parentOf(xcb_window_t w)
    {
        XReply<xcb_query_tree_reply_t> t(xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, w), nullptr));
        return t ? t->parent : XCB_NONE;
    }
    bool ownedBy(xcb_window_t w, qint64 pid)
    {
        const auto pids = x11::cardinals(m_conn, w, m_conn.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
        return !pids.empty() && qint64(pids[0]) == pid;
    }
    // Over the viewable windows below `top` (its children only, or the whole
    // tree depth-first), the centre of the first that matches, in root pixels.
    template <typename Match>
    std::optional<QPoint> find(xcb_window_t top, bool wholeTree, const Match &match)
    {
        XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, top), nullptr));
        if (!tree) return std::nullopt;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
            const xcb_window_t w = children[i];
            XReply<xcb_get_window_attributes_reply_t> a(
                xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, w), nullptr));
            if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE) continue;
            if (match(w, *a)) {
                XReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, w), nullptr));
                XReply<xcb_translate_coordinates_reply_t> t(xcb_translate_coordinates_reply(
                    m_conn, xcb_translate_coordinates(m_conn, w, m_conn.root(), 0, 0), nullptr));
                if (!g || !t) return std::nullopt;
                return QPoint(t->dst_x + g->width / 2, t->dst_y + g->height / 2);
            }
            if (!wholeTree) continue;
            if (auto inside = find(w, true, match)) return inside;
        }
        return std::nullopt;
    }

    // The window manager's windows of one process, described: the pid of a
    // window newly listed is read once (together with the others new since
    // the last look), and only the process's own windows are described. A
    // wait that read every window of a desktop with hundreds at every look
    // would keep the display server busy enough to hold up the very window
    // it waits for.
    std::vector<WindowInfo> managedWindowsOf(qint64 pid)
    {
        if (!m_conn.ok()) return {};
        X11WindowList::preloadAtoms(m_conn);
        auto listed = x11::cardinals(m_conn, m_conn.root(), m_conn.atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
        if (listed.empty()) listed = x11::cardinals(m_conn, m_conn.root(), m_conn.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
        std::unordered_map<uint32_t, qint64> known;
        std::vector<std::pair<uint32_t, xcb_get_property_cookie_t>> asked;
        for (uint32_t w : listed) {
            if (const auto it = m_pids.find(w); it != m_pids.end()) known.emplace(w, it->second);
            else asked.emplace_back(w, xcb_get_property(m_conn, 0, w, m_conn.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1));
        }
        for (const auto &[w, cookie] : asked)
            // A window without its pid yet is asked again at the next look.
            if (const auto words = x11::propertyWords(m_conn, cookie); !words.empty()) known.emplace(w, qint64(words[0]));
        m_pids = std::move(known);  // the windows no longer listed are forgotten
        std::vector<uint32_t> own;
        for (uint32_t w : listed)
            if (const auto it = m_pids.find(w); it != m_pids.end() && it->second == pid) own.push_back(w);
        return X11WindowList::describeMany(m_conn, own, CoordinateSpace::fromDisplays(X11Displays().displays()));
    }

    XConnection m_conn;
    X11WindowList m_lister;
    std::unordered_map<uint32_t, qint64> m_pids;  // of the windows listed at the last look
};

// The program's window of this title once it is on screen; nothing when the
// program ended without showing it.
inline std::optional<WindowInfo> waitForWindowWhileRunning(Screen &screen, const QProcess &process, const QString &title)
{
    std::optional<WindowInfo> found;
    waitFor([&] {
        return (found = screen.window(process.processId(), title)).has_value() || process.state() == QProcess::NotRunning;
    });
    return found;
}

// How far a window has come before a test acts on it: on screen and taken
// in by the window manager, or also the active window holding the keyboard.
enum class Settled { managed, active };

// A window once the window manager has taken it in (WM_STATE), for `active`
// made it the active window with the keyboard focus inside it, and its frame
// has stayed where it is for a moment: the window manager and the toolkit may
// still move a window that has just come up. Nothing when that never
// happens; Screen::describe says what there was. `find` looks the window up.
inline std::optional<WindowInfo> settledWindow(Screen &screen, const std::function<std::optional<WindowInfo>()> &find,
                                               Settled settled = Settled::active, int timeoutMs = statewait::untilItHolds())
{
    std::optional<WindowInfo> w;
    std::pair<QRect, QRect> frames;
    QElapsedTimer unmoved;
    const bool done = waitFor([&] {
        w = find();
        const bool ready = w && screen.isManaged(w->id) &&
                           (settled == Settled::managed || (screen.activeWindow() == w->id && screen.hasFocus(w->id)));
        const auto now = ready ? std::pair(w->pixelFrame, w->clientPixelFrame) : std::pair<QRect, QRect>();
        if (!ready || now != frames) {
            frames = now;
            if (ready) unmoved.start();
            else unmoved.invalidate();
            return false;
        }
        // A check that nothing happens: the frame keeps still this long.
        return unmoved.elapsed() >= 250;
    }, timeoutMs);
    return done ? w : std::nullopt;
}

// The process's window with this title, settled.
inline std::optional<WindowInfo> settledWindow(Screen &screen, qint64 pid, const QString &title,
                                               Settled settled = Settled::active, int timeoutMs = statewait::untilItHolds())
{
    return settledWindow(screen, [&] { return screen.window(pid, title); }, settled, timeoutMs);
}

// The window with this id, settled (when the program has more than one
// window of the same title).
inline std::optional<WindowInfo> settledWindow(Screen &screen, uint32_t id, Settled settled = Settled::active,
                                               int timeoutMs = statewait::untilItHolds())
{
    return settledWindow(screen, [&] { return screen.window(id); }, settled, timeoutMs);
}

// Asks the window manager to close the window, as its close button does.
inline void closeThroughWindowManager(uint32_t window)
{
    XConnection conn;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = conn.atom("_NET_CLOSE_WINDOW");
    event.data.data32[0] = XCB_CURRENT_TIME;
    event.data.data32[1] = 2;  // a pager or a user's action
    xcb_send_event(conn, 0, conn.root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&event));
    // A round trip before the connection goes: the server may notice a
    // closed connection before it reads what was still in the socket, and
    // the request would be lost.
    XReply<xcb_get_input_focus_reply_t> done(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
}

// The window manager's state atoms of a window, as xprop prints them.
inline QString netWmState(uint32_t window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_WM_STATE")});
    xprop.waitForFinished(-1);
    return QString::fromUtf8(xprop.readAllStandardOutput());
}

// A process's viewable override-redirect top-level windows (menus,
// previews, overlays), bottom to top, with their geometry in root pixels.
struct OverlayWindow {
    xcb_window_t id;
    QRect geometry;
};
inline std::vector<OverlayWindow> overlayWindowsOf(XConnection &c, qint64 pid)
{
    std::vector<OverlayWindow> out;
    XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, c.root()), nullptr));
    if (!tree) return out;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t w = children[i];
        XReply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
        if (!a || !a->override_redirect || a->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        const auto pids = x11::cardinals(c, w, c.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
        if (pids.empty() || qint64(pids[0]) != pid) continue;
        XReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
        if (g) out.push_back({w, QRect(g->x, g->y, g->width, g->height)});
    }
    return out;
}

}  // namespace realprocess
