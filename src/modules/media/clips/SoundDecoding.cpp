/*
 * Opens a media file's best sound stream and decodes it frame by frame. open prepares the demuxer,
 * decoder, packet and frame, and when a step fails the destructor frees what was already made.
 * nextFrame asks the decoder first and reads packets only when it runs dry; swr stays null until a
 * caller sets it up.
 */
#include "modules/media/clips/SoundDecoding.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

std::expected<std::unique_ptr<SoundDecoding>, SoundDecoding::Error> SoundDecoding::open(const QString &path)
{
    auto input = LocalMediaInput::open(path);
    if (!input) return std::unexpected(Error::unreadable);
    auto d = std::make_unique<SoundDecoding>();
    d->input = std::move(*input);
    d->format = d->input->format();
    const AVCodec *decoder = nullptr;
    d->streamIndex = av_find_best_stream(d->format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (d->streamIndex < 0 || !decoder) return std::unexpected(Error::noSound);
    for (unsigned i = 0; i < d->format->nb_streams; ++i)
        if (int(i) != d->streamIndex) d->format->streams[i]->discard = AVDISCARD_ALL;
    d->stream = d->format->streams[d->streamIndex];
    d->packet = av_packet_alloc();
    d->frame = av_frame_alloc();
    d->codec = avcodec_alloc_context3(decoder);
    if (!d->packet || !d->frame || !d->codec || avcodec_parameters_to_context(d->codec, d->stream->codecpar) < 0 ||
        avcodec_open2(d->codec, decoder, nullptr) < 0)
        return std::unexpected(Error::decoderFailed);
    return d;
}

SoundDecoding::~SoundDecoding()
{
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&swr);
    avcodec_free_context(&codec);
}

bool SoundDecoding::nextFrame()
{
    for (;;) {
        const int got = avcodec_receive_frame(codec, frame);
        if (got == 0) return true;
        // EAGAIN asks for another packet; once draining there is none left to give, so it ends the
        // loop like EOF or a decoding error.
        if (got != AVERROR(EAGAIN) || m_draining) return false;
        if (av_read_frame(format, packet) < 0) {
            // A read error is treated like the file's end. The null packet makes the decoder
            // release the frames it still holds back.
            m_draining = true;
            avcodec_send_packet(codec, nullptr);
            continue;
        }
        if (packet->stream_index == streamIndex) avcodec_send_packet(codec, packet);
        av_packet_unref(packet);
    }
}
