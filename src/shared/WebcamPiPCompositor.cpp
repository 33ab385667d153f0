#include "shared/WebcamPiPCompositor.h"

#include "shared/WebcamPiPBackground.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace WebcamPiPCompositor {
namespace {

QPainterPath shapePath(WebcamPiPShape shape, const QRectF &r)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (shape == WebcamPiPShape::circle) {
        const double side = std::min(r.width(), r.height());
        path.addEllipse(QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side));
    } else {
        path.addRoundedRect(r, std::min(0.12 * r.width(), 16.0), std::min(0.12 * r.height(), 16.0));
    }
    return path;
}

// The part of an image of `size` that fills `target` when scaled uniformly
// to cover it, centred.
QRectF fillSource(QSizeF size, QSizeF target)
{
    const double s = std::max(target.width() / std::max(size.width(), 1.0),
                              size.height() < 1 ? target.height() : target.height() / size.height());
    const QSizeF scaled(size.width() * s, size.height() * s);
    return {(scaled.width() - target.width()) / 2 / s, (scaled.height() - target.height()) / 2 / s,
            target.width() / s, target.height() / s};
}

// Mirrors what is drawn next left to right within `r`, when asked: the
// picture is turned as it is drawn, never copied for it. The centred crop
// of a picture is its own mirror image, so the source part stays the same.
void mirrorAcross(QPainter &p, const QRectF &r, bool mirror)
{
    if (!mirror) return;
    p.translate(r.left() + r.right(), 0);
    p.scale(-1, 1);
}

BackgroundTreatment &threadTreatment()
{
    thread_local BackgroundTreatment treatment;
    return treatment;
}

// What to draw of the camera: the part `source` of `picture`.
struct CameraPart {
    QImage picture;
    QRectF source;
};

// The camera picture's part `source` as drawn at `size` pixels: treated
// at that size when the style asks and the person is found, else the
// picture itself.
CameraPart treatedCamera(const QImage &camera, const QRectF &source, QSizeF size, const Style &style,
                         PersonSegmenter *segmenter)
{
    const QSize pixels(std::max(1, int(std::lround(size.width()))), std::max(1, int(std::lround(size.height()))));
    std::optional<QImage> treated = applyBackground(camera, style, segmenter, source, pixels);
    if (!treated) return {camera, source};
    const QRectF whole(QPointF(0, 0), QSizeF(treated->size()));
    return {std::move(*treated), whole};
}

}  // namespace

std::optional<QImage> applyBackground(const QImage &camera, const Style &style, PersonSegmenter *segmenter)
{
    return applyBackground(camera, style, segmenter, QRectF(camera.rect()), camera.size());
}

std::optional<QImage> applyBackground(const QImage &camera, const Style &style, PersonSegmenter *segmenter,
                                      const QRectF &source, QSize size)
{
    if (style.background == WebcamPiPBackground::none || !segmenter || camera.isNull()) return std::nullopt;
    const QImage mask = segmenter->personMask(camera);
    if (mask.isNull()) return std::nullopt;
    return threadTreatment().apply(camera, mask, source, size, style);
}

