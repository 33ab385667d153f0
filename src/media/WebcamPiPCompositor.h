#pragma once
#include "media/WebcamPiPLayout.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <optional>
#include <vector>

// Draws the camera bubble onto a screen frame.
namespace WebcamPiPCompositor {

// Finds the person in a camera picture: a mask of the picture's size,
// white where the person is. This system has no segmentation engine, so the
// program runs without one; a segmenter that finds nobody (an empty
// answer) leaves the camera picture untreated.
class PersonSegmenter {
public:
    virtual ~PersonSegmenter() = default;
    virtual std::optional<QImage> personMask(const QImage &camera) const = 0;
};

// Whether the background treatments can run here (they need a segmenter).
bool backgroundTreatmentsAvailable();

// The camera picture with its background blurred, replaced or removed
// around the person; nothing when the style asks for no treatment, there is
// no segmenter, or it finds nobody.
std::optional<QImage> applyBackground(const QImage &camera, const Style &style, const PersonSegmenter *segmenter);

// The camera picture of the style (mirrored when it mirrors), scaled and
// centre-cropped to `width` pixels wide and width / max(aspect, 0.5) high,
// for the live preview; no shape, border or opacity. A null image when the
// camera frame is empty.
QImage renderPreviewImage(const QImage &cameraFrame, const Style &style, int width);

// The bubble rectangle in frame pixels, origin at the lower-left, y up.
QRectF bubbleRect(const Style &style, double frameWidth, double frameHeight, double cameraAspect);

// Dash lengths for a border style; empty for a solid line.
std::vector<double> dashPattern(WebcamPiPBorderStyle style, double borderWidth);

// The screen frame itself when the style is hidden or no copy can be made,
// otherwise a copy with the camera picture drawn in its shape, opacity and
// border. The background treatments need a person segmentation, which this
// system doesn't offer: the camera picture is then drawn untreated, as when
// segmentation finds nobody.
QImage composite(const QImage &screenFrame, const QImage &cameraFrame, const Style &style);
// The same drawing into a frame the caller owns (no copy).
void drawBubble(QImage &frame, const QImage &cameraFrame, const Style &style);
// The pixels drawBubble may change in a frame of `frame` size (y down),
// border and smoothing included; empty when it draws nothing.
QRect bubblePixels(const Style &style, QSize frame, QSize camera);

}  // namespace WebcamPiPCompositor
