#pragma once
#include "modules/media/clips/LocalMediaInput.h"

#include <QString>
#include <expected>
#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;

// The best sound stream of a media file, opened for decoding with every other
// stream discarded. Owns the decoder, a packet, a frame and the resampler the
// caller sets up for the sound it wants.
struct SoundDecoding {
    enum class Error { unreadable, noSound, decoderFailed };
    static std::expected<std::unique_ptr<SoundDecoding>, Error> open(const QString &path);
    ~SoundDecoding();

    // Decodes until `frame` holds the next piece of sound: false once the
    // file is read through and the decoder drained, or it gives up. Damaged
    // packets are skipped.
    bool nextFrame();

    std::unique_ptr<LocalMediaInput> input;
    AVFormatContext *format = nullptr;
    AVStream *stream = nullptr;
    int streamIndex = -1;
    AVCodecContext *codec = nullptr;
    SwrContext *swr = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;

private:
    bool m_draining = false;
};
