/*
 * Paints the annotations and editing aids of the canvas in view coordinates, reading the editor
 * and the interaction without changing them. drawCanvas is the entry point and drawElement handles
 * a single element, choosing the drawing by its kind. Positions go through the Fit, while stroke
 * widths, labels, counters and handles have fixed view sizes and do not grow with the zoom. Pen,
 * brush and font stay set on the painter between calls, so each drawing step sets what it needs.
 * Rotation is kept inside save and restore.
 */
#include "imageeditor/CanvasPainter.h"

#include "annotation/AnnotationRenderer.h"
#include "annotation/CounterStyle.h"
#include "imageeditor/EditorTheme.h"
#include "imageeditor/ImageEditorController.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace CanvasPainter {

namespace {

using Fit = CanvasInteraction::Fit;

// View points, not multiplied by the scale. The return after the switch covers a value outside the
// enumeration.
double widthPoints(StrokeWidth w)
{
    switch (w) {
    case StrokeWidth::thin: return 2;
    case StrokeWidth::medium: return 4;
    case StrokeWidth::thick: return 8;
    }
    return 4;
}

QRectF mapRect(const CGRectCodable &r, const Fit &f)
{
    // The offset applies to the corner and not to the size. At scale 0.5 with offset (0, 100), a
    // 100 by 60 box at (40, 20) becomes 50 by 30 at (20, 110).
    return QRectF(r.x * f.scale + f.ox, r.y * f.scale + f.oy, r.width * f.scale, r.height * f.scale);
}

QPolygonF mapPoints(const QList<AnnotationPoint> &points, const Fit &f)
{
    QPolygonF polygon;
    polygon.reserve(points.size());
    for (const AnnotationPoint &p : points) polygon << f.toView(p.toPointF());
    return polygon;
}

QColor withOpacity(QColor c, double opacity)
{
    // Multiplies the existing alpha instead of replacing it: a colour at 0.8 with opacity 0.5 ends
    // at 0.4.
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

QFont labelFont(double size, QFont::Weight weight)
{
    QFont font;
    font.setPixelSize(int(std::lround(size)));
    font.setWeight(weight);
    return font;
}

void strokePen(QPainter &p, const QColor &c, double width)
{
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Removes the brush of the previous shape, which would otherwise fill the next outlined
    // rectangle or ellipse.
    p.setBrush(Qt::NoBrush);
}

// Knows ellipses and treats any other shape as a rectangle, so callers must handle freehand
// regions before calling it.
void fillShape(QPainter &p, const AnnotationRegion &region, const QRectF &rect, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    if (region.shape == AnnotationRegion::Shape::ellipse) p.drawEllipse(rect);
    else p.drawRect(rect);
}

// Blur and pixelate show where their effect goes, with a label.
void drawEffectMark(QPainter &p, const AnnotationRegion &region, const Fit &f, const QColor &mark, const QString &label)
{
    const QRectF rect = mapRect(region.rect, f);
    if (region.shape == AnnotationRegion::Shape::freehand) {
        // Leaves the function, so a region without points gets no label either.
        if (region.points.isEmpty()) return;
        strokePen(p, mark, 18);
        p.drawPolyline(mapPoints(region.points, f));
    } else {
        fillShape(p, region, rect, mark);
    }
    // The label is centred on the region's rectangle for each shape, freehand included. Its 200 by
    // 20 box is independent of the region's size, so small regions still show the whole word.
    p.setFont(labelFont(9, QFont::Medium));
    p.setPen(withOpacity(Qt::white, 0.9));
    p.drawText(QRectF(rect.center() - QPointF(100, 10), QSizeF(200, 20)), Qt::AlignCenter, label);
}

void drawText(QPainter &p, const AnnotationElement::Text &text, QColor c, const Fit &f)
{
    const bool empty = text.value.isEmpty();
    const QString shown = empty ? QStringLiteral("Text") : text.value;
    // The placeholder is drawn at half opacity to set it apart from real text.
    if (empty) c = withOpacity(c, 0.5);
    const QSizeF m = text.style.measure(text.value) * f.scale;
    // The size is already scaled, so half of it is added after mapping the origin. The text turns
    // around this centre, the same one rotationHandle uses.
    const QPointF centre = f.toView(text.origin.toPointF()) + QPointF(m.width() / 2, m.height() / 2);
    QFont font;
    // The size 1 given to systemFont is replaced by setPixelSize below.
    if (text.style.fontFamily == QLatin1String("System")) {
        font = AnnotationText::systemFont(1, text.style.bold);
    } else {
        font = QFont(text.style.fontFamily);
    }
    // A font size of 40 at scale 0.5 gives 0.5 * 40 * 0.85 = 17 pixels. The minimum of 1 matters
    // at small scales, because Qt does not accept a pixel size of 0.
    font.setPixelSize(std::max(1, int(std::lround(f.scale * text.style.fontSize * 0.85))));
    font.setItalic(text.style.italic);
    font.setUnderline(text.style.underline);
    p.save();
    // Moving to the centre before rotating makes the box, laid out around (0, 0), turn in place.
    // Without the restore below, later elements would be turned too.
    p.translate(centre);
    p.rotate(text.style.rotationDegrees);
    p.setFont(font);
    p.setPen(c);
    p.drawText(QRectF(-m.width() / 2, -m.height() / 2, m.width(), m.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    p.restore();
}

void drawTextSelection(QPainter &p, const AnnotationElement::Text &text, const Fit &f)
{
    const QSizeF mImage = text.style.measure(text.value);
    const QPointF centreImage = text.origin.toPointF() + QPointF(mImage.width() / 2, mImage.height() / 2);
    const QPointF centre = f.toView(centreImage);
    // Comes from the same function that the hit test in continueTextDrag uses, so the handle is
    // drawn where it can be grabbed.
    const QPointF handle = f.toView(CanvasInteraction::rotationHandle(text));
    const QColor accent = EditorTheme::accent();
    p.setPen(QPen(withOpacity(accent, 0.8), 1));
    // Drawn before the handle, so that the disc covers the end of the line.
    p.drawLine(centre, handle);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(accent);
    p.drawEllipse(handle, 6, 6);
    const QSizeF m = mImage * f.scale;
    p.save();
    p.translate(centre);
    p.rotate(text.style.rotationDegrees);
    p.setPen(QPen(withOpacity(accent, 0.7), 1));
    p.setBrush(Qt::NoBrush);
    // The frame stands 4 view points off the text on each side, hence the 8 added to width and
    // height. It is drawn in the rotated system to follow the text.
    p.drawRect(QRectF(-m.width() / 2 - 4, -m.height() / 2 - 4, m.width() + 8, m.height() + 8));
    p.restore();
}

void drawCropOverlay(QPainter &p, const QRectF &crop, bool cropping, CropAspect aspect, const Fit &f)
{
    const QRectF r = mapRect(CGRectCodable(crop), f);
    QPainterPath outside;
    // With the odd-even rule the area inside both rectangles counts as outside the path, so the
    // shade covers the image except for the crop.
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(QRectF(f.ox, f.oy, f.fw, f.fh));
    outside.addRect(r);
    // The shade is lighter while the crop tool is active, which keeps the parts being cut off
    // easier to see. With other tools the darker shade is drawn alone, without frame or handles.
    p.fillPath(outside, withOpacity(Qt::black, cropping ? 0.45 : 0.6));
    if (!cropping) return;
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    p.setPen(QPen(EditorTheme::accent(), 1.5));
    p.setBrush(Qt::white);
    // The positions are in image pixels and are mapped one by one, so the 10 by 10 squares keep
    // their size at any zoom.
    const auto handles = CropHandles::positions(crop, aspect);
    for (const QPointF &point : handles) p.drawRoundedRect(QRectF(f.toView(point) - QPointF(5, 5), QSizeF(10, 10)), 2, 2);
}

}  // namespace

void drawElement(QPainter &p, const AnnotationElement &element, const Fit &f)
{
    const QColor c = element.color.toQColor();
    const double w = widthPoints(element.strokeWidth);
    // The branch is picked at compile time from the kind's type. A new kind without a branch here
    // still compiles but draws nothing. A return inside the lambda ends just this element's
    // drawing.
    std::visit(
        [&](const auto &kind) {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, AnnotationElement::Arrow>) {
                const QPointF a = f.toView(kind.start.toPointF()), b = f.toView(kind.end.toPointF());
                strokePen(p, c, w);
                p.drawLine(a, b);
                // Taken from image coordinates, which is fine because the Fit scales both axes
                // equally and keeps angles.
                const double theta = std::atan2(kind.end.y - kind.start.y, kind.end.x - kind.start.x);
                // The head grows with the stroke: 13 for thin, 16 for medium, 22 for thick. Its
                // back corners lie 144 degrees from the arrow's direction, so for a medium arrow
                // pointing right they are about 12.9 behind the tip and 9.4 to either side.
                const double L = 1.5 * w + 10;
                const QPointF p1 = b + L * QPointF(std::cos(theta + 0.8 * M_PI), std::sin(theta + 0.8 * M_PI));
                const QPointF p2 = b + L * QPointF(std::cos(theta - 0.8 * M_PI), std::sin(theta - 0.8 * M_PI));
                p.setPen(Qt::NoPen);
                p.setBrush(c);
                p.drawPolygon(QPolygonF{b, p1, p2});
            } else if constexpr (std::is_same_v<K, AnnotationElement::Line>) {
                strokePen(p, c, w);
                p.drawLine(f.toView(kind.start.toPointF()), f.toView(kind.end.toPointF()));
            } else if constexpr (std::is_same_v<K, AnnotationElement::Rectangle>) {
                const QRectF r = mapRect(kind.rect, f);
                if (kind.filled) {
                    p.setPen(Qt::NoPen);
                    // A filled rectangle has no outline and lets a little of the image show
                    // through.
                    p.setBrush(withOpacity(c, 0.85));
                } else {
                    strokePen(p, c, w);
                }
                p.drawRect(r);
            } else if constexpr (std::is_same_v<K, AnnotationElement::Ellipse>) {
                strokePen(p, c, w);
                p.drawEllipse(mapRect(kind.rect, f));
            } else if constexpr (std::is_same_v<K, AnnotationElement::Pencil>) {
                if (kind.points.isEmpty()) return;
                strokePen(p, c, w);
                p.drawPolyline(mapPoints(kind.points, f));
            } else if constexpr (std::is_same_v<K, AnnotationElement::Text>) {
                drawText(p, kind, c, f);
            } else if constexpr (std::is_same_v<K, AnnotationElement::Highlighter>) {
                const QRectF r = mapRect(kind.region.rect, f);
                if (kind.region.shape == AnnotationRegion::Shape::freehand) {
                    if (kind.region.points.isEmpty()) return;
                    // The freehand stroke has a fixed width of 16 view points and does not use the
                    // element's stroke width.
                    strokePen(p, withOpacity(c, 0.4), 16);
                    p.drawPolyline(mapPoints(kind.region.points, f));
                } else {
                    fillShape(p, kind.region, r, withOpacity(c, 0.35));
                }
            } else if constexpr (std::is_same_v<K, AnnotationElement::Counter>) {
                const QPointF centre = f.toView(kind.center.toPointF());
                p.setPen(Qt::NoPen);
                p.setBrush(c);
                // The radius of 12 is in view points and matches the 24 by 24 label box below, so
                // the number stays centred in the disc at any zoom.
                p.drawEllipse(centre, 12, 12);
                p.setFont(labelFont(11, QFont::Bold));
                p.setPen(Qt::white);
                p.drawText(QRectF(centre - QPointF(12, 12), QSizeF(24, 24)), Qt::AlignCenter, label(kind.style, kind.index));
            } else if constexpr (std::is_same_v<K, AnnotationElement::Spotlight>) {
                const QRectF r = mapRect(kind.region.rect, f);
                // The mark is always yellow, whatever colour the element holds. The rest of the
                // image is not dimmed here, as the label tells the user.
                const QColor yellow(Qt::yellow);
                p.setPen(QPen(withOpacity(yellow, 0.95), 2));
                p.setBrush(withOpacity(yellow, 0.08));
                p.drawRect(r);
                p.setFont(labelFont(9, QFont::Medium));
                p.setPen(yellow);
                // The label sits above the frame, but its centre never goes above 8, half of its
                // height. With the frame's top at 5 the label spans 0 to 16 instead of being cut
                // off by the canvas edge.
                const QPointF at(r.center().x(), std::max(8.0, r.top() - 8));
                p.drawText(QRectF(at - QPointF(150, 8), QSizeF(300, 16)), Qt::AlignCenter,
                           QStringLiteral("Focus — rest dims on save"));
            } else if constexpr (std::is_same_v<K, AnnotationElement::Blur>) {
                // Just a tinted mark: the pixels under the region are not blurred on the canvas.
                drawEffectMark(p, kind.region, f, withOpacity(QColor(Qt::blue), 0.25), QStringLiteral("Blur"));
            } else if constexpr (std::is_same_v<K, AnnotationElement::Pixelate>) {
                drawEffectMark(p, kind.region, f, withOpacity(QColor(128, 0, 128), 0.3), QStringLiteral("Pixelate"));
            }
        },
        element.kind);
}

void drawCanvas(QPainter &p, const ImageEditorController &editor, const CanvasInteraction &interaction, const Fit &f)
{
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const AnnotationDocument &d = editor.document();
    // List order decides what covers what. topmostAt searches the same list backwards, so a click
    // finds the element seen on top.
    for (const AnnotationElement &element : d.elements) drawElement(p, element, f);
    // Drawn after the elements, so that none of them hides the frame or the handle.
    if (const AnnotationElement *selected = editor.selectedTextElement())
        drawTextSelection(p, std::get<AnnotationElement::Text>(selected->kind), f);
    if (const auto preview = interaction.previewElement()) {
        // The unfinished element uses the same drawing as a stored one and appears above the
        // existing elements.
        drawElement(p, *preview, f);
    } else if (editor.tool() == AnnotationTool::ocrArea && interaction.dragStart() && interaction.dragCurrent()) {
        // A drag up or to the left gives a negative width or height, which normalized turns into a
        // proper rectangle.
        const QRectF r = QRectF(f.toView(*interaction.dragStart()), f.toView(*interaction.dragCurrent())).normalized();
        p.setPen(QPen(EditorTheme::accent(), 1.5));
        p.setBrush(withOpacity(EditorTheme::accent(), 0.12));
        p.drawRect(r);
    }
    // The draft takes precedence over the stored crop, so the overlay follows the pointer during a
    // crop drag. It is painted last to shade annotations outside the crop as well. With neither
    // set there is no overlay.
    std::optional<QRectF> crop = interaction.cropDraft();
    if (!crop && d.cropRect) crop = d.cropRect->toRectF();
    if (crop) drawCropOverlay(p, *crop, editor.tool() == AnnotationTool::crop, editor.cropAspect(), f);
}

}  // namespace CanvasPainter
