#pragma once
#include "modules/media/api/ClipReading.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <expected>
#include <memory>

// The pictures of a local movie's first video stream, front to back, turned
// upright as its display matrix asks. Times are seconds on the file's
// timeline (the stream's first time is 0). The decoding runs in the media
// module, which open() opens when needed: never on the GUI thread.
class VideoFrameReader {
public:
    ~VideoFrameReader();
    VideoFrameReader(const VideoFrameReader &) = delete;
    VideoFrameReader &operator=(const VideoFrameReader &) = delete;

    // MediaReadError::unavailable when the media module can't be opened.
    static std::expected<std::unique_ptr<VideoFrameReader>, MediaReadError> open(const QString &path);

    // The coded picture size, before turning.
    QSize codedSize() const;
    // Clockwise quarter turns the display matrix asks for (0 to 3).
    int quarterTurns() const;
    // The size as shown: the coded size turned.
    QSize displaySize() const;
    double nominalFrameRate() const;

    // Jumps to the key frame at or before t; the next pictures come from there.
    void seek(double t);
    // Moves forward to the picture shown at t (the last one at or before
    // t + tolerance, else the first after it), scaled to fit `box` when given
    // (never enlarged). A null image when the stream has no picture at all.
    // Never goes back.
    QImage pictureAt(double t, double tolerance = 0.0, QSize box = {});

private:
    explicit VideoFrameReader(std::unique_ptr<ClipPictureReader> pictures);
    std::unique_ptr<ClipPictureReader> m_pictures;
};
