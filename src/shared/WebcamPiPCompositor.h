#pragma once
#include "shared/WebcamPiPLayout.h"
#include "shared/PersonSegmenter.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <optional>
#include <vector>

// Draws the camera bubble onto a screen frame.
namespace WebcamPiPCompositor {

// Finds the person in a camera picture: a mask, white where the person is
// (the segmentation module's engine, or the live recorder's worker in front
// of it); a null mask leaves the camera picture untreated. Every drawing
// below that may treat the background takes one from its caller (none:
// untreated), who knows which engine belongs to the thread it draws on.
using PersonSegmenter = ::PersonSegmenter;

// The camera picture with its background blurred, replaced or removed
// around the person; nothing when the style asks for no treatment, there is
// no segmenter, or it finds nobody. Keeps buffers per thread.
std::optional<QImage> applyBackground(const QImage &camera, const Style &style, PersonSegmenter *segmenter);
// The same for the part `source` of the picture (camera pixels) at `size`,
// as a bubble of that size shows it: the person is found in the whole
// picture, the treatment made at the bubble's pixels.
std::optional<QImage> applyBackground(const QImage &camera, const Style &style, PersonSegmenter *segmenter,
                                      const QRectF &source, QSize size);

// The camera picture of the style (mirrored when it mirrors), scaled and
// centre-cropped to `width` pixels wide and width / max(aspect, 0.5) high,
// for the live preview, with the style's background treatment found by
// `segmenter`; no shape, border or opacity. A null image when the camera
// frame is empty.
QImage renderPreviewImage(const QImage &cameraFrame, const Style &style, int width, PersonSegmenter *segmenter);

// The bubble rectangle in frame pixels, origin at the lower-left, y up.
QRectF bubbleRect(const Style &style, double frameWidth, double frameHeight, double cameraAspect);

// Dash lengths for a border style; empty for a solid line.
std::vector<double> dashPattern(WebcamPiPBorderStyle style, double borderWidth);

// The screen frame itself when the style is hidden or no copy can be made,
// otherwise a copy with the camera picture drawn in its shape, opacity and
// border, its background treated as the style says with the person found
// by `segmenter`; without one, or when it finds nobody, the camera picture
// is drawn untreated.
QImage composite(const QImage &screenFrame, const QImage &cameraFrame, const Style &style, PersonSegmenter *segmenter);
// The same drawing into a frame the caller owns (no copy).
void drawBubble(QImage &frame, const QImage &cameraFrame, const Style &style, PersonSegmenter *segmenter);
// The pixels drawBubble may change in a frame of `frame` size (y down),
// border and smoothing included; empty when it draws nothing.
QRect bubblePixels(const Style &style, QSize frame, QSize camera);

}  // namespace WebcamPiPCompositor
