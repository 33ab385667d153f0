#pragma once
#include "shared/CaptureErrors.h"
#include "modules/media/api/PictureConverter.h"
#include "modules/media/api/RecordingWriter.h"

#include <QSize>
#include <QString>
#include <expected>
#include <memory>
#include <optional>

// What a finished video file holds, when it can be played.
struct PlayableVideo {
    double durationSeconds = 0;
    int pixelWidth = 0;
    int pixelHeight = 0;
};

// What the recorder needs of FFmpeg: the encoder and its frames, and
// looking into (and completing) the movies it wrote.
// Everything here blocks on files or devices: never on the GUI thread.
class RecordingMedia {
public:
    virtual ~RecordingMedia() = default;

    // Creates the file and writes its header; every stream is declared here.
    // The movie is written in fragments while recording, so what was
    // recorded plays even when the process never gets to finish.
    virtual std::expected<std::unique_ptr<RecordingWriter>, AnyCaptureError>
    createWriter(const Mp4WriterSettings &settings) const = 0;
    // A frame for this module's writers and converters; nullptr when it
    // can't be had.
    virtual std::unique_ptr<EncoderFrame> createFrame(QSize size) const = 0;
    virtual std::unique_ptr<PictureConverter> createConverter() const = 0;

    // Completes a fragmented movie whose writer never finished it: the whole
    // fragments are copied into an ordinary MP4 with its index first, which
    // takes the file's place. On failure the file is left as it was.
    virtual std::expected<void, AnyCaptureError> finishCutOff(const QString &path) const = 0;
    // How long the video track that plays lasts, in seconds.
    virtual std::optional<double> videoSeconds(const QString &path) const = 0;
    // True when a picture of the file's video decodes without a fault.
    virtual bool hasRecordedVideo(const QString &path) const = 0;
    // The file's header and streams: a video track with a size and a
    // positive length.
    virtual std::optional<PlayableVideo> playableVideo(const QString &path) const = 0;
};
