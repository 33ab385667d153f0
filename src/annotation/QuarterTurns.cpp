/*
 * Turns an image by whole quarter turns and moves its annotations with it. The image path copies
 * pixels one by one, and several turns are that single turn repeated. The element path visits the
 * shape inside each annotation and sends its points and rectangles through rotatePointQuarterTurn,
 * so the point formula there decides where shapes land. W and H are the size before the turn, so a
 * caller that turns elements twice must swap them in between.
 */
#include "annotation/QuarterTurns.h"

#include <algorithm>
#include <cmath>

std::optional<QImage> rotateImageQuarterTurn(const QImage &image, bool clockwise)
{
    if (image.isNull()) return std::nullopt;
    // One fixed 32-bit format lets the loop below read and write whole QRgb values, whatever depth
    // the input has.
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (source.isNull()) return std::nullopt;
    const int w = source.width(), h = source.height();
    // Width and height change places. The new image starts with undefined pixels, which is fine
    // because the mapping is one-to-one and the loop fills all of them.
    QImage out(h, w, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return std::nullopt;
    // Pixel (x, y) lands on (h − 1 − y, x) clockwise and on (y, w − 1 − x)
    // counter-clockwise: the pixel-centre form of the point mapping.
    for (int y = 0; y < h; ++y) {
        // In a 3 by 2 image, pixel (2, 0) goes clockwise to column 2 - 1 - 0 = 1 of row 2, the
        // bottom right of the 2 by 3 result.
        const auto *row = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (clockwise) reinterpret_cast<QRgb *>(out.scanLine(x))[h - 1 - y] = row[x];
            else reinterpret_cast<QRgb *>(out.scanLine(w - 1 - x))[y] = row[x];
        }
    }
    return out;
}

std::optional<QImage> rotateImageQuarterTurns(const QImage &image, int turns)
{
    // The remainder of a negative number is negative in C++, so 4 is added before the second one:
    // -1 gives 3, which equals one turn counter-clockwise, and 5 gives 1.
    const int n = ((turns % 4) + 4) % 4;
    // With n at 0 the input comes back in its own format, and a null image comes back as a null
    // image rather than as none.
    QImage current = image;
    for (int i = 0; i < n; ++i) {
        std::optional<QImage> next = rotateImageQuarterTurn(current, true);
        if (!next) return std::nullopt;
        current = *next;
    }
    return current;
}

QPointF rotatePointQuarterTurn(const QPointF &p, bool clockwise, double W, double H)
{
    // There is no "- 1" as in the pixel loop, because these are continuous coordinates where H is
    // the bottom edge. In a 100 by 50 image, (10, 20) goes to (30, 10) clockwise and to (20, 90)
    // counter-clockwise.
    return clockwise ? QPointF(H - p.y(), p.x()) : QPointF(p.y(), W - p.x());
}

QRectF rotateRectQuarterTurn(const QRectF &rect, bool clockwise, double W, double H)
{
    const QPointF corners[] = {rect.topLeft(), QPointF(rect.x() + rect.width(), rect.y()),
                               QPointF(rect.x() + rect.width(), rect.y() + rect.height()),
                               QPointF(rect.x(), rect.y() + rect.height())};
    // After a turn another corner is the top left, so the box is rebuilt from the extremes of all
    // four. Clockwise in a 100 by 50 image, the 30 by 5 box at (10, 20) becomes a 5 by 30 box at
    // (25, 10). A rectangle with negative width or height comes out with positive ones.
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const QPointF &c : corners) {
        const QPointF t = rotatePointQuarterTurn(c, clockwise, W, H);
        minX = std::min(minX, t.x());
        minY = std::min(minY, t.y());
        maxX = std::max(maxX, t.x());
        maxY = std::max(maxY, t.y());
    }
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

namespace {
// Joins several lambdas into one callable for std::visit, which must be able to handle each
// alternative of the variant.
template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};

