#pragma once
#include <functional>
#include <memory>

struct AVCodecContext;
struct AVCodecParameters;
struct AVFrame;
struct AVPacket;

// The narration's AAC encoding: planar float sound at 48 kHz in, packets out
// as they are made, their times in samples on the narration's time line.
class NarrationAudioEncoder {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kBitRate = 128000;
    static constexpr int kFrameSize = 1024;
    // Takes a packet (times in 1/48000 s); false stops the encoding.
    using PacketSink = std::function<bool(AVPacket *packet)>;

    ~NarrationAudioEncoder();
    NarrationAudioEncoder(const NarrationAudioEncoder &) = delete;
    NarrationAudioEncoder &operator=(const NarrationAudioEncoder &) = delete;

    // `channels` is 1 or 2; the first sample pushed is sample `firstSample`
    // of the narration. Null when the encoder can't be set up.
    static std::unique_ptr<NarrationAudioEncoder> open(int channels, long long firstSample, PacketSink sink);

    int channels() const { return m_channels; }
    // What a muxer needs to know of the stream; the same for every encoder
    // of the same channel count.
    bool describe(AVCodecParameters *parameters) const;
    // The next `samples` samples, one plane per channel.
    bool push(const float *const *planes, int samples);
    // Encodes what is held and drains the encoder.
    bool finish();

private:
    NarrationAudioEncoder() = default;
    bool encodeHeldFrame();
    bool send(AVFrame *frame);

    int m_channels = 0;
    PacketSink m_sink;
    AVCodecContext *m_codec = nullptr;
    AVFrame *m_frame = nullptr;  // one encoder frame, filled as sound arrives
    AVPacket *m_packet = nullptr;
    int m_held = 0;              // samples in m_frame
    long long m_next = 0;        // time of the next frame's first sample
};
