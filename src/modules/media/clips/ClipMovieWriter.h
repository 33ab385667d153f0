#pragma once
#include "modules/media/clips/ClipAudioTrack.h"

#include <QString>
#include <cstdint>
#include <expected>
#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

// Writes an exported movie: H.264 (libx264) from YUV frames, plus an
// already encoded sound track interleaved as the picture advances. The
// container is chosen by the muxer's name ("mp4", "mov", "ipod"), never
// guessed from the file name.
class ClipMovieWriter {
public:
    struct Settings {
        QString path;
        const char *muxer = "mp4";
        int width = 0;   // even
        int height = 0;  // even
        double frameRate = 30;
        int64_t bitRate = 1000000;
        const ClipAudioTrack *audio = nullptr;  // not owned; outlives the writer
    };

    ~ClipMovieWriter();
    ClipMovieWriter(const ClipMovieWriter &) = delete;
    ClipMovieWriter &operator=(const ClipMovieWriter &) = delete;

    // Fails with fileError()'s code, or 0 when the encoder refused.
    static std::expected<std::unique_ptr<ClipMovieWriter>, int> create(const Settings &settings);

    // A frame to fill (YUV 4:2:0 of the output size); the writer copies it.
    AVFrame *frame() const { return m_frame; }
    // Encodes the frame at `seconds` of output time; times must rise.
    bool write(double seconds);
    int64_t framesWritten() const { return m_frames; }
    bool finish();
    // The first failure of the file itself (opening, writing, closing) as a
    // negative FFmpeg code, AVERROR(ENOSPC) for a full disk; 0 while none.
    int fileError() const { return m_fileError; }

private:
    ClipMovieWriter() = default;
    bool open(const Settings &settings);
    bool drain(AVFrame *frame);
    bool writeAudioUpTo(double seconds);
    bool fileStep(int result);

    Settings m_settings;
    AVFormatContext *m_format = nullptr;
    AVCodecContext *m_video = nullptr;
    AVStream *m_videoStream = nullptr;
    AVStream *m_audioStream = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    size_t m_nextAudio = 0;
    int64_t m_lastPts = -1;
    int64_t m_frames = 0;
    bool m_headerWritten = false;
    int m_fileError = 0;
};
