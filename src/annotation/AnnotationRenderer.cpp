/*
 * Paints annotations over a cropped image and returns the result as a new bitmap. render()
 * converts the source, works out the crop, fills the background, draws the visible pixels, then
 * calls draw() for each element with the painter shifted so that elements keep their uncropped
 * image coordinates. Blur and pixelate take their pixels from the visible image, not from the
 * canvas, so they do not pick up elements drawn earlier. One DrawState passes through all the
 * draw() calls and carries the line join from element to element, so the order of elements affects
 * the output beyond mere overlap.
 */
#include "annotation/AnnotationRenderer.h"

#include "annotation/ImageFilters.h"
#include "capture/RectHelpers.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>

#include <cmath>
#include <functional>

namespace AnnotationRenderer {
namespace {

template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};

// The smallest rectangle with whole-pixel edges that contains `r`.
QRectF integral(const QRectF &rect)
{
    const QRectF r = standardized(rect);
    const double x0 = std::floor(r.x()), y0 = std::floor(r.y());
    // Rounds the far edges rather than the size: x = 1.4 with width 2.2 ends at 3.6, so the result
    // runs from 1 to 4 and is 3 wide.
    const double x1 = std::ceil(r.x() + r.width()), y1 = std::ceil(r.y() + r.height());
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

// Expects finite values, since lround has no defined result for others; both callers check
// isFinite() beforehand. Rounding rather than truncating keeps a value such as 2.9999 from losing
// a pixel.
QRect toPixelRect(const QRectF &r)
{
    return QRect(int(std::lround(r.x())), int(std::lround(r.y())), int(std::lround(r.width())),
                 int(std::lround(r.height())));
}

bool isFinite(const QRectF &r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

QPen strokePen(const QColor &colour, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join)
{
    QPen pen(colour, width, Qt::SolidLine, cap, join);
    // Matters only for miter joins, where Qt's default limit is 2.
    pen.setMiterLimit(10);
    return pen;
}

// The path stays open: no line runs from the last point back to the first.
QPainterPath polyline(const QList<AnnotationPoint> &points)
{
    QPainterPath path;
    if (points.isEmpty()) return path;
    path.moveTo(points.first().toPointF());
    for (qsizetype i = 1; i < points.size(); ++i) path.lineTo(points[i].toPointF());
    return path;
}

// The round caps extend the line by half its width beyond both end points.
void strokeSegment(QPainter &painter, DrawState &state, const QColor &colour, double w, const AnnotationPoint &a,
                   const AnnotationPoint &b)
{
    painter.setPen(strokePen(colour, w, Qt::RoundCap, state.join));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(a.toPointF(), b.toPointF());
}

// Filters a copy of the visible pixels under the region and paints it back, clipped to the
// region's shape. Because the source is `visible`, elements already drawn beneath are covered by
// filtered image content rather than being filtered themselves. (cx, cy) is the crop's origin in
// image pixels.
void drawFilteredPatch(QPainter &painter, const AnnotationRegion &region, const QImage &visible, double cx, double cy,
                       const std::function<QImage(const QImage &)> &filter)
{
    // Moves from image to crop coordinates: with cx = 100, a region at x = 120 is cut from x = 20
    // of `visible`, and adding cx when drawing returns it to 120.
    const QRectF moved = region.rect.toRectF().translated(-cx, -cy);
    const QRectF patch = clampRect(integral(moved), QRectF(0, 0, visible.width(), visible.height()));
    // Patches under two pixels in either direction, such as those of regions lying outside the
    // crop, are skipped.
    if (!isFinite(patch) || patch.width() < 2 || patch.height() < 2) return;
    const QImage cut = visible.copy(toPixelRect(patch));
    if (cut.isNull()) return;
    const QImage filtered = filter(cut);
    if (filtered.isNull()) return;
    QPainterPath clip;
    addRegionPath(clip, region);
    clip.setFillRule(Qt::WindingFill);
    painter.save();
    painter.setClipPath(clip);
    // Drawn at its natural size, so the filter must return an image as large as its input for the
    // content to line up.
    painter.drawImage(patch.topLeft() + QPointF(cx, cy), filtered);
    painter.restore();
}

void fillRegion(QPainter &painter, DrawState &state, const AnnotationRegion &region, const QColor &colour)
{
    switch (region.shape) {
    case AnnotationRegion::Shape::rectangle:
        painter.fillRect(region.rect.toRectF(), colour);
        break;
    case AnnotationRegion::Shape::ellipse:
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(region.rect.toRectF());
        break;
    case AnnotationRegion::Shape::freehand:
        if (region.points.isEmpty()) return;
        // Remembered for later rectangles. An empty path returns above and leaves the join as it
        // was.
        state.join = Qt::RoundJoin;
        painter.setPen(strokePen(colour, kHighlighterMarkerWidth, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        // The whole path is stroked in one go, so the translucent colour does not build up where
        // the marker crosses itself. The width is fixed and ignores the element's stroke width.
        painter.drawPath(polyline(region.points));
        break;
    }
}

}  // namespace

void fillBackground(QPainter &painter, const BackgroundStyle &background, double width, double height)
{
    const QRectF all(0, 0, width, height);
    painter.save();
    // Replaces the pixels instead of blending. render() passes a canvas whose memory is
    // uninitialised, and a translucent background colour would otherwise mix with its contents.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    std::visit(Overloaded{
                   [&](const BackgroundStyle::None &) { painter.fillRect(all, Qt::white); },
                   [&](const BackgroundStyle::Solid &s) { painter.fillRect(all, rgba(s.color).toQColor()); },
                   [&](const BackgroundStyle::Gradient &g) {
                       // Runs diagonally from the top left corner to the bottom right.
                       QLinearGradient gradient(QPointF(0, 0), QPointF(width, height));
                       gradient.setColorAt(0, rgba(g.first).toQColor());
                       gradient.setColorAt(1, rgba(g.second).toQColor());
                       gradient.setSpread(QGradient::PadSpread);
                       painter.fillRect(all, gradient);
                   },
               },
               background.value);
    painter.restore();
}

// Appends the region's area to `path` and leaves the fill rule to the caller: the spotlight needs
// even-odd, the filtered patches use winding.
void addRegionPath(QPainterPath &path, const AnnotationRegion &region)
{
    switch (region.shape) {
    case AnnotationRegion::Shape::rectangle: path.addRect(region.rect.toRectF()); break;
    case AnnotationRegion::Shape::ellipse: path.addEllipse(region.rect.toRectF()); break;
    case AnnotationRegion::Shape::freehand: {
        // Nothing is added, so a spotlight with an empty path dims the whole visible image.
        if (region.points.isEmpty()) return;
        QPainterPathStroker stroker;
        // Turns the path into a band reaching 11 pixels to each side of it.
        stroker.setWidth(kFreehandRegionWidth);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        // The stroke outline overlaps itself where the path turns; simplified
        // it is one clean area, so even-odd filling (the spotlight) leaves no
        // holes along the band.
        path.addPath(stroker.createStroke(polyline(region.points)).simplified());
        break;
    }
    }
}

QImage blurred(const QImage &image, bool secure)
{
    return ImageFilters::gaussianBlurred(image, secure ? kSecureBlurRadius : kSoftBlurRadius);
}

QImage pixellated(const QImage &image, qint64 blockSize)
{
    // Keeps the scale between 4 and 1048576: a block size of 2 becomes 4 and 12 stays 12. The
    // upper bound ensures that the cast from 64 bits to int cannot overflow.
    const qint64 scale = std::max<qint64>(blockSize, kMinimumPixellateScale);
    return ImageFilters::pixellated(image, int(std::min<qint64>(scale, 1 << 20)));
}

// Expects the painter to be set up in uncropped image pixels, with `visible` holding the crop
// whose top left corner is (cx, cy). Use one DrawState for all elements of an image and call in
// list order. Pen and brush are left changed, so each kind sets what it needs.
void draw(const AnnotationElement &element, QPainter &painter, DrawState &state, const QImage &visible, double cx,
          double cy)
{
    using E = AnnotationElement;
    const QColor colour = element.color.toQColor();
    const double w = rawValue(element.strokeWidth);

    std::visit(
        Overloaded{
            [&](const E::Arrow &k) {
                strokeSegment(painter, state, colour, w, k.start, k.end);
                // The direction of the shaft in radians. When start and end coincide it is 0, so
                // the head points right.
                const double theta = std::atan2(k.end.y - k.start.y, k.end.x - k.start.x);
                const double length = w * 1.5 + 10;
                const QPointF tip = k.end.toPointF();
                // 0.8 pi is 144 degrees, which puts the two back corners 36 degrees either side of
                // the shaft. With a width of 4 the sides are 16 long, so a tip at (100, 0)
                // pointing right has corners near (87, 9.4) and (87, -9.4).
                const QPointF p1 = tip + length * QPointF(std::cos(theta + 0.8 * M_PI), std::sin(theta + 0.8 * M_PI));
                const QPointF p2 = tip + length * QPointF(std::cos(theta - 0.8 * M_PI), std::sin(theta - 0.8 * M_PI));
                QPainterPath head;
                head.moveTo(tip);
                head.lineTo(p1);
                head.lineTo(p2);
                head.closeSubpath();
                head.setFillRule(Qt::WindingFill);
                painter.fillPath(head, colour);
            },
            [&](const E::Line &k) { strokeSegment(painter, state, colour, w, k.start, k.end); },
            [&](const E::Rectangle &k) {
                const QRectF r = standardized(k.rect.toRectF());
                if (k.filled) {
                    painter.fillRect(r, colour);
                } else {
                    // Corners are mitred until a pencil or freehand highlighter stroke has set the
                    // join to round.
                    painter.setPen(strokePen(colour, w, Qt::RoundCap, state.join));
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(r);
                }
            },
            [&](const E::Ellipse &k) {
                painter.setPen(strokePen(colour, w, Qt::RoundCap, state.join));
                painter.setBrush(Qt::NoBrush);
                painter.drawEllipse(standardized(k.rect.toRectF()));
            },
            [&](const E::Pencil &k) {
                if (k.points.isEmpty()) return;
                state.join = Qt::RoundJoin;
                painter.setPen(strokePen(colour, w, Qt::RoundCap, Qt::RoundJoin));
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(polyline(k.points));
            },
            [&](const E::Text &k) {
                if (k.value.isEmpty()) return;
                QColor opaque = colour;
                // Text ignores the transparency of the element's colour.
                opaque.setAlphaF(1);
                const TextAttributes attributes = k.style.attributes(opaque);
                const QSizeF size = AnnotationText::size(k.value, attributes);
                painter.save();
                // Moves the origin to the centre of the box so that the rotation turns about it;
                // drawing from minus half the size then puts unrotated text exactly at k.origin.
                // The size comes from the same attributes the text is drawn with.
                painter.translate(k.origin.x + size.width() / 2, k.origin.y + size.height() / 2);
                painter.rotate(k.style.rotationDegrees);
                AnnotationText::draw(painter, QPointF(-size.width() / 2, -size.height() / 2), k.value, attributes);
                painter.restore();
            },
            [&](const E::Highlighter &k) {
                QColor translucent = colour;
                // Replaces the colour's own alpha rather than multiplying it, so every highlighter
                // is equally translucent.
                translucent.setAlphaF(float(kHighlighterAlpha));
                fillRegion(painter, state, k.region, translucent);
            },
            [&](const E::Counter &k) {
                const QPointF c = k.center.toPointF();
                painter.setPen(Qt::NoPen);
                painter.setBrush(colour);
                painter.drawEllipse(QRectF(c.x() - kCounterDiameter / 2, c.y() - kCounterDiameter / 2,
                                           kCounterDiameter, kCounterDiameter));
                const QString text = label(k.style, k.index);
                // Labels of three or more characters use the smaller font so that they fit the
                // fixed disc.
                const TextAttributes attributes{AnnotationText::systemFont(text.size() >= 3 ? 10 : 14, true),
                                                Qt::white, std::nullopt};
                const QSizeF size = AnnotationText::size(text, attributes);
                AnnotationText::draw(painter, QPointF(c.x() - size.width() / 2, c.y() - size.height() / 2), text,
                                     attributes);
            },
            [&](const E::Spotlight &k) {
                QPainterPath shade;
                shade.addRect(QRectF(cx, cy, visible.width(), visible.height()));
                addRegionPath(shade, k.region);
                // Where the region overlaps the outer rectangle, the even-odd rule leaves a hole.
                // Each spotlight shades separately, so a second one also darkens the hole of the
                // first, and pixels outside both keep a quarter of their brightness.
                shade.setFillRule(Qt::OddEvenFill);
                painter.save();
                painter.fillPath(shade, QColor::fromRgbF(0, 0, 0, 0.5f));
                painter.restore();
            },
            [&](const E::Blur &k) {
                drawFilteredPatch(painter, k.region, visible, cx, cy,
                                  [&](const QImage &patch) { return blurred(patch, k.secure); });
            },
            [&](const E::Pixelate &k) {
                drawFilteredPatch(painter, k.region, visible, cx, cy,
                                  [&](const QImage &patch) { return pixellated(patch, k.blockSize); });
            },
        },
        element.kind);
}

std::expected<QImage, RenderError> render(const QImage &image, const AnnotationDocument &document,
                                          const BackgroundStyle &background)
{
    if (image.isNull()) return std::unexpected(RenderError::imageFailed);
    // The view built below relies on this format's four bytes per pixel.
    const QImage bitmap = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull()) return std::unexpected(RenderError::imageFailed);

    const QRectF requested = document.cropRect
                                 ? document.cropRect->toRectF()
                                 : QRectF(0, 0, document.imagePixelSize.width(), document.imagePixelSize.height());
    if (!isFinite(requested)) return std::unexpected(RenderError::imageFailed);
    const QRectF crop = integral(requested);
    const QRectF clamped = clampRect(crop, QRectF(0, 0, bitmap.width(), bitmap.height()));
    if (clamped.width() < 1 || clamped.height() < 1) return std::unexpected(RenderError::imageFailed);
    // The visible image is a read-only view into the bitmap: it is only read
    // while this function runs, so a 4K crop costs no copy.
    const QRect cut = toPixelRect(clamped);
    // Starts at the crop's first pixel, 40 bytes into the row for x = 10, and uses the bitmap's
    // own row length to step over the parts cut away. It owns no pixels, so `bitmap` must outlive
    // it.
    const QImage visible(bitmap.constScanLine(cut.y()) + size_t(cut.x()) * 4, cut.width(), cut.height(),
                         bitmap.bytesPerLine(), QImage::Format_ARGB32_Premultiplied);
    if (visible.isNull()) return std::unexpected(RenderError::imageFailed);

    // The margin is the total for both sides: an 800 by 600 crop gives an 896 by 696 canvas with
    // the image at (48, 48).
    const double m = background.isNone() ? 0 : kMargin;
    const int vw = visible.width(), vh = visible.height();
    const int W = vw + int(m), H = vh + int(m);
    QImage canvas(W, H, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) return std::unexpected(RenderError::contextFailed);
    AnnotationText::prepareTextDevice(canvas);

    {
        // The enclosing block ends the painter before the canvas is returned, so that no painter
        // is still active on it.
        QPainter painter(&canvas);
        if (!painter.isActive()) return std::unexpected(RenderError::contextFailed);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        fillBackground(painter, background, W, H);
        const QPointF imageOrigin((W - vw) / 2.0, (H - vh) / 2.0);
        painter.drawImage(imageOrigin, visible);

        painter.save();
        // The elements are placed by the origin of the pixels actually cut
        // out, so that a crop reaching past the image edge still keeps every
        // element over its own content.
        const double cx = clamped.x(), cy = clamped.y();
        // Maps image pixels to the canvas: with an origin of 48 and cx = 100, an element at x =
        // 120 lands at 68.
        painter.translate(imageOrigin.x() - cx, imageOrigin.y() - cy);
        DrawState state;
        for (const AnnotationElement &element : document.elements) draw(element, painter, state, visible, cx, cy);
        painter.restore();
    }
    return canvas;
}

}  // namespace AnnotationRenderer
