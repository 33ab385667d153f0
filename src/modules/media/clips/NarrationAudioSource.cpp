#include "modules/media/clips/NarrationAudioSource.h"

#include "modules/media/clips/ClipAudioTrack.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace {
constexpr int kRate = 48000;
constexpr int kZeros = 4096;
// How far ahead of the first wanted sample reading starts after a seek: the
// decoder's first frames there lack what came before them.
constexpr double kSeekMargin = 0.5;
const float kSilence[kZeros] = {};
const float *const kSilentPlanes[2] = {kSilence, kSilence};
}  // namespace

NarrationAudioSource::~NarrationAudioSource()
{
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    swr_free(&m_swr);
    avcodec_free_context(&m_codec);
}

std::vector<NarrationAudioSource::Stream> NarrationAudioSource::soundStreams(const QString &path)
{
    std::vector<Stream> streams;
    auto input = LocalMediaInput::open(path);
    if (!input) return streams;
    const AVFormatContext *format = (*input)->format();
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters *p = format->streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_AUDIO) streams.push_back({int(i), p->ch_layout.nb_channels});
    }
    return streams;
}

std::unique_ptr<NarrationAudioSource> NarrationAudioSource::open(const QString &path, int stream, int channels,
                                                                 Pieces pieces)
{
    auto input = LocalMediaInput::open(path);
    if (!input) return nullptr;
    std::unique_ptr<NarrationAudioSource> s(new NarrationAudioSource);
    s->m_input = std::move(*input);
    AVFormatContext *format = s->m_input->format();
    if (stream < 0 || unsigned(stream) >= format->nb_streams) return nullptr;
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (int(i) != stream) format->streams[i]->discard = AVDISCARD_ALL;
    s->m_streamIndex = stream;
    s->m_stream = format->streams[stream];
    const AVCodec *decoder = avcodec_find_decoder(s->m_stream->codecpar->codec_id);
    s->m_packet = av_packet_alloc();
    s->m_frame = av_frame_alloc();
    s->m_codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
    if (!s->m_packet || !s->m_frame || !s->m_codec ||
        avcodec_parameters_to_context(s->m_codec, s->m_stream->codecpar) < 0 ||
        avcodec_open2(s->m_codec, decoder, nullptr) < 0)
        return nullptr;
    s->m_channels = std::clamp(channels, 1, 2);
    // Sample times count from the container's start, as the picture's do: a
    // stream's own start would move a late sound track onto the picture's 0.
    s->m_origin = ClipAudioTrack::timelineOrigin(format);
    s->m_pieces = std::move(pieces);
    const double first = s->m_pieces.empty() ? 0 : double(s->m_pieces.front().first) / kRate;
    if (first > 2 * kSeekMargin) {
        const AVRational base = s->m_stream->time_base;
        const auto target = int64_t((first - kSeekMargin + s->m_origin) / av_q2d(base));
        s->m_seeked = av_seek_frame(format, stream, target, AVSEEK_FLAG_BACKWARD) >= 0;
        if (!s->m_seeked) s->seekToStart();
    }
    return s;
}

bool NarrationAudioSource::nextFrame()
{
    for (;;) {
        const int got = avcodec_receive_frame(m_codec, m_frame);
        if (got == 0) return true;
        if (got != AVERROR(EAGAIN) || m_draining) return false;
        if (av_read_frame(m_input->format(), m_packet) < 0) {
            m_draining = true;
            avcodec_send_packet(m_codec, nullptr);
            continue;
        }
        // A damaged packet is skipped.
        if (m_packet->stream_index == m_streamIndex) avcodec_send_packet(m_codec, m_packet);
        av_packet_unref(m_packet);
    }
}

// Back to the file's start, for a file whose seeking went past where it was asked to.
void NarrationAudioSource::seekToStart()
{
    m_seeked = false;
    avformat_seek_file(m_input->format(), -1, INT64_MIN, INT64_MIN, 0, 0);
    avcodec_flush_buffers(m_codec);
    m_draining = false;
}

NarrationAudioSource::Step NarrationAudioSource::step(const Sink &sink)
{
    if (m_piece >= m_pieces.size()) return Step::done;
    if (nextFrame()) return convert(m_frame, sink) ? Step::more : Step::failed;
    if (m_swr && !convert(nullptr, sink)) return Step::failed;
    // A stream that ends early: the rest of the pieces is silent.
    for (; m_piece < m_pieces.size(); ++m_piece) {
        for (long long left = m_pieces[m_piece].second - std::max(m_pieces[m_piece].first, m_position); left > 0;) {
            const int n = int(std::min<long long>(left, kZeros));
            if (!sink(kSilentPlanes, n)) return Step::failed;
            left -= n;
        }
    }
    return Step::done;
}

