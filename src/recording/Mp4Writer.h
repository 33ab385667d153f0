#pragma once
#include "capture/CaptureErrors.h"

#include <QImage>
#include <QString>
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

struct Mp4WriterSettings {
    QString path;
    int width = 0;   // even
    int height = 0;  // even
    int fps = 30;
    int64_t bitRate = 0;
    bool withAudio = false;  // an AAC track, 48 kHz stereo 128 kbit/s
};

// Writes one MP4 (H.264 through libx264, AAC) with the "mp4" muxer: in
// fragments of a quarter second while recording, so what was recorded plays
// even when the process never gets to finish; finishing turns it into an
// ordinary MP4 with its index first, without encoding anything again. Not
// thread-safe: one thread owns it from creation to finish.
class Mp4Writer {
public:
    ~Mp4Writer();
    Mp4Writer(const Mp4Writer &) = delete;
    Mp4Writer &operator=(const Mp4Writer &) = delete;

    // Creates the file and writes its header; every stream is declared here.
    static std::expected<std::unique_ptr<Mp4Writer>, AnyCaptureError> create(const Mp4WriterSettings &settings);

    // A BGRA picture of any size (scaled to the output size) at `ptsUs`
    // microseconds after the start of the file. Times must rise. Pictures
    // land on the frame-rate grid: each takes the frame slot nearest its
    // time, or the slot after the previous picture's when that one is taken.
    bool writeVideo(const QImage &picture, int64_t ptsUs);
    // A YUV 4:2:0 frame of the output size; the encoder copies it, so the
    // caller may reuse it once this returns.
    bool writeVideoFrame(AVFrame *frame, int64_t ptsUs);
    // Interleaved stereo float samples appended right after the previous ones.
    bool writeAudio(const float *interleaved, int frames);
    int64_t audioFramesWritten() const { return m_audioFramesQueued; }
    bool hasAudio() const { return m_audio != nullptr; }
    int64_t videoFramesWritten() const { return m_videoFrames; }

    // Drains the encoders and completes the file.
    std::expected<void, AnyCaptureError> finish();
    // After a successful finish: false when the fragmented movie could not be
    // rewritten and was kept as it is (it still plays).
    bool indexFirst() const { return m_indexFirst; }
    // Completes a movie whose writer never finished it (its process was
    // killed or crashed): the whole fragments are copied into an ordinary MP4
    // with its index first, which takes the file's place. On failure the
    // file is left as it was. Reads and writes the whole file: never on the
    // GUI thread.
    static std::expected<void, AnyCaptureError> finishCutOff(const QString &path);
    // True while the file is still the fragmented movie written during a
    // recording; false once finished, or when it is no MP4 at all.
    static bool isFragmented(const QString &path);

    // Closes the file without completing it.
    void cancel();
    // The first failure met while writing, if any.
    const std::optional<AnyCaptureError> &failure() const { return m_failure; }
    // The writing failed because the disk (or the user's quota) is full.
    bool diskFull() const;
    // Cuts a fragmented movie whose writing stopped mid-way (a full disk)
    // back to its last whole fragment, so that what remains reads without a
    // fault; also frees the space the broken tail took. False when the file
    // can't be read or holds no whole fragment.
    static bool trimToWholeFragments(const QString &path);
    // How long the video track that plays lasts, in seconds; nothing when
    // the file holds no video that can be read.
    static std::optional<double> videoSeconds(const QString &path);
    // The failure that silenced the audio track, if any.
    const std::optional<AnyCaptureError> &audioFailure() const { return m_audioFailure; }

private:
    Mp4Writer() = default;
    bool encode(AVCodecContext *codec, AVStream *stream, AVFrame *frame);
    bool encodeAudioFrames(bool flushPartial);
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
    int64_t videoPts(int64_t ptsUs);
    int64_t m_videoFrames = 0;
    bool m_headerWritten = false;
    bool m_ioOpen = false;
    bool m_indexFirst = false;
    std::optional<AnyCaptureError> m_failure;
    std::optional<AnyCaptureError> m_audioFailure;
};

// True when the file holds a video track of positive duration.
bool hasRecordedVideo(const QString &path);
