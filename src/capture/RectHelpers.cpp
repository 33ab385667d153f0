/*
 * Clamps rectangles to bounds, fits them to an aspect ratio and snaps them to a grid. These three
 * operations pass their input through standardized() first, so the later steps can take x and y as
 * the smallest edges and the sizes as not negative.
 */
#include "capture/RectHelpers.h"

#include <algorithm>
#include <cmath>

QRectF standardized(const QRectF &r)
{
    const double x = std::min(r.x(), r.x() + r.width());
    const double y = std::min(r.y(), r.y() + r.height());
    return QRectF(x, y, std::abs(r.width()), std::abs(r.height()));
}

// Each edge is clamped on its own, so a rectangle wholly outside the bounds loses its width or
// height at the nearest edge; it isn't moved inside.
QRectF clampRect(const QRectF &rect, const QRectF &bounds)
{
    const QRectF r = standardized(rect);
    const QRectF b = standardized(bounds);
    auto clampX = [&](double x) { return std::max(b.left(), std::min(b.x() + b.width(), x)); };
    auto clampY = [&](double y) { return std::max(b.top(), std::min(b.y() + b.height(), y)); };
    const double x0 = clampX(r.x()), x1 = clampX(r.x() + r.width());
    const double y0 = clampY(r.y()), y1 = clampY(r.y() + r.height());
    return QRectF(std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0));
}

QRectF fitRectToAspect(const QRectF &rect, double ratio)
{
    const QRectF r = standardized(rect);
    // Written as a negation so that NaN is turned away along with zero and negative ratios.
    if (!(ratio > 0)) return r;
    const double w = r.width(), h = r.height();
    const double heightForWidth = w / ratio;
    const double widthForHeight = h * ratio;
    // Changes the side that needs the smaller correction: 100 by 40 at ratio 2 needs 10 more
    // height or 20 less width, so it becomes 100 by 50.
    if (std::abs(heightForWidth - h) <= std::abs(widthForHeight - w)) return QRectF(r.x(), r.y(), w, heightForWidth);
    return QRectF(r.x(), r.y(), widthForHeight, h);
}

QRectF snapRectToPixelGrid(const QRectF &rect, double step)
{
    const QRectF r = standardized(rect);
    double x0 = r.x(), y0 = r.y(), x1 = r.x() + r.width(), y1 = r.y() + r.height();
    if (step > 0) {
        // std::round rounds halves away from zero, as the grid wants.
        auto snap = [step](double v) { return std::round(v / step) * step; };
        x0 = snap(x0), y0 = snap(y0), x1 = snap(x1), y1 = snap(y1);
    }
    return QRectF(x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0));
}
