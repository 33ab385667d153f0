#pragma once
// A crowd of ordinary X clients (the window tests' stand-in client, one
// process and one window each, as when hundreds of programs are open), and a
// watch on the X server for a window of some title becoming viewable, seen
// from a connection of its own. Shared by the switcher's real-process tests
// and its benchmark.
#include "common/StateWait.h"
#include "platform/x11/XConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace clientcrowd {

// The colour of the crowd's window `i`: neighbours differ.
inline uint32_t crowdColour(int i) { return static_cast<uint32_t>((i + 1) * 0x3a5f17) & 0xFFFFFF; }

// `count` processes of `program` (the stand-in client) with one window each,
// titled "crowd <first + i>". They all read one pipe as their input, and end
// when it closes.
class Crowd {
public:
    Crowd(const QString &program, int count, int first = 0)
    {
        int fds[2];
        if (pipe(fds) != 0) return;
        m_input = fds[1];
        fcntl(m_input, F_SETFD, FD_CLOEXEC);
        const std::string path = program.toStdString();
        for (int i = first; i < first + count; ++i) {
            char colour[8];
            snprintf(colour, sizeof colour, "%06x", crowdColour(i));
            const std::string title = "crowd " + std::to_string(i);
            const std::string x = std::to_string(20 + (i % 25) * 120), y = std::to_string(20 + (i / 25) * 48);
            std::vector<std::string> args{path, "--class", "BenchCrowd", "--window", title, x, y,
                                          "200",   "150",     "--color",    colour};
            std::vector<char *> argv;
            for (auto &a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addclose(&actions, fds[0]);
            pid_t pid = 0;
            if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ) == 0)
                m_pids.push_back(pid);
            posix_spawn_file_actions_destroy(&actions);
        }
        close(fds[0]);
        m_titles = count;
        m_first = first;
    }
    ~Crowd()
    {
        if (m_input >= 0) close(m_input);
        for (pid_t pid : m_pids) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == 0) {
                kill(pid, SIGTERM);
                waitpid(pid, &status, 0);
            }
        }
    }
    Crowd(const Crowd &) = delete;
    Crowd &operator=(const Crowd &) = delete;

    size_t started() const { return m_pids.size(); }
    // The crowd's windows, once waitUntilManaged has seen them all.
    const std::vector<uint32_t> &windows() const { return m_windows; }

    // Until the window manager lists every window of the crowd and has put
    // each on screen (a manager may list hundreds of new windows long before
    // it has mapped them all); false when it has not after `timeoutMs`.
    bool waitUntilManaged(int timeoutMs = statewait::untilItHolds())
    {
        XConnection c;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            if (managed(c) >= m_titles && viewable(c) >= m_titles) return true;
            QThread::msleep(100);  // a poll: paces the looks at the client list until the state holds
        }
        return false;
    }

private:
    int managed(XConnection &c)
    {
        const auto listed = x11::cardinals(c, c.root(), c.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
        std::vector<xcb_get_property_cookie_t> cookies;
        for (uint32_t w : listed) cookies.push_back(xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 16));
        m_windows.clear();
        for (size_t i = 0; i < cookies.size(); ++i) {
            XReply<xcb_get_property_reply_t> r(xcb_get_property_reply(c, cookies[i], nullptr));
            if (!r) continue;
            const QByteArray name(static_cast<const char *>(xcb_get_property_value(r.get())),
                                  xcb_get_property_value_length(r.get()));
            if (!name.startsWith("crowd ")) continue;
            const int n = name.mid(6).toInt();
            if (n >= m_first && n < m_first + m_titles) m_windows.push_back(listed[i]);
        }
        return static_cast<int>(m_windows.size());
    }
    int viewable(XConnection &c) const
    {
        std::vector<xcb_get_window_attributes_cookie_t> cookies;
        for (uint32_t w : m_windows) cookies.push_back(xcb_get_window_attributes(c, w));
        int shown = 0;
        for (auto cookie : cookies) {
            XReply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(c, cookie, nullptr));
            shown += a && a->map_state == XCB_MAP_STATE_VIEWABLE ? 1 : 0;
        }
        return shown;
    }

    int m_input = -1;
    int m_titles = 0;
    int m_first = 0;
    std::vector<pid_t> m_pids;
    std::vector<uint32_t> m_windows;
};

