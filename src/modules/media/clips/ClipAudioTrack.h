#pragma once
#include "shared/ClipProject.h"
#include "modules/media/clips/LocalMediaInput.h"

#include <QString>
#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <vector>

struct AVCodecParameters;
struct AVFormatContext;
struct AVPacket;

// The sound of an exported clip, already encoded (AAC, 48 kHz stereo) and
// held as packets so the movie writer can interleave it with the picture.
// AAC runs at about 16 KB per second, so even an hour stays small.
class ClipAudioTrack {
public:
    enum class Error { noAudio, decodeFailed, encodeFailed, cancelled };

    ~ClipAudioTrack();
    ClipAudioTrack(const ClipAudioTrack &) = delete;
    ClipAudioTrack &operator=(const ClipAudioTrack &) = delete;

    static constexpr int kSampleRate = 48000;

    // Whether the file has a sound stream at all.
    static bool hasAudio(const QString &path);
    // The source's sound along the kept segments, end to end, at most
    // `maxSeconds` long. Segment times are on the container's time line
    // (timelineOrigin): a sound stream that starts after the picture, or a
    // gap in it, is filled with silence so the sound keeps its place against
    // the picture. `cancel`, when set, is checked as the sound is read;
    // `onProgress` sees the part read so far, from 0 to 1, as it grows.
    static std::expected<std::unique_ptr<ClipAudioTrack>, Error>
    splice(const QString &source, const std::vector<ClipProject::Segment> &segments, double maxSeconds,
           const std::atomic<bool> *cancel = nullptr, const std::function<void(double)> &onProgress = {});
    // Silence of the given length.
    static std::expected<std::unique_ptr<ClipAudioTrack>, Error> silence(double seconds);

    // The time, in seconds, that counts as 0 on a container's time line: the
    // container's start (the earliest of its streams). A start before 0, as
    // an encoder's priming gives, counts as 0, which is where players start.
    static double timelineOrigin(const AVFormatContext *format);

    const AVCodecParameters *parameters() const { return m_parameters; }
    // Packets with times in 1/48000 s.
    const std::vector<AVPacket *> &packets() const { return m_packets; }
    double seconds() const { return double(m_samples) / kSampleRate; }

private:
    class Encoder;
    ClipAudioTrack() = default;

    AVCodecParameters *m_parameters = nullptr;
    std::vector<AVPacket *> m_packets;
    long long m_samples = 0;
};