QImage renderPreviewImage(const QImage &cameraFrame, const Style &style, int width, PersonSegmenter *segmenter)
{
    if (cameraFrame.isNull() || width <= 0) return {};
    const double aspect = double(cameraFrame.width()) / (cameraFrame.height() > 0 ? cameraFrame.height() : 1);
    const double a = std::max(aspect, 0.5);
    const QSize target(width, std::max(1, int(std::lround(width / a))));
    QImage out(target, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF whole(QPointF(0, 0), QSizeF(target));
    mirrorAcross(p, whole, style.mirror);
    const CameraPart camera =
        treatedCamera(cameraFrame, fillSource(QSizeF(cameraFrame.size()), QSizeF(target)), QSizeF(target), style, segmenter);
    p.drawImage(whole, camera.picture, camera.source);
    p.end();
    return out;
}

QRectF bubbleRect(const Style &style, double W, double H, double cameraAspect)
{
    const QSizeF size = WebcamPiPLayout::bubbleSize(style.size, W, H, cameraAspect);
    const double bw = size.width(), bh = size.height();
    if (style.corner != WebcamPiPLayout::Corner::custom && !style.customCenterNormalized) {
        const double m = std::max(style.margin, 0.0);
        using C = WebcamPiPLayout::Corner;
        switch (style.corner) {
        case C::bottomTrailing: return {W - bw - m, m, bw, bh};
        case C::bottomLeading: return {m, m, bw, bh};
        case C::topTrailing: return {W - bw - m, H - bh - m, bw, bh};
        case C::topLeading: return {m, H - bh - m, bw, bh};
        case C::center:
        case C::custom: return {W / 2 - bw / 2, H / 2 - bh / 2, bw, bh};
        }
    }
    const QPointF c = style.customCenterNormalized.value_or(QPointF(0.5, 0.5));
    const double cx = std::clamp(c.x(), 0.0, 1.0), cy = std::clamp(c.y(), 0.0, 1.0);
    double x = std::max(W * cx - bw / 2, 0.0), y = std::max(H * cy - bh / 2, 0.0);
    x = std::min(x, W - bw);
    y = std::min(y, H - bh);
    return {x, y, bw, bh};
}

std::vector<double> dashPattern(WebcamPiPBorderStyle style, double borderWidth)
{
    const double u = std::max(borderWidth, 1.0);
    switch (style) {
    case WebcamPiPBorderStyle::solid: return {};
    case WebcamPiPBorderStyle::dashed: return {4 * u, 2.5 * u};
    case WebcamPiPBorderStyle::dotted: return {0.8 * u, 1.6 * u};
    }
    return {};
}

QImage composite(const QImage &screenFrame, const QImage &cameraFrame, const Style &style, PersonSegmenter *segmenter)
{
    if (style.hidden) return screenFrame;
    QImage copy = screenFrame.copy();
    if (copy.isNull()) return screenFrame;
    drawBubble(copy, cameraFrame, style, segmenter);
    return copy;
}

QRect bubblePixels(const Style &style, QSize frame, QSize camera)
{
    if (style.hidden || frame.isEmpty() || camera.isEmpty()) return {};
    const double W = frame.width(), H = frame.height();
    const QRectF r = bubbleRect(style, W, H, double(camera.width()) / camera.height());
    // The border's stroke reaches half its width outside the shape, and
    // smoothing a pixel more.
    const double reach = std::max(style.borderWidth, 0.0) / 2 + 1;
    const QRectF drawn = QRectF(r.x(), H - r.y() - r.height(), r.width(), r.height()).adjusted(-reach, -reach, reach, reach);
    return drawn.toAlignedRect().intersected(QRect(QPoint(0, 0), frame));
}

void drawBubble(QImage &copy, const QImage &cameraFrame, const Style &style, PersonSegmenter *segmenter)
{
    if (style.hidden || copy.isNull()) return;
    const double W = copy.width(), H = copy.height();
    const double aspect = cameraFrame.height() > 0 ? double(cameraFrame.width()) / cameraFrame.height() : 16.0 / 9.0;
    const QRectF r = bubbleRect(style, W, H, aspect);
    if (cameraFrame.isNull()) return;
    // y-up rectangle to QPainter's y-down.
    const QRectF target(r.x(), H - r.y() - r.height(), r.width(), r.height());

    // Scale to fill, cropped around the centre.
    const QRectF source = fillSource(QSizeF(cameraFrame.size()), target.size());

    QPainter p;
    if (!p.begin(&copy)) return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPainterPath path = shapePath(style.shape, target);
    p.save();
    p.setClipPath(path);
    p.setOpacity(std::clamp(style.opacity, 0.0, 1.0));
    // With "only me" the screen shows through where the person isn't. The
    // treatment works at the frame's own pixels, over the whole pixels the
    // bubble touches, so that its picture is drawn without resampling it
    // again (which would soften the person).
    const QRect pixels = target.toAlignedRect();
    const double k = source.width() / target.width();
    const double fromLeft = style.mirror ? source.right() - (pixels.right() + 1 - target.left()) * k
                                         : source.left() + (pixels.left() - target.left()) * k;
    const QRectF covered(fromLeft, source.top() + (pixels.top() - target.top()) * k, pixels.width() * k,
                         pixels.height() * k);
    const CameraPart camera = treatedCamera(cameraFrame, covered, QSizeF(pixels.size()), style, segmenter);
    if (camera.picture.size() == pixels.size() && camera.source == QRectF(camera.picture.rect())) {
        mirrorAcross(p, QRectF(pixels), style.mirror);
        p.drawImage(pixels.topLeft(), camera.picture);
    } else {
        mirrorAcross(p, target, style.mirror);
        p.drawImage(target, camera.picture, source);
    }
    p.restore();
    if (style.borderWidth > 0) {
        QPen pen(colorFromHex(style.borderColorHex));
        pen.setWidthF(style.borderWidth);
        // Butt ends and mitred corners: Qt's default square ends would
        // lengthen every dash by a line width and shorten every gap by one.
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        const std::vector<double> dashes = dashPattern(style.borderStyle, style.borderWidth);
        if (!dashes.empty()) {
            // QPen counts dashes in line widths.
            QList<qreal> pattern;
            for (double d : dashes) pattern.append(d / style.borderWidth);
            pen.setDashPattern(pattern);
        }
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    p.end();
}

}  // namespace WebcamPiPCompositor
