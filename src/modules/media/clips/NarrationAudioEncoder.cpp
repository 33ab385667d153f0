/*
 * Gathers planar float sound into frames of 1024 samples and encodes them as AAC. push() fills one
 * reused frame, encodeHeldFrame() stamps it with its time, and send() passes the resulting packets
 * to the sink before the call returns. finish() sends the short last frame and drains the codec,
 * so no push() may follow it.
 */
#include "modules/media/clips/NarrationAudioEncoder.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

NarrationAudioEncoder::~NarrationAudioEncoder()
{
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_codec);
}

std::unique_ptr<NarrationAudioEncoder> NarrationAudioEncoder::open(int channels, long long firstSample, PacketSink sink)
{
    std::unique_ptr<NarrationAudioEncoder> e(new NarrationAudioEncoder);
    e->m_channels = channels;
    e->m_sink = std::move(sink);
    e->m_next = firstSample;
    const AVCodec *aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac || !(e->m_codec = avcodec_alloc_context3(aac))) return nullptr;
    AVCodecContext *c = e->m_codec;
    c->sample_rate = kSampleRate;
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&c->ch_layout, channels);
    c->bit_rate = kBitRate;
    c->time_base = AVRational{1, kSampleRate};
    // The codec's setup data goes into extradata, from where describe() copies it for the muxer.
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // The buffer below and the arithmetic in push() count on 1024 samples, so another frame size
    // is refused.
    if (avcodec_open2(c, aac, nullptr) < 0 || c->frame_size != kFrameSize) return nullptr;
    e->m_frame = av_frame_alloc();
    e->m_packet = av_packet_alloc();
    if (!e->m_frame || !e->m_packet) return nullptr;
    e->m_frame->nb_samples = kFrameSize;
    e->m_frame->format = AV_SAMPLE_FMT_FLTP;
    e->m_frame->sample_rate = kSampleRate;
    if (av_channel_layout_copy(&e->m_frame->ch_layout, &c->ch_layout) < 0 || av_frame_get_buffer(e->m_frame, 0) < 0)
        return nullptr;
    return e;
}

bool NarrationAudioEncoder::describe(AVCodecParameters *parameters) const
{
    return avcodec_parameters_from_context(parameters, m_codec) >= 0;
}

bool NarrationAudioEncoder::push(const float *const *planes, int samples)
{
    for (int done = 0; done < samples;) {
        // The encoder may still hold the frame it was given last.
        if (m_held == 0 && av_frame_make_writable(m_frame) < 0) return false;
        // From an empty frame, 1500 samples make one full frame and leave 476 held; the next push
        // then adds at most 548 before that frame is encoded.
        const int n = std::min(samples - done, kFrameSize - m_held);
        for (int ch = 0; ch < m_channels; ++ch)
            std::memcpy(reinterpret_cast<float *>(m_frame->data[ch]) + m_held, planes[ch] + done, size_t(n) * sizeof(float));
        m_held += n;
        done += n;
        if (m_held == kFrameSize && !encodeHeldFrame()) return false;
    }
    return true;
}

bool NarrationAudioEncoder::encodeHeldFrame()
{
    m_frame->nb_samples = m_held;
    m_frame->pts = m_next;
    m_next += m_held;
    m_held = 0;
    const bool sent = send(m_frame);
    // av_frame_make_writable() sizes a new buffer by nb_samples, so the count of a short frame
    // must not stay behind.
    m_frame->nb_samples = kFrameSize;
    return sent;
}

bool NarrationAudioEncoder::send(AVFrame *frame)
{
    if (avcodec_send_frame(m_codec, frame) < 0) return false;
    for (;;) {
        const int got = avcodec_receive_packet(m_codec, m_packet);
        // EAGAIN means the encoder wants more sound, and EOF that it is drained; both are normal
        // ends.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
        if (got < 0) return false;
        const bool taken = m_sink(m_packet);
        // m_packet is reused, so a sink that keeps a packet needs its own reference.
        av_packet_unref(m_packet);
        if (!taken) return false;
    }
}

bool NarrationAudioEncoder::finish()
{
    if (m_held > 0 && !encodeHeldFrame()) return false;
    return send(nullptr);
}
