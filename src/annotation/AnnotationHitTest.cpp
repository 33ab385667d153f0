// Hit testing of elements and regions. Rectangles are standardised, grown
// by the tolerance and tested half-open: minimum edges inside, maximum edges
// outside.
#include "annotation/AnnotationElement.h"
#include "capture/RectHelpers.h"

#include <cmath>

namespace {
// Two more than half of the drawn kCounterDiameter, 14, so a click just off the disc's edge still
// hits at zero tolerance.
constexpr double kCounterRadius = 16;
// Added to the caller's tolerance for freehand regions: with a tolerance of 4, a point hits up to
// 14 pixels from the path.
constexpr double kFreehandRegionSlack = 10;

// Standardising has to come before growing: adding 2 * t to a width of -10 with t = 2 would give
// -6, a smaller extent instead of a larger one.
QRectF grown(const CGRectCodable &rect, double t)
{
    const QRectF r = standardized(rect.toRectF());
    return QRectF(r.x() - t, r.y() - t, r.width() + 2 * t, r.height() + 2 * t);
}

bool halfOpenContains(const QRectF &r, const QPointF &p)
{
    // QRectF::contains would also accept the right and bottom edges. Here a box from 0 to 10
    // accepts 0 and rejects 10.
    return p.x() >= r.left() && p.x() < r.x() + r.width() && p.y() >= r.top() && p.y() < r.y() + r.height();
}

double distance(const QPointF &a, const QPointF &b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// No points means no hit. One point forms no segment, so the loop would miss it and it is measured
// directly.
bool polylineWithin(const QList<AnnotationPoint> &points, const QPointF &p, double limit)
{
    if (points.size() == 1) return distance(p, points.first().toPointF()) <= limit;
    for (qsizetype i = 0; i + 1 < points.size(); ++i)
        if (distanceToSegment(p, points[i].toPointF(), points[i + 1].toPointF()) <= limit) return true;
    return false;
}

// Joins one lambda per kind into a single visitor. std::visit does not compile if a kind has no
// matching lambda, so a new kind must be handled here.
template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
}  // namespace

double distanceToSegment(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF d = b - a;
    // A segment of zero length would divide by zero below.
    if (d.x() == 0 && d.y() == 0) return distance(p, a);
    const QPointF ap = p - a;
    // t is where p projects onto the line, 0 at a and 1 at b, and clamping keeps it on the
    // segment. With a = (0,0), b = (10,0) and p = (13,4), t is 1.3, clamped to 1, so the distance
    // is measured from b and is 5.
    const double t = std::clamp((ap.x() * d.x() + ap.y() * d.y()) / (d.x() * d.x() + d.y() * d.y()), 0.0, 1.0);
    return distance(p, a + t * d);
}

bool AnnotationRegion::contains(const QPointF &p, double tol) const
{
    switch (shape) {
    case Shape::rectangle: return halfOpenContains(grown(rect, tol), p);
    case Shape::ellipse: {
        const QRectF r = grown(rect, tol);
        // Guards the divisions below; written as a negation so that a NaN size is rejected too.
        if (!(r.width() > 0) || !(r.height() > 0)) return false;
        const QPointF c = r.center();
        // Scales the offset by the half axes, so the ellipse becomes a unit circle. For a 20 by 10
        // box, a point 6 right of the centre gives u = 0.6, v = 0 and hits. Unlike the rectangle,
        // the rim itself counts.
        const double u = (p.x() - c.x()) / (r.width() / 2);
        const double v = (p.y() - c.y()) / (r.height() / 2);
        return u * u + v * v <= 1;
    }
    case Shape::freehand:
        if (points.isEmpty()) return false;
        return polylineWithin(points, p, tol + kFreehandRegionSlack);
    }
    return false;
}

bool AnnotationElement::contains(const QPointF &p, double tol) const
{
    // Strokes are hit within the tolerance plus the full stroke width: a width of 4 and a
    // tolerance of 3 reach 7 pixels from the centre line.
    const double w = rawValue(strokeWidth);
    return std::visit(
        Overloaded{
            [&](const Arrow &k) { return distanceToSegment(p, k.start.toPointF(), k.end.toPointF()) <= tol + w; },
            [&](const Line &k) { return distanceToSegment(p, k.start.toPointF(), k.end.toPointF()) <= tol + w; },
            [&](const Rectangle &k) { return halfOpenContains(grown(k.rect, tol), p); },
            [&](const Ellipse &k) { return halfOpenContains(grown(k.rect, tol), p); },
            [&](const Pencil &k) {
                if (k.points.isEmpty()) return false;
                // A single dot is hit by the tolerance alone.
                if (k.points.size() == 1) return distance(p, k.points.first().toPointF()) <= tol;
                return polylineWithin(k.points, p, tol + w);
            },
            [&](const Text &k) {
                const QSizeF size = k.style.measure(k.value);
                const QRectF box(k.origin.x - tol, k.origin.y - tol, size.width() + 2 * tol, size.height() + 2 * tol);
                const QPointF c(k.origin.x + size.width() / 2, k.origin.y + size.height() / 2);
                const double theta = k.style.rotationDegrees * M_PI / 180;
                const double dx = p.x() - c.x(), dy = p.y() - c.y();
                // Turns the point back by the text's angle about the box's centre, so the unturned
                // box can be tested. At 90 degrees a point 5 below the centre becomes one 5 to its
                // right.
                const QPointF back(c.x() + std::cos(theta) * dx + std::sin(theta) * dy,
                                   c.y() - std::sin(theta) * dx + std::cos(theta) * dy);
                return halfOpenContains(box, back);
            },
            [&](const Highlighter &k) { return k.region.contains(p, tol); },
            [&](const Counter &k) { return distance(p, k.center.toPointF()) <= tol + kCounterRadius; },
            [&](const Spotlight &k) { return k.region.contains(p, tol); },
            [&](const Blur &k) { return k.region.contains(p, tol); },
            [&](const Pixelate &k) { return k.region.contains(p, tol); },
        },
        kind);
}
