#pragma once
#include "annotation/AnnotationDocument.h"
#include "annotation/BackgroundStyle.h"

#include <QImage>
#include <QPainterPath>
#include <expected>

class QPainter;

// Flattens an image and its annotations into one new image: the crop, an
// optional coloured margin, then every element in list order. Keeps no state.
namespace AnnotationRenderer {

enum class RenderError { contextFailed, imageFailed };

inline constexpr double kMargin = 96;             // 48 pixels on each side
inline constexpr double kSecureBlurRadius = 28;
inline constexpr double kSoftBlurRadius = 12;
inline constexpr int kMinimumPixellateScale = 4;
inline constexpr double kHighlighterAlpha = 0.38;
inline constexpr double kHighlighterMarkerWidth = 18;
inline constexpr double kFreehandRegionWidth = 22;
inline constexpr double kCounterDiameter = 28;

// The result is premultiplied ARGB32 at 72 dpi (one point per pixel); the
// source image is never changed.
std::expected<QImage, RenderError> render(const QImage &image, const AnnotationDocument &document,
                                          const BackgroundStyle &background);

// The parts render() is made of, open for the editor's own drawing.
void fillBackground(QPainter &painter, const BackgroundStyle &background, double width, double height);

// The drawing state elements share while one image is rendered: rectangle
// outlines take whatever line join the elements before them left behind.
struct DrawState {
    Qt::PenJoinStyle join = Qt::MiterJoin;
};
void draw(const AnnotationElement &element, QPainter &painter, DrawState &state, const QImage &visible, double cx,
          double cy);
void addRegionPath(QPainterPath &path, const AnnotationRegion &region);
QImage blurred(const QImage &image, bool secure);
QImage pixellated(const QImage &image, qint64 blockSize);

}  // namespace AnnotationRenderer
