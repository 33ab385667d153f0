#pragma once
#include "platform/Displays.h"

#include <QRect>
#include <cstdint>
#include <optional>

class QPainter;
class QRegion;
class QWidget;

// What the recording aids (countdown, click rings, keystroke chips) share:
// a frameless window above everything, on every desktop, that lets every
// click through. With a compositing manager it is translucent; without one
// it is shaped to what it draws, so it never covers the recorded screen.
namespace recordingoverlay {

enum class Blend { translucent, shaped };

// The desktop's answer, asked each time an overlay is shown.
Blend currentBlend();

// Makes `widget` such a window covering `geometry` (Qt's logical pixels).
void prepareWindow(QWidget *widget, const QRect &geometry, Blend blend);
// Shows it without taking the focus from anyone.
void showWindow(QWidget *widget);
// prepareWindow() for a window that starts with nothing to draw: a
// translucent one is mapped at once and stays mapped, a shaped one is mapped
// by reshapeAndShow() with its first content.
void prepareIdleWindow(QWidget *widget, const QRect &geometry, Blend blend);
// After its content changed: a shaped window takes `shape` as its mask (and
// hides when there is nothing to draw); either kind is shown if hidden and
// repainted.
void reshapeAndShow(QWidget *widget, Blend blend, const QRegion &shape);

// Starts a paint of such a window: antialiased, and a translucent one wiped
// clear first so last frame's drawing doesn't linger.
void beginPaint(QPainter &painter, const QWidget *widget, Blend blend);

// The screen an overlay goes on: the display with this id, else the primary
// one, else none.
std::optional<DisplayInfo> findOverlayScreen(DisplayProvider &displays, std::optional<uint32_t> displayID);

// Seconds on the monotonic clock the overlays' lifetimes are measured on.
double nowSeconds();

}  // namespace recordingoverlay
