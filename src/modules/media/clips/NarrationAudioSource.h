#pragma once
#include "modules/media/clips/LocalMediaInput.h"

#include <QString>
#include <expected>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;

// One sound stream of a file as the narration takes it: decoded, made planar
// float at 48 kHz with the narration's channel count, and cut to the wanted
// pieces of the container's time line (see ClipAudioTrack::timelineOrigin).
// Sound missing from the stream, ahead of it, in a gap or after its end,
// comes out as silence, so every source of a narration gives the same length.
class NarrationAudioSource {
public:
    // [from, to) sample positions at 48 kHz on the container's time line.
    using Pieces = std::vector<std::pair<long long, long long>>;
    // Takes the next run of sound, one plane per channel; false stops the reading.
    using Sink = std::function<bool(const float *const *planes, int samples)>;
    enum class Step { more, done, failed };

    ~NarrationAudioSource();
    NarrationAudioSource(const NarrationAudioSource &) = delete;
    NarrationAudioSource &operator=(const NarrationAudioSource &) = delete;

    struct Stream {
        int index;
        int channels;  // 0 when the file doesn't say
    };
    // The file's sound streams in their order; empty when it has none or
    // can't be read.
    static std::vector<Stream> soundStreams(const QString &path);

    // Opens stream `stream` of the file to give `channels` channels along
    // `pieces`. Pieces that start well into the file are reached by seeking.
    static std::unique_ptr<NarrationAudioSource> open(const QString &path, int stream, int channels, Pieces pieces);

    // Decodes the next piece of the stream and hands what falls inside the
    // wanted pieces to `sink`; at the stream's end, the rest of the pieces
    // as silence, then `done`.
    Step step(const Sink &sink);
    // The part of the wanted pieces read so far, from 0 to 1.
    double progress() const;

private:
    NarrationAudioSource() = default;
    bool nextFrame();
    void seekToStart();
    bool convert(AVFrame *in, const Sink &sink);
    bool take(const float *const *planes, long long n, const Sink &sink);
    bool silence(long long n, const Sink &sink);

    std::unique_ptr<LocalMediaInput> m_input;
    AVStream *m_stream = nullptr;
    int m_streamIndex = -1;
    AVCodecContext *m_codec = nullptr;
    SwrContext *m_swr = nullptr;
    bool m_plain = false;  // the decoder's sound is already what the narration takes
    AVPacket *m_packet = nullptr;
    AVFrame *m_frame = nullptr;
    bool m_draining = false;
    bool m_seeked = false;  // reading began by seeking, not at the file's start
    int m_channels = 0;
    double m_origin = 0;
    Pieces m_pieces;
    size_t m_piece = 0;
    long long m_position = 0;  // time line position of the next converted sample
    bool m_started = false;
    std::vector<float> m_converted[2];
};
