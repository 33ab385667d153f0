#pragma once
// An xterm with its own title, once the window manager has taken it in: a
// terminal asks for whole character cells (WM_NORMAL_HINTS), the case where
// window managers round the sizes they are given.
#include "app_desktop/RealProcessDriver.h"
#include "platform/x11/X11FrameExtents.h"
#include "platform/x11/X11SizeHints.h"

#include <QPoint>
#include <QProcess>
#include <QString>

#include <string>

class XTermWindow {
public:
    explicit XTermWindow(const QString &title, QPoint at = QPoint(120, 140))
    {
        // Held open: the tests' user namespace refuses the group change
        // xterm makes for its shell as root, which ends the shell at once.
        m_process.start(QStringLiteral("xterm"), {QStringLiteral("-hold"), QStringLiteral("-T"), title,
                                                  QStringLiteral("-geometry"),
                                                  QStringLiteral("60x16+%1+%2").arg(at.x()).arg(at.y())});
        if (!m_process.waitForStarted()) return;
        // An xterm that ends is never managed: no use waiting for it.
        realprocess::waitFor([&] {
            for (const WindowInfo &w : X11WindowList().windows())
                if (w.title == title && w.viewable && !w.ownWindow) m_window = w.id;
            return (m_window != 0 && frame().has_value()) || m_process.state() == QProcess::NotRunning;
        });
        if (m_process.state() == QProcess::NotRunning) m_window = 0;
    }
    ~XTermWindow()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    uint32_t window() const { return m_window; }
    // Why no window came, for a failure's message.
    std::string why()
    {
        if (m_window) return {};
        if (m_process.state() == QProcess::NotRunning)
            return "xterm ended (exit " + std::to_string(m_process.exitCode()) + "): " +
                   m_process.readAllStandardError().trimmed().toStdString();
        const auto check = x11::cardinals(m_conn, m_conn.root(), m_conn.atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
        const QString manager =
            check.empty() ? QString() : x11::utf8Property(m_conn, check[0], m_conn.atom("_NET_WM_NAME"));
        return "xterm runs; window manager: " + (manager.isEmpty() ? std::string("none announced") : manager.toStdString());
    }
    std::optional<X11Frame> frame() { return m_window ? X11FrameExtents::read(m_conn, m_window) : std::nullopt; }
    X11SizeHints cells() { return X11SizeHints::read(m_conn, m_window); }

private:
    QProcess m_process;
    XConnection m_conn;
    uint32_t m_window = 0;
};