// Watches the server for a window titled `title` (WM_NAME) becoming
// viewable and going again, on events rather than by looking again and
// again: every window mapped on the root, and every one mapped inside a
// window manager's frame, is looked at as it maps.
class ViewableWatch {
public:
    explicit ViewableWatch(QByteArray title) : m_title(std::move(title))
    {
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_conn, m_conn.root(), XCB_CW_EVENT_MASK, &mask);
        // Frames already there may take the window in later.
        XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, m_conn.root()), nullptr));
        if (tree) {
            const xcb_window_t *children = xcb_query_tree_children(tree.get());
            for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) follow(children[i]);
        }
        XReply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
    }
    bool ok() const { return m_conn.ok(); }
    // A new showing makes a new window: the next one of the title is looked for.
    void reset()
    {
        m_window = XCB_WINDOW_NONE;
        m_viewable = false;
    }

    // Waits for the window to be viewable (true) or gone from view (false
    // asked); false when that did not happen within `timeoutMs`.
    bool waitFor(bool viewable, int timeoutMs = statewait::untilItHolds())
    {
        QElapsedTimer t;
        t.start();
        for (;;) {
            while (xcb_generic_event_t *e = xcb_poll_for_event(m_conn)) {
                handle(e);
                free(e);
            }
            if (m_viewable == viewable) return true;
            const qint64 left = timeoutMs - t.elapsed();
            if (left <= 0) return false;
            pollfd fd{xcb_get_file_descriptor(m_conn), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(std::min<qint64>(left, 100)));
        }
    }

private:
    void follow(xcb_window_t w)
    {
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_conn, w, XCB_CW_EVENT_MASK, &mask);
    }
    bool named(xcb_window_t w)
    {
        XReply<xcb_get_property_reply_t> r(xcb_get_property_reply(
            m_conn, xcb_get_property(m_conn, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr));
        return r && QByteArray(static_cast<const char *>(xcb_get_property_value(r.get())),
                               xcb_get_property_value_length(r.get())) == m_title;
    }
    // The window of the title at `w` or below it (a frame holds it a level
    // or two down).
    xcb_window_t find(xcb_window_t w, int depth)
    {
        if (named(w)) return w;
        if (depth == 0) return XCB_WINDOW_NONE;
        XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, w), nullptr));
        if (!tree) return XCB_WINDOW_NONE;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
            if (const xcb_window_t found = find(children[i], depth - 1); found != XCB_WINDOW_NONE) return found;
        return XCB_WINDOW_NONE;
    }
    bool viewable(xcb_window_t w)
    {
        XReply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, w), nullptr));
        return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    void handle(xcb_generic_event_t *e)
    {
        switch (e->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY: {
            const auto *c = reinterpret_cast<xcb_create_notify_event_t *>(e);
            if (c->parent == m_conn.root()) follow(c->window);
            break;
        }
        case XCB_MAP_NOTIFY: {
            const auto *m = reinterpret_cast<xcb_map_notify_event_t *>(e);
            if (m_window == XCB_WINDOW_NONE) m_window = find(m->window, 3);
            if (m_window != XCB_WINDOW_NONE) m_viewable = viewable(m_window);
            break;
        }
        case XCB_UNMAP_NOTIFY:
        case XCB_DESTROY_NOTIFY:
            if (m_window != XCB_WINDOW_NONE) m_viewable = viewable(m_window);
            break;
        default: break;
        }
    }

    XConnection m_conn;
    QByteArray m_title;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    bool m_viewable = false;
};

}  // namespace clientcrowd
