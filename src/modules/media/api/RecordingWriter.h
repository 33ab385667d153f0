#pragma once
#include "shared/CaptureErrors.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <expected>
#include <optional>

struct Mp4WriterSettings {
    QString path;
    int width = 0;   // even
    int height = 0;  // even
    int fps = 30;
    int64_t bitRate = 0;
    bool withAudio = false;  // an AAC track, 48 kHz stereo 128 kbit/s
};

// A picture in the encoder's own layout (YUV 4:2:0) with its own buffers.
// Made by the module and only looked into there: the recorder fills it
// through a PictureConverter and hands it to a RecordingWriter of the same
// module.
class EncoderFrame {
public:
    virtual ~EncoderFrame() = default;
    virtual QSize size() const = 0;
};

// One MP4 (H.264 through libx264, AAC) being written. Not thread-safe: one
// thread owns it from creation to finish.
class RecordingWriter {
public:
    virtual ~RecordingWriter() = default;
    // A BGRA picture of any size (scaled to the output size) at `ptsUs`
    // microseconds after the start of the file. Times must rise.
    virtual bool writeVideo(const QImage &picture, int64_t ptsUs) = 0;
    // A frame of the output size; the encoder copies it, so the caller may
    // reuse it once this returns.
    virtual bool writeVideoFrame(EncoderFrame &frame, int64_t ptsUs) = 0;
    // Interleaved stereo float samples appended right after the previous ones.
    virtual bool writeAudio(const float *interleaved, int frames) = 0;
    virtual int64_t audioFramesWritten() const = 0;
    virtual bool hasAudio() const = 0;
    virtual int64_t videoFramesWritten() const = 0;
    // Drains the encoders and completes the file.
    virtual std::expected<void, AnyCaptureError> finish() = 0;
    // After a successful finish: false when the fragmented movie could not be
    // rewritten with its index first.
    virtual bool indexFirst() const = 0;
    // Closes the file without completing it.
    virtual void cancel() = 0;
    virtual const std::optional<AnyCaptureError> &failure() const = 0;
    // The failure that silenced the audio track, if any.
    virtual const std::optional<AnyCaptureError> &audioFailure() const = 0;
};
