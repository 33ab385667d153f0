/*
 * Computes the crop rectangle while the user draws, moves or resizes it, with or without a fixed
 * aspect. A press goes to hitTest, which picks a gesture and stores in it the geometry of that
 * moment; apply then turns each drag point into a rectangle. Because apply starts from that stored
 * geometry and not from its own last result, clamping at the image edge does not build up over a
 * drag. The ratio of the aspect, absent for free, selects between independent and coupled sides
 * throughout.
 */
#include "annotation/CropGeometry.h"

#include <algorithm>
#include <cmath>

namespace {
// Smallest side for an edge drag. A corner drag starts from it too, but a fixed aspect or the
// image edge can then shrink a side further: 8 × 8 at 16:9 becomes 8 × 4.5.
constexpr double kMinimumSide = 8;

double maxX(const QRectF &r) { return r.x() + r.width(); }
double maxY(const QRectF &r) { return r.y() + r.height(); }
double midX(const QRectF &r) { return r.x() + r.width() / 2; }
double midY(const QRectF &r) { return r.y() + r.height() / 2; }
}  // namespace

QString rawValue(CropAspect aspect)
{
    switch (aspect) {
    case CropAspect::free: return QStringLiteral("free");
    case CropAspect::square: return QStringLiteral("square");
    case CropAspect::fourThree: return QStringLiteral("fourThree");
    case CropAspect::sixteenNine: return QStringLiteral("sixteenNine");
    }
    return {};
}

std::optional<CropAspect> cropAspectFromRaw(const QString &raw)
{
    for (CropAspect a : kAllCropAspects)
        if (rawValue(a) == raw) return a;
    return std::nullopt;
}

std::optional<double> ratio(CropAspect aspect)
{
    switch (aspect) {
    case CropAspect::free: return std::nullopt;
    case CropAspect::square: return 1.0;
    case CropAspect::fourThree: return 4.0 / 3.0;
    case CropAspect::sixteenNine: return 16.0 / 9.0;
    }
    return std::nullopt;
}

QRectF fit(CropAspect aspect, const QRectF &rect)
{
    const std::optional<double> r = ratio(aspect);
    // The negated comparisons also catch NaN, so a rectangle without a usable size comes back
    // unchanged.
    if (!r || !(rect.width() > 0) || !(rect.height() > 0)) return rect;
    double w = rect.width();
    // Tries the full width first and falls back to the full height: 300 × 100 at 4:3 would need a
    // height of 225, so it becomes 133.3 × 100.
    double h = w / *r;
    if (h > rect.height()) {
        h = rect.height();
        w = h * *r;
    }
    return QRectF(midX(rect) - w / 2, midY(rect) - h / 2, w, h);
}

// Relies on the order of CropHandle, where corners have even values and edges odd ones; reordering
// the enumeration breaks this.
bool isCorner(CropHandle handle) { return static_cast<int>(handle) % 2 == 0; }

QMap<CropHandle, QPointF> CropHandles::positions(const QRectF &r, CropAspect aspect)
{
    QMap<CropHandle, QPointF> out{{CropHandle::topLeft, {r.x(), r.y()}},
                                  {CropHandle::topRight, {maxX(r), r.y()}},
                                  {CropHandle::bottomRight, {maxX(r), maxY(r)}},
                                  {CropHandle::bottomLeft, {r.x(), maxY(r)}}};
    if (aspect == CropAspect::free) {
        out.insert(CropHandle::top, {midX(r), r.y()});
        out.insert(CropHandle::right, {maxX(r), midY(r)});
        out.insert(CropHandle::bottom, {midX(r), maxY(r)});
        out.insert(CropHandle::left, {r.x(), midY(r)});
    }
    return out;
}

CropDragMode CropHandles::hitTest(const std::optional<QRectF> &rect, CropAspect aspect, const QPointF &p, double tol)
{
    // A crop without area has nothing to grab, so the press starts a new one.
    if (!rect || rect->width() == 0 || rect->height() == 0) return {CropDragMode::Create{p}};
    const QRectF r = *rect;

    const std::pair<CropHandle, QPointF> corners[] = {{CropHandle::topLeft, {r.x(), r.y()}},
                                                      {CropHandle::topRight, {maxX(r), r.y()}},
                                                      {CropHandle::bottomRight, {maxX(r), maxY(r)}},
                                                      {CropHandle::bottomLeft, {r.x(), maxY(r)}}};
    CropHandle nearest = CropHandle::topLeft;
    // In a small crop several corners can lie within the tolerance; the nearest wins, and a tie
    // keeps the earlier one in the array.
    double best = INFINITY;
    for (const auto &[handle, point] : corners) {
        const double d = std::hypot(p.x() - point.x(), p.y() - point.y());
        if (d < best) {
            best = d;
            nearest = handle;
        }
    }
    // Corners are tested before edges and interior, so they take precedence where the zones
    // overlap.
    if (best <= tol) return {CropDragMode::Resize{nearest, r}};

    if (aspect == CropAspect::free) {
        // Leaves out the corner zones: for x from 0 to 100 and a tolerance of 10, only points
        // between 10 and 90 count. A side no longer than twice the tolerance has no edge zone.
        const bool withinX = r.x() + tol < p.x() && p.x() < maxX(r) - tol;
        const bool withinY = r.y() + tol < p.y() && p.y() < maxY(r) - tol;
        if (withinX && std::abs(p.y() - r.y()) <= tol) return {CropDragMode::Resize{CropHandle::top, r}};
        if (withinX && std::abs(p.y() - maxY(r)) <= tol) return {CropDragMode::Resize{CropHandle::bottom, r}};
        if (withinY && std::abs(p.x() - r.x()) <= tol) return {CropDragMode::Resize{CropHandle::left, r}};
        if (withinY && std::abs(p.x() - maxX(r)) <= tol) return {CropDragMode::Resize{CropHandle::right, r}};
    }

    // Half-open, so a point exactly on the right or bottom border is outside.
    if (p.x() >= r.x() && p.x() < maxX(r) && p.y() >= r.y() && p.y() < maxY(r)) return {CropDragMode::Move{r, p}};
    return {CropDragMode::Create{p}};
}

