#include "capture/OverlaySupport.h"

#include "platform/x11/X11OverlaySupport.h"
#include "platform/x11/X11ScreenGrabber.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <memory>

namespace overlay {

std::map<uint32_t, QImage> frozenScreens(const std::vector<DisplayInfo> &displays)
{
    std::map<uint32_t, QImage> out;
    QRect all;
    for (const auto &d : displays) all = all.united(d.pixelFrame);
    if (all.isEmpty()) return out;
    static X11ScreenGrabber *grabber = new X11ScreenGrabber;  // GUI thread only; kept for its shm segment
    auto root = grabber->grabRoot(all);
    if (!root) return out;
    for (const auto &d : displays) out[d.id] = root->copy(d.pixelFrame.translated(-all.topLeft()));
    return out;
}

double devicePixelRatio()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->devicePixelRatio() : 1.0;
}

QRect logicalGeometry(const DisplayInfo &d)
{
    const double r = devicePixelRatio();
    const QRect p = d.pixelFrame;
    return QRect(qRound(p.x() / r), qRound(p.y() / r), qRound(p.width() / r), qRound(p.height() / r));
}

void grabKeyboardWhileShown(QWidget *widget)
{
    if (!widget) return;
    widget->grabKeyboard();
    auto tries = std::make_shared<int>(0);
    auto *timer = new QTimer(widget);
    timer->setInterval(15);
    QObject::connect(timer, &QTimer::timeout, widget, [widget, timer, tries] {
        QWindow *w = widget->windowHandle();
        const bool granted = widget->isVisible() && w && x11overlay::isViewable(static_cast<uint32_t>(w->winId())) &&
                             w->setKeyboardGrabEnabled(true);
        if (granted || ++*tries > 200 || !widget->isVisible()) timer->deleteLater();
    });
    timer->start();
}

void releaseKeyboard(QWidget *widget)
{
    if (!widget) return;
    widget->releaseKeyboard();
    if (QWindow *w = widget->windowHandle()) w->setKeyboardGrabEnabled(false);
}

void showOnAllDesktops(QWidget *widget)
{
    if (!widget) return;
    x11overlay::setOnAllDesktops(static_cast<uint32_t>(widget->winId()));
}

}  // namespace overlay
