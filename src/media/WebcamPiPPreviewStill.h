#pragma once
#include "shared/WebcamPiPLayout.h"

#include <QImage>
#include <QString>

namespace WebcamPiPCompositor {

// One picture of `videoPath` at `seconds` with the camera bubble of
// `cameraPath` drawn in `style`, as the export draws it: composited at the
// recording's own size (so the margin and border land where the export puts
// them), then scaled to fit `largestSide` pixels. Without a camera picture
// the frame is returned without a bubble; a null image when the recording
// gives no picture. Decodes files: never on the GUI thread.
QImage renderPiPPreviewImage(const QString &videoPath, const QString &cameraPath, const Style &style, double seconds,
                             int largestSide);

}  // namespace WebcamPiPCompositor
