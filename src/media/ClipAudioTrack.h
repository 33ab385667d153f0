#pragma once
#include "media/ClipProject.h"
#include "media/LocalMediaInput.h"

#include <QString>
#include <expected>
#include <memory>
#include <vector>

struct AVCodecParameters;
struct AVPacket;

// The sound of an exported clip, already encoded (AAC, 48 kHz stereo) and
// held as packets so the movie writer can interleave it with the picture.
// AAC runs at about 16 KB per second, so even an hour stays small.
class ClipAudioTrack {
public:
    enum class Error { noAudio, decodeFailed, encodeFailed };

    ~ClipAudioTrack();
    ClipAudioTrack(const ClipAudioTrack &) = delete;
    ClipAudioTrack &operator=(const ClipAudioTrack &) = delete;

    static constexpr int kSampleRate = 48000;

    // Whether the file has a sound stream at all.
    static bool hasAudio(const QString &path);
    // The source's sound along the kept segments, end to end, at most
    // `maxSeconds` long. A gap in the source's sound is filled with silence
    // so the sound keeps its place against the picture.
    static std::expected<std::unique_ptr<ClipAudioTrack>, Error>
    splice(const QString &source, const std::vector<ClipProject::Segment> &segments, double maxSeconds);
    // Silence of the given length.
    static std::expected<std::unique_ptr<ClipAudioTrack>, Error> silence(double seconds);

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