double NarrationAudioSource::progress() const
{
    if (m_pieces.empty() || m_piece >= m_pieces.size()) return 1;
    return std::clamp(double(m_position) / double(m_pieces.back().second), 0.0, 1.0);
}

// Hands the run [m_position, m_position + n) to the sink where it falls
// inside the wanted pieces.
bool NarrationAudioSource::take(const float *const *planes, long long n, const Sink &sink)
{
    const long long runStart = m_position;
    m_position += n;
    while (m_piece < m_pieces.size()) {
        const auto [from, to] = m_pieces[m_piece];
        const long long a = std::max(from, runStart), b = std::min(to, runStart + n);
        if (b > a) {
            const float *offset[2] = {planes[0] + (a - runStart), m_channels > 1 ? planes[1] + (a - runStart) : nullptr};
            if (!sink(offset, int(b - a))) return false;
        }
        if (to > runStart + n) break;
        ++m_piece;
    }
    return true;
}

bool NarrationAudioSource::silence(long long n, const Sink &sink)
{
    for (; n > 0; n -= kZeros)
        if (!take(kSilentPlanes, std::min<long long>(n, kZeros), sink)) return false;
    return true;
}

bool NarrationAudioSource::convert(AVFrame *in, const Sink &sink)
{
    // Sound the decoder already gives as planar float at 48 kHz with the
    // wanted channels goes on as it is: no resampler, no copy.
    const bool plain = in && !m_swr && in->format == AV_SAMPLE_FMT_FLTP && in->sample_rate == kRate &&
                       in->ch_layout.nb_channels == m_channels;
    if (in && !plain && !m_swr) {
        AVChannelLayout layout{};
        av_channel_layout_default(&layout, m_channels);
        if (swr_alloc_set_opts2(&m_swr, &layout, AV_SAMPLE_FMT_FLTP, kRate, &in->ch_layout, AVSampleFormat(in->format),
                                in->sample_rate, 0, nullptr) < 0 ||
            swr_init(m_swr) < 0)
            return false;
    }
    if (!m_started || (in && in->pts != AV_NOPTS_VALUE)) {
        const double t = in && in->pts != AV_NOPTS_VALUE ? double(in->pts) * av_q2d(m_stream->time_base) - m_origin : 0.0;
        const long long at = std::llround(t * kRate) - (m_swr ? swr_get_delay(m_swr, kRate) : 0);
        const long long firstWanted = m_pieces.empty() ? 0 : m_pieces.front().first;
        if (!m_started && m_seeked && at > firstWanted) {
            // The seek went past the first wanted sample: read from the start.
            seekToStart();
            return true;
        }
        // Sound before the first wanted sample is dropped; sound that starts
        // after it gets silence ahead of it, however short.
        if (!m_started) m_position = std::min(at, firstWanted);
        const long long tolerance = m_started ? kRate / 50 : 0;
        m_started = true;
        // Sound missing from the stream: silence keeps the rest in place.
        if (at - m_position > tolerance && !silence(at - m_position, sink)) return false;
    }
    if (plain) {
        const float *planes[2] = {reinterpret_cast<const float *>(in->extended_data[0]),
                                  m_channels > 1 ? reinterpret_cast<const float *>(in->extended_data[1]) : nullptr};
        return take(planes, in->nb_samples, sink);
    }
    const int capacity = swr_get_out_samples(m_swr, in ? in->nb_samples : 0) + 32;
    uint8_t *out[2];
    for (int ch = 0; ch < m_channels; ++ch) {
        if (m_converted[ch].size() < size_t(capacity)) m_converted[ch].resize(size_t(capacity));
        out[ch] = reinterpret_cast<uint8_t *>(m_converted[ch].data());
    }
    const int n = swr_convert(m_swr, out, capacity, in ? const_cast<const uint8_t **>(in->extended_data) : nullptr,
                              in ? in->nb_samples : 0);
    if (n < 0) return false;
    const float *planes[2] = {m_converted[0].data(), m_channels > 1 ? m_converted[1].data() : nullptr};
    return take(planes, n, sink);
}
