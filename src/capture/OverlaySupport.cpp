/*
 * Gives the overlays still pictures of the monitors, logical coordinates, keyboard grabs and
 * windows that show on every desktop. frozenScreens grabs the area round all monitors once and
 * hands out views into that one picture, which the last view frees. grabKeyboardWhileShown takes
 * two grabs, Qt's and the window's own, and releaseKeyboard undoes both.
 */
#include "capture/OverlaySupport.h"

#include "capture/StillCaptureService.h"
#include "platform/Platform.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <memory>

namespace overlay {

std::map<uint32_t, QImage> frozenScreens(const std::vector<DisplayInfo> &displays)
{
    std::map<uint32_t, QImage> out;
    QRect all;
    for (const auto &d : displays) all = all.united(d.pixelFrame);
    if (all.isEmpty()) return out;
    // The still captures' grabber: one connection and one segment, released when idle.
    auto root = sharedScreenGrabber().grabRoot(all);
    if (!root) return out;
    // Each monitor's picture shares the root grab's memory instead of copying it.
    auto *shared = new QImage(std::move(*root));
    // Counted before any view exists: a view that goes early lowers the count, and reaching zero
    // too soon would free the pixels under the others. Both loops must skip the same monitors.
    int users = 0;
    for (const auto &d : displays) {
        const QRect r = d.pixelFrame.translated(-all.topLeft()).intersected(shared->rect());
        if (r.isEmpty()) continue;
        ++users;
    }
    auto *counter = new std::pair<QImage *, int>(shared, users);
    auto releaseOne = [](void *info) {
        auto *c = static_cast<std::pair<QImage *, int> *>(info);
        if (--c->second == 0) {
            delete c->first;
            delete c;
        }
    };
    for (const auto &d : displays) {
        const QRect r = d.pixelFrame.translated(-all.topLeft()).intersected(shared->rect());
        if (r.isEmpty()) continue;
        const uchar *bits = shared->constScanLine(r.y()) + static_cast<size_t>(r.x()) * 4;
        out[d.id] = QImage(bits, r.width(), r.height(), shared->bytesPerLine(), shared->format(), releaseOne, counter);
    }
    // With no view made, releaseOne is not called, so both are freed here.
    if (users == 0) {
        delete shared;
        delete counter;
    }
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
        const bool granted = widget->isVisible() && w && platform::overlayWindows().isViewable(static_cast<uint32_t>(w->winId())) &&
                             w->setKeyboardGrabEnabled(true);
        // Gives up after about three seconds (201 ticks of 15 ms). A tick that finds the widget
        // hidden also ends the retries, so it has to be shown before the event loop runs on.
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
    // winId() creates the native window if there is none yet, so this works before show().
    platform::overlayWindows().setOnAllDesktops(static_cast<uint32_t>(widget->winId()));
}

void showOverlayWindow(QWidget *view)
{
    showOnAllDesktops(view);
    view->show();
    view->raise();
    view->setFocus();
}

}  // namespace overlay
