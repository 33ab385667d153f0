#pragma once
#include "modules/media/api/RecordingWriter.h"

#include <QImage>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

// Writes one MP4 (H.264 through libx264, AAC) with the "mp4" muxer: in
// fragments of a quarter second while recording, so what was recorded plays
// even when the process never gets to finish; finishing turns it into an
// ordinary MP4 with its index first, without encoding anything again.
// Pictures land on the frame-rate grid: each takes the frame slot nearest
// its time, or the slot after the previous picture's when that one is taken.
class Mp4WriterFfmpeg final : public RecordingWriter {
public:
    ~Mp4WriterFfmpeg() override;
    Mp4WriterFfmpeg(const Mp4WriterFfmpeg &) = delete;
    Mp4WriterFfmpeg &operator=(const Mp4WriterFfmpeg &) = delete;

    static std::expected<std::unique_ptr<Mp4WriterFfmpeg>, AnyCaptureError> create(const Mp4WriterSettings &settings);

    bool writeVideo(const QImage &picture, int64_t ptsUs) override;
    bool writeVideoFrame(EncoderFrame &frame, int64_t ptsUs) override;
    bool writeAudio(const float *interleaved, int frames) override;
    int64_t audioFramesWritten() const override { return m_audioFramesQueued; }
    bool hasAudio() const override { return m_audio != nullptr; }
    int64_t videoFramesWritten() const override { return m_videoFrames; }
    std::expected<void, AnyCaptureError> finish() override;
    bool indexFirst() const override { return m_indexFirst; }
    void cancel() override;
    const std::optional<AnyCaptureError> &failure() const override { return m_failure; }
    const std::optional<AnyCaptureError> &audioFailure() const override { return m_audioFailure; }

private:
    Mp4WriterFfmpeg() = default;
    bool encode(AVCodecContext *codec, AVStream *stream, AVFrame *frame);
    bool encodeAudioFrames(bool flushPartial);
    int64_t videoPts(int64_t ptsUs);
    void close();

    Mp4WriterSettings m_settings;
    AVFormatContext *m_format = nullptr;
    AVCodecContext *m_video = nullptr;
    AVCodecContext *m_audio = nullptr;
    AVStream *m_videoStream = nullptr;
    AVStream *m_audioStream = nullptr;
    AVFrame *m_videoFrame = nullptr;
    AVFrame *m_audioFrame = nullptr;
    AVPacket *m_packet = nullptr;
    SwsContext *m_sws = nullptr;
    std::vector<float> m_pendingAudio;  // interleaved, not yet a full encoder frame
    int64_t m_audioFramesQueued = 0;
    int64_t m_audioPts = 0;
    int64_t m_lastVideoSlot = -1;  // frame slots at the frame rate
    int64_t m_videoFrames = 0;
    bool m_headerWritten = false;
    bool m_ioOpen = false;
    bool m_indexFirst = false;
    std::optional<AnyCaptureError> m_failure;
    std::optional<AnyCaptureError> m_audioFailure;
};