// Holds the direction and the size before the turn, so the visitor's lambdas need to pass only the
// geometry.
struct Turner {
    bool clockwise;
    double W, H;

    AnnotationPoint point(const AnnotationPoint &p) const
    {
        return AnnotationPoint(rotatePointQuarterTurn(p.toPointF(), clockwise, W, H));
    }
    CGRectCodable rect(const CGRectCodable &r) const
    {
        return CGRectCodable(rotateRectQuarterTurn(r.toRectF(), clockwise, W, H));
    }
    QList<AnnotationPoint> points(const QList<AnnotationPoint> &ps) const
    {
        QList<AnnotationPoint> out;
        out.reserve(ps.size());
        for (const AnnotationPoint &p : ps) out.append(point(p));
        return out;
    }
    // The rectangle and the point list are both turned whatever the shape is, so the two stay in
    // step.
    AnnotationRegion region(const AnnotationRegion &r) const { return {r.shape, rect(r.rect), points(r.points)}; }
};
}  // namespace

QList<AnnotationElement> rotateElementsQuarterTurn(const QList<AnnotationElement> &elements, bool clockwise, double W,
                                                   double H)
{
    const Turner t{clockwise, W, H};
    using E = AnnotationElement;
    QList<AnnotationElement> out;
    out.reserve(elements.size());
    for (const AnnotationElement &element : elements) {
        // Starting from a copy keeps the fields outside `kind`. Inside `kind`, the lambdas must
        // pass on non-geometric values such as `filled` or `blockSize` themselves.
        AnnotationElement turned = element;
        turned.kind = std::visit(
            Overloaded{
                [&](const E::Arrow &k) -> E::Kind { return E::Arrow{t.point(k.start), t.point(k.end)}; },
                [&](const E::Line &k) -> E::Kind { return E::Line{t.point(k.start), t.point(k.end)}; },
                [&](const E::Rectangle &k) -> E::Kind { return E::Rectangle{t.rect(k.rect), k.filled}; },
                [&](const E::Ellipse &k) -> E::Kind { return E::Ellipse{t.rect(k.rect)}; },
                [&](const E::Pencil &k) -> E::Kind { return E::Pencil{t.points(k.points)}; },
                [&](const E::Text &k) -> E::Kind {
                    // The text turns about the centre of its box, so the centre
                    // is what must follow the image; the origin is set back
                    // from the turned centre by half the (unchanged) box.
                    const QSizeF size = k.style.measure(k.value);
                    const QPointF centre(k.origin.x + size.width() / 2, k.origin.y + size.height() / 2);
                    // For a 40 by 20 box at (10, 10) in a 100 by 50 image, the centre (30, 20)
                    // turns clockwise to (30, 30), which puts the origin at (10, 20).
                    const QPointF turnedCentre = rotatePointQuarterTurn(centre, clockwise, W, H);
                    E::Text text = k;
                    text.origin = AnnotationPoint(turnedCentre.x() - size.width() / 2,
                                                  turnedCentre.y() - size.height() / 2);
                    // Adding 360 first keeps the result from going negative: 0 turned
                    // counter-clockwise gives 270, and 270 turned clockwise gives 0.
                    text.style.rotationDegrees =
                        std::fmod(k.style.rotationDegrees + (clockwise ? 90.0 : -90.0) + 360.0, 360.0);
                    return text;
                },
                [&](const E::Highlighter &k) -> E::Kind { return E::Highlighter{t.region(k.region)}; },
                [&](const E::Counter &k) -> E::Kind { return E::Counter{t.point(k.center), k.index, k.style}; },
                [&](const E::Spotlight &k) -> E::Kind { return E::Spotlight{t.region(k.region)}; },
                [&](const E::Blur &k) -> E::Kind { return E::Blur{t.region(k.region), k.secure}; },
                [&](const E::Pixelate &k) -> E::Kind { return E::Pixelate{t.region(k.region), k.blockSize}; },
            },
            element.kind);
        out.append(turned);
    }
    return out;
}
