/*
 * Sets up, shows and repaints click-through overlay windows in one of two ways, chosen by whether
 * a compositing manager runs. The caller asks for the blend once and passes the same value to
 * every later step, because preparing, reshaping and painting each branch on it. A window is
 * prepared first, then shown, then reshaped as its content changes.
 */
#include "recording/RecordingOverlayWindow.h"

#include "capture/OverlaySupport.h"
#include "platform/Compositing.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QRegion>
#include <QWidget>

namespace recordingoverlay {

Blend currentBlend() { return compositing::managerRunning() ? Blend::translucent : Blend::shaped; }

void prepareWindow(QWidget *widget, const QRect &geometry, Blend blend)
{
    // Override-redirect keeps the window above managed ones and out of the
    // window manager's desktops; input transparency sends clicks below.
    widget->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::WindowTransparentForInput |
                           Qt::WindowDoesNotAcceptFocus);
    widget->setAttribute(Qt::WA_ShowWithoutActivating);
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (blend == Blend::translucent) {
        widget->setAttribute(Qt::WA_TranslucentBackground);
    } else {
        widget->setAttribute(Qt::WA_NoSystemBackground);
        widget->setAutoFillBackground(false);
    }
    widget->setFocusPolicy(Qt::NoFocus);
    widget->setGeometry(geometry);
}

void showWindow(QWidget *widget)
{
    overlay::showOnAllDesktops(widget);
    widget->show();
    widget->raise();
}

void prepareIdleWindow(QWidget *widget, const QRect &geometry, Blend blend)
{
    prepareWindow(widget, geometry, blend);
    if (blend == Blend::translucent) showWindow(widget);
}

void reshapeAndShow(QWidget *widget, Blend blend, const QRegion &shape)
{
    if (blend == Blend::shaped) {
        // Hiding is needed here because Qt takes an empty mask as no mask, which would show the
        // full rectangle over the screen.
        if (shape.isEmpty()) {
            widget->hide();
            return;
        }
        widget->setMask(shape);
    }
    // An overlay already on screen is only repainted, not raised again.
    if (!widget->isVisible()) showWindow(widget);
    widget->update();
}

void beginPaint(QPainter &painter, const QWidget *widget, Blend blend)
{
    painter.setRenderHint(QPainter::Antialiasing);
    if (blend != Blend::translucent) return;
    // Source mode replaces the pixels, alpha included. Under SourceOver a transparent fill would
    // change nothing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(widget->rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

std::optional<DisplayInfo> findOverlayScreen(DisplayProvider &displays, std::optional<uint32_t> displayID)
{
    // An id that is no longer known falls through to the primary display.
    if (displayID)
        if (auto d = displays.display(*displayID)) return d;
    if (auto p = displays.primary()) return p;
    return std::nullopt;
}

double nowSeconds()
{
    // Starts at the first call, so only differences between two readings mean anything.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return double(clock.nsecsElapsed()) / 1e9;
}

}  // namespace recordingoverlay
