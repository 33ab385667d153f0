#pragma once

#include "common/StateWait.h"
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

class XConnection;

// A window of its own X client, for tests. Its picture is the window's
// background pixmap, so the server repaints it after any exposure without
// the test having to run an event loop.
class X11TestWindow {
public:
    struct Options {
        QRect geometry;                       // root pixels (for managed windows: the requested client area)
        std::function<QRgb(int, int)> paint;  // colour of each pixel, window-local
        QString title = QStringLiteral("Vellumark Test Window");
        QString instance = QStringLiteral("vellumark-test");
        QString windowClass = QStringLiteral("VellumarkTest");
        bool overrideRedirect = false;        // outside the window manager's control
    };

    explicit X11TestWindow(const Options &options);
    ~X11TestWindow();

    uint32_t id() const { return m_window; }
    bool ok() const { return m_window != 0; }
    // Waits until the window is viewable and, when managed, listed and
    // framed by the window manager; false when that hasn't happened within
    // the time given.
    bool waitShown(int timeoutMs = statewait::untilItHolds());
    void destroy();
    XConnection &connection() { return *m_conn; }

    // A pattern that differs at every pixel of a test-sized area.
    static QRgb pattern(int x, int y) { return qRgb((x * 7) & 255, (y * 13) & 255, (x ^ y) & 255); }

private:
    std::unique_ptr<XConnection> m_conn;
    uint32_t m_window = 0;
    uint32_t m_pixmap = 0;
    bool m_managed = true;
};
