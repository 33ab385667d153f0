#pragma once
#include <QString>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Which sound a recording takes: what the computer plays (the default
// output's monitor) or a microphone.
enum class AudioSourceKind { systemAudio, microphone };

enum class AudioCaptureErrorKind {
    serverUnavailable,  // no sound server to talk to
    noDevice,           // the server has no such source
    failed,             // the stream broke or could not be set up
};

struct AudioCaptureError {
    AudioCaptureErrorKind kind = AudioCaptureErrorKind::failed;
    QString description;  // the sound server's own words
};

// One block of captured sound: interleaved float stereo at 48 kHz.
// `captureTimeNs` is the moment of its first sample on the monotonic clock
// that frame times use too (CLOCK_MONOTONIC).
struct AudioChunk {
    int64_t captureTimeNs = 0;
    std::vector<float> samples;
    int frames() const { return static_cast<int>(samples.size() / 2); }
};

inline constexpr int kAudioSampleRate = 48000;
inline constexpr int kAudioChannels = 2;

// A running capture of one sound source. `start` connects and returns once
// the source is open (its failure is the answer to "can this source be
// recorded"); chunks then arrive on the capture's own thread.
class AudioCapture {
public:
    using ChunkHandler = std::function<void(AudioChunk &&)>;
    using FailureHandler = std::function<void(const AudioCaptureError &)>;

    virtual ~AudioCapture() = default;
    virtual std::expected<void, AudioCaptureError> start(ChunkHandler onChunk, FailureHandler onFailure) = 0;
    // Ends the capture; no handler runs after it returns.
    virtual void stop() = 0;
};

// The PulseAudio capture of a source: the default sink's monitor for system
// audio, the default (or the named) source for the microphone.
std::unique_ptr<AudioCapture> makePulseAudioCapture(AudioSourceKind kind, const std::optional<QString> &device = std::nullopt);

// True when the sound server has a source that is not the monitor of an
// output: a microphone the user could record. Waits at most two seconds.
bool pulseMicrophoneAvailable();

// Nanoseconds on the monotonic clock.
int64_t monotonicNowNs();
