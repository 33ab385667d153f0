#pragma once
// What the switcher's real-process tests need beyond the shared driver:
// keys held down across several presses (Alt while Tab is pressed twice),
// windows of another program, and the window manager's view of focus,
// stacking and minimised windows.
#include "RealProcessDriver.h"

#include <QColor>
#include <QProcess>
#include <QStringList>

#include <functional>
#include <memory>

namespace switcherprocess {

// Key presses and releases one at a time through XTest.
class Keys {
public:
    Keys() : m_keymap(m_conn.get())
    {
        if (void *lib = dlopen("libxcb-xtest.so.0", RTLD_NOW))
            m_fake = reinterpret_cast<Fake>(dlsym(lib, "xcb_test_fake_input"));
    }
    bool ok() const { return m_conn.ok() && m_fake && m_keymap.ok(); }
    void down(xkb_keysym_t sym) { send(XCB_KEY_PRESS, sym); }
    void up(xkb_keysym_t sym) { send(XCB_KEY_RELEASE, sym); }
    void tap(xkb_keysym_t sym)
    {
        down(sym);
        up(sym);
    }

private:
    using Fake = xcb_void_cookie_t (*)(xcb_connection_t *, uint8_t, uint8_t, uint32_t, xcb_window_t, int16_t, int16_t,
                                       uint8_t);
    void send(uint8_t type, xkb_keysym_t sym)
    {
        m_fake(m_conn, type, m_keymap.keyCodeForKeysym(sym).value_or(0), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        // Handled by the server before the next step of the test.
        XReply<xcb_get_input_focus_reply_t> r(
            xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
    }
    XConnection m_conn;
    X11Keymap m_keymap;
    Fake m_fake = nullptr;
};

// Top-level windows of another program (the project's test window client).
class ClientWindows {
public:
    // `colours`, when given, fill the windows in order (white otherwise).
    bool start(const QString &windowClass, const QStringList &titles, const std::vector<QColor> &colours = {})
    {
        QStringList args{QStringLiteral("--class"), windowClass};
        int x = 80;
        for (qsizetype i = 0; i < titles.size(); ++i) {
            args << QStringLiteral("--window") << titles[i] << QString::number(x) << QStringLiteral("90")
                 << QStringLiteral("360") << QStringLiteral("240");
            if (size_t(i) < colours.size()) args << QStringLiteral("--color") << colours[size_t(i)].name().mid(1);
            x += 60;
        }
        m_process.start(QStringLiteral(VM_WINDOW_CLIENT), args);
        if (!m_process.waitForStarted()) return false;
        // Until it says it is ready, or ends without saying so.
        QByteArray out;
        while (!out.contains("ready") && m_process.waitForReadyRead(-1)) out += m_process.readAllStandardOutput();
        out += m_process.readAllStandardOutput();
        const bool ready = out.contains("ready");
        for (const QByteArray &line : out.split('\n'))
            if (bool ok = false; line.trimmed().toUInt(&ok, 0), ok) m_ids.push_back(line.trimmed().toUInt(nullptr, 0));
        if (!ready || m_ids.size() != size_t(titles.size())) return false;
        // Managed: the window manager lists every window, and has done with
        // mapping them (and focusing the last), so a request made from now
        // on comes after that.
        XConnection c;
        return realprocess::waitFor([&] {
            const auto listed = x11::cardinals(c, c.root(), c.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
            return std::all_of(m_ids.begin(), m_ids.end(), [&](uint32_t id) {
                return std::find(listed.begin(), listed.end(), id) != listed.end();
            });
        });
    }
    ~ClientWindows()
    {
        m_process.closeWriteChannel();
        m_process.terminate();
        m_process.waitForFinished(3000);
    }
    const std::vector<uint32_t> &ids() const { return m_ids; }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    std::vector<uint32_t> m_ids;
};

// The window manager's state, read on a connection of the test's own.
class WindowManagerView {
public:
    uint32_t activeWindow()
    {
        const auto v = x11::cardinals(m_conn, m_conn.root(), m_conn.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
        return v.empty() ? 0 : v[0];
    }
    // The given windows in the window manager's stacking order, front-most first.
    std::vector<uint32_t> frontToBack(const std::vector<uint32_t> &among)
    {
        auto stacking =
            x11::cardinals(m_conn, m_conn.root(), m_conn.atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
        std::vector<uint32_t> out;
        for (auto it = stacking.rbegin(); it != stacking.rend(); ++it)
            if (std::find(among.begin(), among.end(), *it) != among.end()) out.push_back(*it);
        return out;
    }
    bool isHidden(uint32_t window)
    {
        const auto states = x11::cardinals(m_conn, window, m_conn.atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
        return std::find(states.begin(), states.end(), m_conn.atom("_NET_WM_STATE_HIDDEN")) != states.end();
    }
    // Asks the window manager to activate the window, as a pager would.
    void activate(uint32_t window)
    {
        x11::sendRootMessage(m_conn, m_conn.root(), window, m_conn.atom("_NET_ACTIVE_WINDOW"), {2, XCB_CURRENT_TIME, 0});
        roundTrip();
    }
    // Waits until the window is the active one, asked as a pager asks: asked
    // again whenever the focus goes elsewhere meanwhile, as a window mapped
    // just before may still take it once the window manager gets round to it.
    bool makeActive(uint32_t window)
    {
        uint32_t askedWhile = 0;
        bool asked = false;
        return realprocess::waitFor([&] {
            const uint32_t active = activeWindow();
            if (active == window) return true;
            if (!asked || active != askedWhile) activate(window);
            asked = true;
            askedWhile = active;
            return false;
        });
    }
    // A new title, set as the window's own program sets it.
    void retitle(uint32_t window, const QByteArray &title)
    {
        xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, window, m_conn.atom("_NET_WM_NAME"),
                            m_conn.atom("UTF8_STRING"), 8, static_cast<uint32_t>(title.size()), title.constData());
        xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(title.size()), title.constData());
        roundTrip();
    }
    void minimize(uint32_t window)
    {
        x11::sendRootMessage(m_conn, m_conn.root(), window, m_conn.atom("WM_CHANGE_STATE"), {3});
        roundTrip();
    }
    // A viewable window of the process whose WM_NAME is `title`, at the top
    // level or inside a window manager's frame: the panel is looked up this
    // way whether or not the window manager lists it (a panel that holds the
    // keyboard is none of its business).
    bool hasViewableWindow(qint64 pid, const QString &title)
    {
        XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, m_conn.root()), nullptr));
        if (!tree) return false;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
            if (viewableNamed(children[i], pid, title.toUtf8(), 2)) return true;
        return false;
    }

private:
    bool viewableNamed(xcb_window_t w, qint64 pid, const QByteArray &title, int depth)
    {
        XReply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, w), nullptr));
        if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE) return false;
        if (x11::rawProperty(m_conn, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY) == title) {
            const auto owner = x11::cardinals(m_conn, w, m_conn.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
            if (!owner.empty() && owner[0] == pid) return true;
        }
        if (depth == 0) return false;
        XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, w), nullptr));
        if (!tree) return false;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
            if (viewableNamed(children[i], pid, title, depth - 1)) return true;
        return false;
    }
    void roundTrip()
    {
        XReply<xcb_get_input_focus_reply_t> r(
            xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
    }
    XConnection m_conn;
};

