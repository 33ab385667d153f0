#pragma once
// Many top-level windows of one X client of their own, mapped and managed
// by the window manager, for the window chooser's tests and benchmark. One
// connection holds them all: the server refuses a client per window long
// before a thousand.
#include "common/StateWait.h"
#include "platform/x11/XConnection.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <vector>

class WindowCrowd {
public:
    // The title of the window with this index; the first may be replaced.
    static QByteArray titleOf(size_t index) { return "Crowd window " + QByteArray::number(qulonglong(index)); }

    // `firstTitle`: the first window's title when not empty (a megabyte of
    // text, as a misbehaving program may set).
    explicit WindowCrowd(QByteArray firstTitle = {}) : m_firstTitle(std::move(firstTitle)) {}
    ~WindowCrowd() { clear(); }

    bool ok() const { return m_conn.ok(); }
    const std::vector<uint32_t> &windows() const { return m_windows; }

    // Adds windows until there are `count`, and waits until the window
    // manager lists every one.
    bool grow(size_t count, int timeoutMs = statewait::untilItHolds())
    {
        if (!m_conn.ok()) return false;
        const xcb_atom_t utf8 = m_conn.atom("UTF8_STRING");
        const xcb_atom_t netName = m_conn.atom("_NET_WM_NAME");
        while (m_windows.size() < count) {
            const size_t i = m_windows.size();
            const xcb_window_t w = xcb_generate_id(m_conn);
            const uint32_t values[] = {m_conn.screen()->white_pixel};
            xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, w, m_conn.root(), int16_t(20 + (i * 37) % 1500),
                              int16_t(20 + (i * 23) % 800), 240, 160, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                              XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
            const QByteArray title = i == 0 && !m_firstTitle.isEmpty() ? m_firstTitle : titleOf(i);
            xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, w, netName, utf8, 8, uint32_t(title.size()),
                                title.constData());
            xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                                uint32_t(title.size()), title.constData());
            static const char cls[] = "crowd-window\0CrowdWindow";
            xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof cls, cls);
            xcb_map_window(m_conn, w);
            m_windows.push_back(w);
        }
        xcb_flush(m_conn);
        return waitUntil([&](const std::vector<uint32_t> &listed) {
            return std::all_of(m_windows.begin(), m_windows.end(), [&](uint32_t w) {
                return std::find(listed.begin(), listed.end(), w) != listed.end();
            });
        }, timeoutMs) && settle(timeoutMs);
    }

    // Destroys every window and waits until the window manager has let go of
    // them: the server hands a closed client's ids to the next one.
    void clear()
    {
        if (!m_conn.ok() || m_windows.empty()) return;
        for (uint32_t w : m_windows) xcb_destroy_window(m_conn, w);
        xcb_flush(m_conn);
        waitUntil([&](const std::vector<uint32_t> &listed) {
            return std::none_of(listed.begin(), listed.end(), [&](uint32_t w) {
                return std::find(m_windows.begin(), m_windows.end(), w) != m_windows.end();
            });
        }, statewait::untilItHolds());
        m_windows.clear();
    }

private:
    // Listing the last window is not the end of the window manager's work:
    // painting hundreds of frames and moving the focus through them follow.
    // One more window, mapped now, is managed only after all that, as the
    // window manager handles events in order; then it goes again.
    bool settle(int timeoutMs)
    {
        const xcb_window_t w = xcb_generate_id(m_conn);
        xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, w, m_conn.root(), 0, 0, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(m_conn, w);
        xcb_flush(m_conn);
        const auto has = [w](const std::vector<uint32_t> &listed) {
            return std::find(listed.begin(), listed.end(), w) != listed.end();
        };
        const bool managed = waitUntil(has, timeoutMs);
        xcb_destroy_window(m_conn, w);
        xcb_flush(m_conn);
        return waitUntil([&](const std::vector<uint32_t> &listed) { return !has(listed); }, timeoutMs) && managed;
    }

    template <typename Done>
    bool waitUntil(const Done &done, int timeoutMs)
    {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            if (done(x11::cardinals(m_conn, m_conn.root(), m_conn.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW))) return true;
            if (waited.elapsed() > timeoutMs) return false;
            QThread::msleep(20);  // between two looks at the window manager's list
        }
    }

    XConnection m_conn;
    QByteArray m_firstTitle;
    std::vector<uint32_t> m_windows;
};
