/*
 * Makes a still by decoding one picture from each of two files, drawing the camera's into the
 * recording's at full size and shrinking the result last.
 */
#include "media/WebcamPiPPreviewStill.h"

#include "media/VideoFrameReader.h"
#include "media/WebcamPiPSegmentation.h"
#include "shared/WebcamPiPCompositor.h"

namespace WebcamPiPCompositor {

namespace {

// Each call has its own reader, since a reader's pictures only move forward from the last seek; a
// file that won't open gives a null image, like one without pictures.
QImage pictureAt(const QString &path, double seconds, double tolerance, QSize box = {})
{
    auto reader = VideoFrameReader::open(path);
    if (!reader) return {};
    (*reader)->seek(seconds);
    return (*reader)->pictureAt(seconds, tolerance, box);
}

}  // namespace

QImage renderPiPPreviewImage(const QString &videoPath, const QString &cameraPath, const Style &style, double seconds,
                             int largestSide)
{
    QImage frame = pictureAt(videoPath, seconds, 0.05);
    if (frame.isNull()) return {};
    if (frame.format() != QImage::Format_RGB32 && frame.format() != QImage::Format_ARGB32_Premultiplied &&
        frame.format() != QImage::Format_ARGB32)
        frame = frame.convertToFormat(QImage::Format_RGB32);
    if (!style.hidden) {
        // The camera picture at the size the export decodes it.
        const QImage camera = pictureAt(cameraPath, seconds, 0.1, QSize(640, 360));
        if (!camera.isNull()) drawBubble(frame, camera, style, segmenterFor(style));
    }
    // Only shrinks: 1920x1080 with largestSide 480 gives 480x270, while 320x180 stays as it is;
    // zero or less counts as 1.
    const int side = std::max(largestSide, 1);
    if (frame.width() > side || frame.height() > side)
        frame = frame.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return frame;
}

}  // namespace WebcamPiPCompositor
