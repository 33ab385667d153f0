/*
 * Encodes planar float sound to AAC and muxes it into an M4A file one encoder frame at a time.
 * open sets up the encoder, a reusable frame and the muxer and writes the header. push gathers
 * runs of any length in that frame, encodeHeldFrame stamps it with its sample position once it is
 * full, and send passes the finished packets to the file. finish has to come last, since it alone
 * drains the encoder and writes the trailer; the destructor only releases what is left.
 */
#include "modules/media/clips/NarrationAudioWriter.h"

#include "modules/media/clips/ExportTemporaryFile.h"

#include <QFile>
#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

NarrationAudioWriter::~NarrationAudioWriter()
{
    // The output is still open here when finish didn't get to close it; after a close, avio_closep
    // has left pb null.
    if (m_format) {
        if (m_format->pb) avio_closep(&m_format->pb);
        avformat_free_context(m_format);
    }
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_codec);
}

std::expected<std::unique_ptr<NarrationAudioWriter>, int> NarrationAudioWriter::open(const QString &path, int channels)
{
    std::unique_ptr<NarrationAudioWriter> w(new NarrationAudioWriter);
    w->m_channels = channels;
    const AVCodec *aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac || !(w->m_codec = avcodec_alloc_context3(aac))) return std::unexpected(0);
    AVCodecContext *c = w->m_codec;
    c->sample_rate = kSampleRate;
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&c->ch_layout, channels);
    c->bit_rate = kBitRate;
    c->time_base = AVRational{1, kSampleRate};
    // Puts the AAC setup data in the stream's header, where M4A keeps it. The flag has to be set
    // before avcodec_open2.
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c, aac, nullptr) < 0) return std::unexpected(0);

    w->m_frame = av_frame_alloc();
    w->m_packet = av_packet_alloc();
    if (!w->m_frame || !w->m_packet) return std::unexpected(0);
    w->m_frame->nb_samples = c->frame_size;
    w->m_frame->format = AV_SAMPLE_FMT_FLTP;
    w->m_frame->sample_rate = kSampleRate;
    if (av_channel_layout_copy(&w->m_frame->ch_layout, &c->ch_layout) < 0 || av_frame_get_buffer(w->m_frame, 0) < 0)
        return std::unexpected(0);

    // The "ipod" muxer writes the M4A form players expect.
    if (avformat_alloc_output_context2(&w->m_format, nullptr, "ipod", nullptr) < 0 || !w->m_format)
        return std::unexpected(0);
    AVFormatContext *f = w->m_format;
    w->m_stream = avformat_new_stream(f, nullptr);
    if (!w->m_stream || avcodec_parameters_from_context(w->m_stream->codecpar, c) < 0) return std::unexpected(0);
    // Only a request: avformat_write_header may choose another time base, which is why send
    // rescales each packet.
    w->m_stream->time_base = c->time_base;
    // The temporary file's name doesn't end in ".m4a"; the muxer is told the
    // name the file will have, so it doesn't warn about it.
    av_freep(&f->url);
    f->url = av_strdup("narration.m4a");
    if (!noteFileStep(f, avio_open(&f->pb, QFile::encodeName(path).constData(), AVIO_FLAG_WRITE), w->m_fileError) ||
        !noteFileStep(f, avformat_write_header(f, nullptr), w->m_fileError))
        return std::unexpected(w->m_fileError);
    return w;
}

bool NarrationAudioWriter::push(const float *const *planes, int samples)
{
    const int size = m_codec->frame_size;
    for (int done = 0; done < samples;) {
        // The encoder may still hold the frame it was given last.
        if (m_held == 0 && av_frame_make_writable(m_frame) < 0) return false;
        // Takes what still fits the frame: with a 1024-sample frame, 1500 samples pushed into an
        // empty one give a full frame to encode and leave 476 held for the next call.
        const int n = std::min(samples - done, size - m_held);
        for (int ch = 0; ch < m_channels; ++ch)
            std::memcpy(reinterpret_cast<float *>(m_frame->data[ch]) + m_held, planes[ch] + done, size_t(n) * sizeof(float));
        m_held += n;
        done += n;
        if (m_held == size && !encodeHeldFrame()) return false;
    }
    return true;
}

bool NarrationAudioWriter::pushSilence(long long samples)
{
    static const float zeros[4096] = {};
    const float *planes[2] = {zeros, zeros};
    while (samples > 0) {
        const int n = int(std::min<long long>(samples, 4096));
        if (!push(planes, n)) return false;
        samples -= n;
    }
    return true;
}

bool NarrationAudioWriter::encodeHeldFrame()
{
    m_frame->nb_samples = m_held;
    m_frame->pts = m_written;
    m_written += m_held;
    m_held = 0;
    const bool sent = send(m_frame);
    // Back to the full size: av_frame_make_writable sizes a fresh buffer by nb_samples, and a
    // short frame would leave too little room for the next fill.
    m_frame->nb_samples = m_codec->frame_size;
    return sent;
}

bool NarrationAudioWriter::send(AVFrame *frame)
{
    if (avcodec_send_frame(m_codec, frame) < 0) return false;
    for (;;) {
        const int got = avcodec_receive_packet(m_codec, m_packet);
        // EAGAIN means that the encoder wants more sound, EOF that the null frame from finish has
        // drained it.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
        if (got < 0) return false;
        av_packet_rescale_ts(m_packet, m_codec->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        const int written = av_write_frame(m_format, m_packet);
        av_packet_unref(m_packet);
        if (!noteFileStep(m_format, written, m_fileError)) return false;
    }
}

bool NarrationAudioWriter::finish()
{
    if (m_held > 0 && !encodeHeldFrame()) return false;
    if (!send(nullptr)) return false;
    bool ok = noteFileStep(m_format, av_write_trailer(m_format), m_fileError);
    // Closing flushes buffered bytes, so it can fail by itself; it runs even after a failed
    // trailer.
    if (!noteFileStep(m_format, avio_closep(&m_format->pb), m_fileError)) ok = false;
    return ok;
}
