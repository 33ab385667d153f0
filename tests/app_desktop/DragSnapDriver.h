#pragma once
// What the drag-to-snap real-process tests need beyond the shared driver:
// the left button and the pointer through XTest (moved at a person's pace, by
// device motion or by warps as scripting tools move it), and the window of
// another X11 program (xmessage) to drag by its title bar.
#include "app_desktop/OneProgramSuite.h"
#include "app_desktop/RealProcessDriver.h"
#include "platform/x11/X11Clients.h"
#include "platform/x11/X11FrameExtents.h"

#include <QProcess>
#include <QRect>
#include <QString>
#include <QThread>

#include <xcb/shape.h>

#include <dlfcn.h>

namespace dragsnap {

class Pointer {
public:
    Pointer()
    {
        if (void *lib = dlopen("libxcb-xtest.so.0", RTLD_NOW))
            m_fake = reinterpret_cast<Fake>(dlsym(lib, "xcb_test_fake_input"));
    }
    bool ok() const { return m_conn.ok() && m_fake; }
    void moveTo(QPoint p, bool warp = false)
    {
        if (warp)
            xcb_warp_pointer(m_conn, XCB_NONE, m_conn.root(), 0, 0, 0, 0, int16_t(p.x()), int16_t(p.y()));
        else
            m_fake(m_conn, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_conn.root(), int16_t(p.x()), int16_t(p.y()), 0);
        sync();
    }
    void button(bool down)
    {
        m_fake(m_conn, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
    // Moves in steps at a person's pace.
    void glide(QPoint from, QPoint to, bool warp = false)
    {
        constexpr int steps = 14;
        for (int i = 1; i <= steps; ++i) {
            moveTo(from + (to - from) * i / steps, warp);
            QThread::msleep(25);  // paces the input; nothing is waited for here
        }
    }
    // Where the pointer is now, root pixels.
    QPoint position()
    {
        XReply<xcb_query_pointer_reply_t> p(xcb_query_pointer_reply(m_conn, xcb_query_pointer(m_conn, m_conn.root()), nullptr));
        return p ? QPoint(p->root_x, p->root_y) : QPoint(-1, -1);
    }

private:
    using Fake = xcb_void_cookie_t (*)(xcb_connection_t *, uint8_t, uint8_t, uint32_t, xcb_window_t, int16_t, int16_t,
                                       uint8_t);
    void sync() { XReply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr)); }

    XConnection m_conn;
    Fake m_fake = nullptr;
};

// An xmessage window, as any X11 program makes one.
class XMessage {
public:
    explicit XMessage(QRect geometry, const QString &text = QStringLiteral("A window of another program"))
    {
        m_process.start(QStringLiteral("xmessage"),
                        {QStringLiteral("-geometry"),
                         QStringLiteral("%1x%2+%3+%4").arg(geometry.width()).arg(geometry.height()).arg(geometry.x()).arg(geometry.y()),
                         text});
        if (!m_process.waitForStarted()) return;
        // Its owner as the X server knows it: xmessage sets no _NET_WM_PID.
        realprocess::waitFor([&] {
            for (const X11Client &c : X11Clients::list(m_conn))
                if (c.pid == m_process.processId()) m_window = c.window;
            return m_window != 0 && frame().has_value();
        });
    }
    ~XMessage()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    uint32_t window() const { return m_window; }
    qint64 pid() const { return m_process.processId(); }
    std::optional<X11Frame> frame() { return m_window ? X11FrameExtents::read(m_conn, m_window) : std::nullopt; }
    bool hasOwnPid()
    {
        return !x11::cardinals(m_conn, m_window, m_conn.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL).empty();
    }

private:
    QProcess m_process;
    XConnection m_conn;
    uint32_t m_window = 0;
};

// The snap preview as the server shows it: the program's window above all
// others that covers a whole monitor, and the outline its shape leaves where
// windows can't be translucent (no compositor).
struct PreviewOnScreen {
    QRect geometry;
    std::optional<QRect> shapeExtents;
};

// The process's viewable override-redirect windows covering the monitor,
// bottom to top.
inline std::vector<xcb_window_t> overlaysOver(XConnection &c, qint64 pid, QRect monitor)
{
    std::vector<xcb_window_t> out;
    for (const realprocess::OverlayWindow &w : realprocess::overlayWindowsOf(c, pid))
        if (w.geometry == monitor) out.push_back(w.id);
    return out;
}

inline std::optional<PreviewOnScreen> previewOf(XConnection &c, qint64 pid, QRect monitor)
{
    for (xcb_window_t w : overlaysOver(c, pid, monitor)) {
        PreviewOnScreen out{monitor, std::nullopt};
        XReply<xcb_shape_query_extents_reply_t> shape(
            xcb_shape_query_extents_reply(c, xcb_shape_query_extents(c, w), nullptr));
        if (shape && shape->bounding_shaped)
            out.shapeExtents = QRect(monitor.x() + shape->bounding_shape_extents_x, monitor.y() + shape->bounding_shape_extents_y,
                                     shape->bounding_shape_extents_width, shape->bounding_shape_extents_height);
        return out;
    }
    return std::nullopt;
}

// Whether the window is stacked above every window of the process, as the
// window manager lists them.
inline bool inFrontOf(XConnection &c, uint32_t window, qint64 pid)
{
    const auto stacking = x11::cardinals(c, c.root(), c.atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    const auto at = std::find(stacking.begin(), stacking.end(), window);
    if (at == stacking.end()) return false;
    return std::none_of(at + 1, stacking.end(), [&](uint32_t above) { return X11Clients::pidOf(c, above) == pid; });
}

// Brings the window to the front with the focus, as a person clicks it
// first, and waits until it is there.
inline bool toFront(const XMessage &window, qint64 programPid)
{
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                                  QString::number(window.window())});
    realprocess::Screen screen;
    XConnection conn;
    return realprocess::waitFor(
        [&] { return screen.hasFocus(window.window()) && inFrontOf(conn, window.window(), programPid); });
}

inline bool near(const QRect &a, const QRect &b, int slack)
{
    return std::abs(a.left() - b.left()) <= slack && std::abs(a.top() - b.top()) <= slack &&
           std::abs(a.right() - b.right()) <= slack && std::abs(a.bottom() - b.bottom()) <= slack;
}

inline QString show(const QRect &r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

// A drag-to-snap suite: one running program for its cases, and the pointer
// that drags.
template <class Suite>
class DragSuite : public realprocess::OneProgramSuite<Suite, realprocess::RealVellumark> {
protected:
    void SetUp() override
    {
        realprocess::OneProgramSuite<Suite, realprocess::RealVellumark>::SetUp();
        if (this->HasFatalFailure()) return;
        ASSERT_TRUE(pointer.ok()) << "needs the test desktop and libxcb-xtest";
    }

    Pointer pointer;
    XConnection conn;
};

}  // namespace dragsnap
