#pragma once
#include <QString>
#include <expected>
#include <memory>

struct AVCodecParameters;
struct AVFormatContext;
struct AVPacket;
struct AVStream;

// The narration's M4A file: one AAC stream whose packets come in order.
class NarrationAudioFile {
public:
    ~NarrationAudioFile();
    NarrationAudioFile(const NarrationAudioFile &) = delete;
    NarrationAudioFile &operator=(const NarrationAudioFile &) = delete;

    // A failure gives the file's FFmpeg code, or 0 when the muxer couldn't
    // be set up.
    static std::expected<std::unique_ptr<NarrationAudioFile>, int> open(const QString &path,
                                                                       const AVCodecParameters *stream);

    // A packet with times in 1/48000 s; it stays the caller's.
    bool write(AVPacket *packet);
    // Ends the file and closes it.
    bool finish();
    // The file's first failure as an FFmpeg code; 0 when the file never failed.
    int error() const { return m_error; }

private:
    NarrationAudioFile() = default;
    AVFormatContext *m_format = nullptr;
    AVStream *m_stream = nullptr;
    int m_error = 0;
};
