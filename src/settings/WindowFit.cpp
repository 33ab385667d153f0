#include "settings/WindowFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace windowfit {

namespace {

QSize frameOf(const QWidget *window)
{
    if (window && window->isVisible() && window->frameGeometry() != window->geometry())
        return window->frameGeometry().size() - window->geometry().size();
    return kFrameAllowance;
}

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
    const QSize room = (area.size() - frameOf(window)).expandedTo(QSize(1, 1));
    return preferred.boundedTo(room);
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
    if (size != window->size()) {
        if (fixed) window->setFixedSize(size);
        else window->resize(size);
    }
    // The frame's top-left, moved so that the whole frame lies in the area.
    const QSize frame = frameOf(window);
    const QRect outer(window->frameGeometry().topLeft(), size + frame);
    QPoint at = outer.topLeft();
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
    if (at != outer.topLeft()) window->move(at);
}

void keepOnScreenOnceShown(QWidget *window)
{
    QTimer::singleShot(0, window, [window] { keepOnScreen(window); });
    QTimer::singleShot(300, window, [window] { keepOnScreen(window); });
}

}  // namespace windowfit
