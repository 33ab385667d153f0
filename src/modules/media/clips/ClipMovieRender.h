#pragma once
#include "shared/CaptureErrors.h"
#include "shared/ClipProject.h"
#include "shared/PersonSegmenter.h"
#include "shared/SubtitleCue.h"
#include "shared/WebcamPiPEditProject.h"

#include <QSize>
#include <QString>
#include <atomic>
#include <expected>
#include <functional>
#include <optional>
#include <vector>

// One pass over the kept frames of a source into a new movie: each frame is
// decoded, turned upright, given the camera bubble and the caption when
// asked, scaled to the output size and encoded; the sound goes in beside it.
// Project times are on the source container's time line, where a sound
// stream that starts later than the picture keeps its distance to it.
struct ClipMovieRender {
    enum class Sound { none, silent, source };

    QString source;
    QString output;
    const char *muxer = "mp4";
    ClipProject project;
    std::optional<WebcamPiPEditProject> bubble;  // drawn from the source's camera movie
    PersonSegmenter *segmenter = nullptr;         // finds the person for the bubble's background
    std::vector<SubtitleCue> captions;            // burned in when not empty
    Sound sound = Sound::source;
    // Called on the first frame and every fifth with min(frames / expected, 0.99).
    std::function<void(double)> onFrames;
    // Called once the encoder has been set up.
    std::function<void()> onEncodingStarted;
    // Called after the last frame, before the file is completed.
    std::function<void()> onFramesDone;
    // When set, checked before every frame: a cancelled render stops there
    // with RecordingError::cancelled and leaves the output unfinished.
    const std::atomic<bool> *cancel = nullptr;

    std::expected<void, AnyCaptureError> run() const;

    // The output size: the upright size rounded, each side brought down to
    // an even number (at least 2).
    static QSize outputSize(QSize upright);
    // 4 bits per pixel per second, at least 1 Mbit/s.
    static long long bitRate(QSize output);
    // Where the picture's first time (a frame reader's 0) lies on the source
    // container's time line, in seconds; 0 when the file can't be read.
    static double pictureStart(const QString &source);
};
