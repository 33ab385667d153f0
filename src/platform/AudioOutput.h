#pragma once
#include "platform/AudioCapture.h"

#include <QString>
#include <cstdint>
#include <expected>
#include <memory>

// A playback stream to the desktop's default output: interleaved float
// stereo at 48 kHz (the same format captures use). Written from one worker
// thread; `write` blocks until the server has room, which paces the writer.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual std::expected<void, AudioCaptureError> open() = 0;
    virtual bool isOpen() const = 0;
    // Queues `frames` frames; false when the stream broke.
    virtual bool write(const float *samples, int frames) = 0;
    // How long a frame written now takes to be heard.
    virtual int64_t latencyNs() = 0;
    // Drops what is queued and not yet heard.
    virtual void flush() = 0;
    virtual void close() = 0;
};

// The PulseAudio playback stream; `name` is what mixers show for it.
std::unique_ptr<AudioOutput> makePulseAudioOutput(const QString &name);
