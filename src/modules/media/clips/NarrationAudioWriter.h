#pragma once
#include <QString>
#include <expected>
#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

// Narration as it is made: planar float sound at 48 kHz is encoded to AAC and
// written to an M4A file straight away, so nothing grows with the clip's length.
class NarrationAudioWriter {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kBitRate = 128000;

    ~NarrationAudioWriter();
    NarrationAudioWriter(const NarrationAudioWriter &) = delete;
    NarrationAudioWriter &operator=(const NarrationAudioWriter &) = delete;

    // `channels` is 1 or 2. A failure gives the file's FFmpeg code, or 0
    // when the encoder or the muxer couldn't be set up.
    static std::expected<std::unique_ptr<NarrationAudioWriter>, int> open(const QString &path, int channels);

    int channels() const { return m_channels; }
    // The next `samples` samples, one plane per channel.
    bool push(const float *const *planes, int samples);
    bool pushSilence(long long samples);
    // Encodes what is held, ends the file and closes it.
    bool finish();
    // The file's first failure as an FFmpeg code; 0 when the file never failed.
    int fileError() const { return m_fileError; }

private:
    NarrationAudioWriter() = default;
    bool encodeHeldFrame();
    bool send(AVFrame *frame);

    int m_channels = 0;
    AVCodecContext *m_codec = nullptr;
    AVFormatContext *m_format = nullptr;
    AVStream *m_stream = nullptr;
    AVFrame *m_frame = nullptr;  // one encoder frame, filled as sound arrives
    AVPacket *m_packet = nullptr;
    int m_held = 0;              // samples in m_frame
    long long m_written = 0;     // samples handed to the encoder
    int m_fileError = 0;
};
