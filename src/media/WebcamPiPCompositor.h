#pragma once
#include "media/WebcamPiPLayout.h"

#include <QImage>
#include <QRectF>
#include <vector>

// Draws the camera bubble onto a screen frame.
namespace WebcamPiPCompositor {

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

}  // namespace WebcamPiPCompositor
