#pragma once

#include "common/StateWait.h"
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRectF>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// A separate process with top-level windows (tests/windows/client).
class TestClient {
public:
    // `args` as the client takes them; waits (long: the machine may be busy)
    // until its windows are managed (listed in _NET_CLIENT_LIST with the
    // window manager's WM_STATE or frame extents on them) and those on the
    // desktop shown, not iconic, are mapped.
    explicit TestClient(const QStringList &args);
    ~TestClient();
    bool ok() const { return m_ok; }
    // Where ok() is false, what was seen instead.
    QString why() const { return m_why; }
    int64_t pid() const { return m_pid; }
    const std::vector<uint32_t> &windows() const { return m_windows; }
    uint32_t window(size_t i = 0) const { return m_windows.at(i); }
    // Ends the process (SIGKILL) and waits until its windows are gone.
    void kill();
    // Lines the client printed since it became ready ("closed <id>").
    QStringList output();

private:
    void waitForgotten();

    std::unique_ptr<QProcess> m_process;
    QStringList m_output;
    std::vector<uint32_t> m_windows;
    int64_t m_pid = 0;
    bool m_ok = false;
    QString m_why;
};

namespace desk {
// Pumps the event loop until `done` holds (or `ms` pass, for a negative wait).
bool waitUntil(const std::function<bool()> &done, int ms = statewait::untilItHolds());
// The window's visible frame read straight from the server, root pixels: the
// client's geometry with the decorations the window manager declares around
// it, less the shadows the client draws inside itself. (The decoration window
// is no measure: some window managers make it larger than what is seen.)
QRect frameOnScreen(uint32_t window);
// The client window alone, root pixels.
QRect clientOnScreen(uint32_t window);
// The window's top-level ancestor (the window manager's decoration window, or
// the client itself), root pixels: larger than the visible frame where the
// window manager keeps invisible borders or the client draws shadows.
QRect decorationOnScreen(uint32_t window);
// The test desktop's window manager (VELLUMARK_WM): "openbox" or "metacity".
QString windowManager();
// Where a user grabs the window's bottom-right corner to resize it: on the
// frame's border, or just outside the visible frame where the window manager
// keeps an invisible border for that.
QPoint resizeGrip(uint32_t window);
// Whether the test desktop's window manager keeps a window that a program
// moves fully on screen and on one monitor (metacity does; openbox lets it
// go where it is asked).
bool keepsMovedWindowsOnScreen();
// Whether it moves windows out of space a dock comes to reserve (metacity
// does; openbox leaves them).
bool keepsWindowsOutOfReservedSpace();
// A frame in the global point space as root pixels on the test desktop
// (primary monitor 1080 pixels high, one pixel per point).
QRect toPixels(const QRectF &points);
// Asks the window manager once to make the window active, and waits until
// it is, with the keyboard focus in it.
bool activate(uint32_t window);
bool isManaged(uint32_t window);
// In the window manager's list of the windows it manages (_NET_CLIENT_LIST).
bool isListed(uint32_t window);
// Mapped, with every ancestor mapped (the window manager's frame included).
bool isViewable(uint32_t window);
// On the desktop shown now, or on all of them (_NET_WM_DESKTOP).
bool onCurrentDesktop(uint32_t window);
bool exists(uint32_t window);
// WM_STATE of the client window (1 normal, 3 iconic, 0 unknown).
uint32_t wmState(uint32_t window);
// One window's frame "near" another: every edge within one pixel.
bool near(const QRect &a, const QRect &b);
}  // namespace desk