QRectF CropDragMode::apply(CropAspect aspect, const QPointF &p, const QRectF &b) const
{
    const std::optional<double> r = ratio(aspect);

    if (const auto *create = std::get_if<Create>(&value)) {
        const QPointF a = create->anchor;
        const bool right = p.x() >= a.x();
        const bool down = p.y() >= a.y();
        // The distance from the anchor to the image edge on the side being dragged towards, which
        // limits the growth.
        const double roomX = right ? maxX(b) - a.x() : a.x() - b.x();
        const double roomY = down ? maxY(b) - a.y() : a.y() - b.y();
        const double dx = std::abs(p.x() - a.x());
        const double dy = std::abs(p.y() - a.y());
        double width, height;
        if (!r) {
            width = std::min(dx, roomX);
            height = std::min(dy, roomY);
        } else {
            // The side that is short for the ratio decides: a square drag of 200 × 100 gives 100 ×
            // 100. The test for 0 avoids the division and lets the width decide.
            if (dy != 0 && dx / dy > *r) {
                height = dy;
                width = dy * *r;
            } else {
                width = dx;
                height = dx / *r;
            }
            if (width > 0 && height > 0) {
                // One factor for both sides keeps the ratio: 200 × 200 with room for 150 across
                // and 400 down shrinks by 0.75 to 150 × 150.
                const double s = std::min({1.0, roomX / width, roomY / height});
                width *= s;
                height *= s;
            }
        }
        return QRectF(right ? a.x() : a.x() - width, down ? a.y() : a.y() - height, width, height);
    }

    if (const auto *move = std::get_if<Move>(&value)) {
        const QRectF &o = move->original;
        double x = o.x() + p.x() - move->grab.x();
        double y = o.y() + p.y() - move->grab.y();
        // Shifts the rectangle back inside without resizing it: with a right bound of 100 and a
        // width of 40, an x of 80 becomes 60.
        x = std::max(x, b.x());
        if (x + o.width() > maxX(b)) x = maxX(b) - o.width();
        y = std::max(y, b.y());
        if (y + o.height() > maxY(b)) y = maxY(b) - o.height();
        return QRectF(x, y, o.width(), o.height());
    }

    const auto &resize = std::get<Resize>(value);
    const QRectF &o = resize.original;
    switch (resize.handle) {
    case CropHandle::top: {
        // The bottom edge stays fixed. The minimum is applied after the image bound and so wins
        // over it: with the bottom at 100, a drag to 97 gives y = 92.
        const double y = std::min(std::max(p.y(), b.y()), maxY(o) - kMinimumSide);
        return QRectF(o.x(), y, o.width(), maxY(o) - y);
    }
    case CropHandle::bottom: {
        const double y = std::max(std::min(p.y(), maxY(b)), o.y() + kMinimumSide);
        return QRectF(o.x(), o.y(), o.width(), y - o.y());
    }
    case CropHandle::left: {
        const double x = std::min(std::max(p.x(), b.x()), maxX(o) - kMinimumSide);
        return QRectF(x, o.y(), maxX(o) - x, o.height());
    }
    case CropHandle::right: {
        const double x = std::max(std::min(p.x(), maxX(b)), o.x() + kMinimumSide);
        return QRectF(o.x(), o.y(), x - o.x(), o.height());
    }
    default: break;
    }

    // A corner: the opposite corner stays fixed.
    const bool growRight = resize.handle == CropHandle::topRight || resize.handle == CropHandle::bottomRight;
    const bool growDown = resize.handle == CropHandle::bottomRight || resize.handle == CropHandle::bottomLeft;
    const QPointF f(growRight ? o.x() : maxX(o), growDown ? o.y() : maxY(o));
    const double roomX = growRight ? maxX(b) - f.x() : f.x() - b.x();
    const double roomY = growDown ? maxY(b) - f.y() : f.y() - b.y();
    // Past the fixed corner the difference turns negative and the minimum takes over, so the
    // rectangle does not flip to the other side.
    double width = std::max(kMinimumSide, growRight ? p.x() - f.x() : f.x() - p.x());
    double height = std::max(kMinimumSide, growDown ? p.y() - f.y() : f.y() - p.y());
    if (!r) {
        width = std::min(width, roomX);
        height = std::min(height, roomY);
    } else {
        if (width / height > *r) width = height * *r;
        else height = width / *r;
        if (width > 0 && height > 0) {
            const double s = std::min({1.0, roomX / width, roomY / height});
            width *= s;
            height *= s;
        }
    }
    return QRectF(growRight ? f.x() : f.x() - width, growDown ? f.y() : f.y() - height, width, height);
}