// Under metacity Alt+Tab is the window manager's own, as on most desktops:
// the program's grab of it is refused, and the user picks another chord for
// the switcher. Here that is Alt+F12, stored before the program starts; the
// keys inside the open switcher (Tab, Escape) are the program's all the same.
inline bool windowManagerOwnsAltTab() { return qgetenv("VELLUMARK_WM") == "metacity"; }

inline xkb_keysym_t switcherKey()
{
    if (!windowManagerOwnsAltTab()) return XKB_KEY_Tab;
    SettingsStore settings;
    settings.setData(QStringLiteral("vellumark.hotkeys.v1"),
                     R"({"bindings":[{"id":"openWindowPeek","action":"openWindowPeek","keyEquivalent":"f12",)"
                     R"("modifiers":2}]})");
    return XKB_KEY_F12;
}

// Opens the switcher with Alt held, marks the second and third windows
// (Super+A, Right, Space) and arranges them with Return, each key once;
// whether the panel showed, and whether it went after the arrangement.
struct Arranged {
    bool shown = false;
    bool gone = false;
};
inline Arranged arrangeSecondAndThird(Keys &keys, xkb_keysym_t openKey, const std::function<bool()> &panelShown)
{
    Arranged out;
    keys.down(XKB_KEY_Alt_L);
    keys.tap(openKey);
    out.shown = realprocess::waitFor(panelShown);
    keys.down(XKB_KEY_Super_L);
    keys.tap(XKB_KEY_a);
    keys.up(XKB_KEY_Super_L);
    keys.tap(XKB_KEY_Right);
    keys.tap(XKB_KEY_space);
    keys.tap(XKB_KEY_Return);
    out.gone = realprocess::waitFor([&] { return !panelShown(); });
    keys.up(XKB_KEY_Alt_L);
    return out;
}

// Where the window is, root pixels, from the window list; empty when it is
// not listed.
inline QRect listedFrame(uint32_t id)
{
    for (const WindowInfo &w : X11WindowList().windows())
        if (w.id == id) return w.pixelFrame;
    return {};
}

// The second and third of three windows front to back, which an arrange of
// the two marked after the first tiles, with where they were before it.
struct ArrangedPair {
    explicit ArrangedPair(const std::vector<uint32_t> &order)
        : second(order.at(1)), third(order.at(2)), before2(listedFrame(second)), before3(listedFrame(third))
    {
    }
    // Waits until both have left where they were and overlap no more;
    // `a` and `b` are where they last were.
    bool waitTiled(QRect &a, QRect &b) const
    {
        return realprocess::waitFor([&] {
            a = listedFrame(second);
            b = listedFrame(third);
            return a != before2 && b != before3 && !a.intersects(b);
        });
    }

    uint32_t second, third;
    QRect before2, before3;
};

}  // namespace switcherprocess
