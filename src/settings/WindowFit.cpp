#include "settings/WindowFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace windowfit {

namespace {

// The window manager's frame around a shown window, read from the window
// system each time: the widget's own copy of it (frameGeometry) follows only
// the window's moves, and stays empty when the window manager framed the
// window where the program had put it. The allowance before it is known.
QMargins frameOf(const QWidget *window)
{
    if (window && window->isVisible() && window->windowHandle()) {
        const QMargins frame = window->windowHandle()->frameMargins();
        if (!frame.isNull()) return frame;
    }
    const int side = kFrameAllowance.width() / 2;
    return QMargins(side, kFrameAllowance.height() - side, side, side);
}

QSize sizeOf(const QMargins &m) { return QSize(m.left() + m.right(), m.top() + m.bottom()); }

}  // namespace

QRect availableArea(const QWidget *window)
{
    // A sheet belongs on its main window's monitor, wherever it was put first.
    const QWidget *owner = window && window->parentWidget() ? window->parentWidget()->window() : window;
    QScreen *screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QSize boundedSize(const QWidget *window, QSize preferred)
{
    const QRect area = availableArea(window);
    if (!area.isValid()) return preferred;
    const QSize room = (area.size() - sizeOf(frameOf(window))).expandedTo(QSize(1, 1));
    return preferred.boundedTo(room);
}

void placeOnPrimaryScreen(QWidget *window, QSize preferred)
{
    if (!window) return;
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        window->resize(preferred);
        return;
    }
    window->setScreen(screen);
    const QRect area = screen->availableGeometry();
    const QSize size = preferred.boundedTo((area.size() - kFrameAllowance).expandedTo(QSize(1, 1)));
    window->resize(size);
    // A top-level window's position is that of its frame.
    QRect outer(QPoint(0, 0), size + kFrameAllowance);
    outer.moveCenter(area.center());
    window->move(outer.topLeft());
}

void keepOnScreen(QWidget *window)
{
    if (!window || !window->isVisible() || window->isMaximized() || window->isFullScreen()) return;
    const QRect area = availableArea(window);
    if (!area.isValid()) return;
    // A window of one fixed size is given a smaller fixed size once its real
    // frame turns out larger than the allowance it was sized with.
    const bool fixed = window->minimumSize() == window->maximumSize();
    const QSize bounded = boundedSize(window, window->size());
    const QSize size = fixed ? bounded : bounded.expandedTo(window->minimumSize());
    if (fixed && size != window->size()) window->setFixedSize(size);
    // The frame's top-left, moved so that the whole frame lies in the area;
    // the window's own area is placed inside it, which leaves the window
    // manager nothing to interpret.
    const QMargins frame = frameOf(window);
    const QRect outer = QRect(window->geometry().topLeft(), size).marginsAdded(frame);
    QPoint at = outer.topLeft();
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
    const QRect client(at + QPoint(frame.left(), frame.top()), size);
    if (client != window->geometry()) window->setGeometry(client);
}

void keepOnScreenOnceShown(QWidget *window)
{
    QTimer::singleShot(0, window, [window] { keepOnScreen(window); });
    QTimer::singleShot(300, window, [window] { keepOnScreen(window); });
}

}  // namespace windowfit
