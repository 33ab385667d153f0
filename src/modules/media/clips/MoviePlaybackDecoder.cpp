/*
 * Decodes one local movie into a single queue of upright pictures and resampled sound. open()
 * checks the file, opens decoders for the best picture and sound streams and fills in the probe.
 * next() reads packets, sends them to the matching decoder and lets Impl::drain() turn decoded
 * frames into queue entries until one can be returned. seek() moves the reader and clears the
 * queue, decoders and resampler together, as they all hold data from the old position. The packet,
 * frame and converters are reused between calls without a lock, so calls must not overlap.
 */
#include "modules/media/clips/MoviePlaybackDecoder.h"

#include "modules/media/common/LocalMediaFile.h"
#include "platform/AudioCapture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QFile>
#include <QTransform>

#include <cmath>
#include <deque>
#include <optional>

namespace {

// The FFmpeg free functions want the address of a pointer so that they can null it. The parameter
// is a local copy whose address serves for that.
struct CodecFreer {
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct FrameFreer {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketFreer {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct SwrFreer {
    void operator()(SwrContext *s) const { swr_free(&s); }
};

// Gives null when there is no decoder or it can't be set up; open() then goes on with the other
// stream alone, if that one can be decoded.
std::unique_ptr<AVCodecContext, CodecFreer> openDecoder(AVStream *stream)
{
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return {};
    std::unique_ptr<AVCodecContext, CodecFreer> ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), stream->codecpar) < 0) return {};
    ctx->thread_count = 0;  // as many as the machine has
    // The header was checked against the pixel cap when the file was opened;
    // a stream that grows its picture later on meets the cap here.
    ctx->max_pixels = int64_t(kMaxMediaPixelSide) * kMaxMediaPixelSide;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return {};
    return ctx;
}

int rotationOf(const AVStream *stream)
{
    size_t size = 0;
    const uint8_t *matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t)) return 0;
    // The matrix turns counter-clockwise; the picture is shown turned the
    // other way, in whole quarter turns.
    const double degrees = -av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
    // If the matrix reads as 90 degrees, degrees is -90 and the rounded quarter is -1. C++ keeps
    // the sign in %, so 4 is added and the result is 270.
    int quarter = static_cast<int>(std::lround(degrees / 90.0)) % 4;
    if (quarter < 0) quarter += 4;
    return quarter * 90;
}

}  // namespace

// format is borrowed from media, which must live as long as it is used. media is declared first
// and so destroyed last, after the decoders.
struct MoviePlaybackDecoder::Impl {
    std::optional<LocalMediaFile> media;
    AVFormatContext *format = nullptr;
    std::unique_ptr<AVCodecContext, CodecFreer> video;
    std::unique_ptr<AVCodecContext, CodecFreer> audio;
    int videoIndex = -1;
    int audioIndex = -1;
    std::unique_ptr<AVPacket, PacketFreer> packet{av_packet_alloc()};
    std::unique_ptr<AVFrame, FrameFreer> frame{av_frame_alloc()};
    std::unique_ptr<SwrContext, SwrFreer> swr;
    SwsContext *sws = nullptr;
    int swsWidth = 0, swsHeight = 0, swsFormat = -1;
    int rotation = 0;
    bool ended = false;
    std::deque<MediaOutput> ready;

    ~Impl() { sws_freeContext(sws); }

    double seconds(int64_t ts, const AVStream *s) const
    {
        // NAN marks a missing timestamp; drain() drops such frames, as they can't be placed in
        // time.
        return ts == AV_NOPTS_VALUE ? NAN : double(ts) * av_q2d(s->time_base);
    }

    QImage picture(const AVFrame *f)
    {
        // Frames can change size or format in mid-stream, so the converter is rebuilt when a frame
        // differs from the one it was made for.
        if (!sws || swsWidth != f->width || swsHeight != f->height || swsFormat != f->format) {
            sws_freeContext(sws);
            sws = sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width, f->height,
                                 AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            swsWidth = f->width;
            swsHeight = f->height;
            swsFormat = f->format;
        }
        if (!sws) return {};
        // Format_RGB32 is a 32-bit word that a little-endian machine stores as the bytes B, G, R,
        // A, which is the layout of AV_PIX_FMT_BGRA.
        QImage image(f->width, f->height, QImage::Format_RGB32);
        uint8_t *dst[4] = {image.bits(), nullptr, nullptr, nullptr};
        int dstStride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
        sws_scale(sws, f->data, f->linesize, 0, f->height, dst, dstStride);
        if (rotation) image = image.transformed(QTransform().rotate(rotation));
        return image;
    }

    std::vector<float> sound(const AVFrame *f)
    {
        if (!swr) {
            SwrContext *raw = nullptr;
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            if (swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_FLT, kAudioSampleRate, const_cast<AVChannelLayout *>(&f->ch_layout),
                                    static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr) < 0 ||
                swr_init(raw) < 0) {
                swr_free(&raw);
                return {};
            }
            swr.reset(raw);
        }
        // An upper bound that includes samples the resampler still holds; the vector is cut to the
        // real count afterwards. A failed conversion leaves it empty, and drain() drops it.
        const int capacity = swr_get_out_samples(swr.get(), f->nb_samples);
        if (capacity <= 0) return {};
        std::vector<float> out(static_cast<size_t>(capacity) * kAudioChannels);
        uint8_t *dst[1] = {reinterpret_cast<uint8_t *>(out.data())};
        const int got = swr_convert(swr.get(), dst, capacity, const_cast<const uint8_t **>(f->extended_data), f->nb_samples);
        out.resize(static_cast<size_t>(std::max(got, 0)) * kAudioChannels);
        return out;
    }

    void drain(AVCodecContext *ctx, bool isVideo)
    {
        // One packet may give no frame or several. The loop ends when the decoder wants more
        // input, has been emptied or fails.
        while (avcodec_receive_frame(ctx, frame.get()) == 0) {
            const AVStream *s = format->streams[isVideo ? videoIndex : audioIndex];
            MediaOutput out;
            out.pts = seconds(frame->best_effort_timestamp, s);
            if (isVideo) {
                out.kind = MediaOutput::Kind::video;
                out.duration = frame->pkt_duration > 0 ? seconds(frame->pkt_duration, s) : 0;
                out.image = picture(frame.get());
                if (out.image.isNull()) continue;
            } else {
                out.kind = MediaOutput::Kind::audio;
                out.samples = sound(frame.get());
                // With two channels at 48 kHz, 2048 floats are 1024 samples per channel, about
                // 0.0213 s.
                out.duration = double(out.samples.size() / kAudioChannels) / kAudioSampleRate;
                if (out.samples.empty()) continue;
            }
            if (std::isnan(out.pts)) continue;
            ready.push_back(std::move(out));
            av_frame_unref(frame.get());
        }
    }
};

MoviePlaybackDecoder::~MoviePlaybackDecoder() = default;

std::unique_ptr<MoviePlaybackDecoder> MoviePlaybackDecoder::open(const QString &path, QString *error)
{
    auto fail = [&](const QString &why) -> std::unique_ptr<MoviePlaybackDecoder> {
        if (error) *error = why;
        return {};
    };
    std::unique_ptr<MoviePlaybackDecoder> source(new MoviePlaybackDecoder);
    source->d = std::make_unique<Impl>();
    Impl &d = *source->d;
    // A movie chosen by the user may be a playlist in disguise: only the
    // file itself is read, never another file or a network address.
    auto opened = LocalMediaFile::open(path);
    if (!opened) return fail(localMediaErrorText(opened.error()));
    d.media.emplace(std::move(*opened));
    d.format = d.media->format();
    AVFormatContext *raw = d.format;
    d.videoIndex = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    d.audioIndex = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    MediaProbe &p = source->m_probe;
    if (d.videoIndex >= 0) {
        AVStream *s = raw->streams[d.videoIndex];
        d.video = openDecoder(s);
        if (d.video) {
            p.hasVideo = true;
            p.naturalSize = QSize(s->codecpar->width, s->codecpar->height);
            d.rotation = rotationOf(s);
            p.rotation = d.rotation;
            // A quarter turn swaps the sides: 1920x1080 with rotation 90 is shown as 1080x1920,
            // while 180 keeps the size.
            p.displaySize = d.rotation % 180 ? p.naturalSize.transposed() : p.naturalSize;
            const AVRational rate = av_guess_frame_rate(raw, s, nullptr);
            if (rate.num > 0 && rate.den > 0) p.frameRate = av_q2d(rate);
        }
    }
    if (d.audioIndex >= 0) {
        d.audio = openDecoder(raw->streams[d.audioIndex]);
        p.hasAudio = d.audio != nullptr;
    }
    if (!p.hasVideo && !p.hasAudio) return fail(QStringLiteral("The movie holds no picture or sound that can be played."));
    // The longest of the container's and the chosen streams' durations wins; 0 means that none of
    // them is known.
    double duration = raw->duration > 0 ? double(raw->duration) / AV_TIME_BASE : 0;
    for (int index : {d.videoIndex, d.audioIndex}) {
        if (index < 0) continue;
        const AVStream *s = raw->streams[index];
        if (s->duration > 0) duration = std::max(duration, double(s->duration) * av_q2d(s->time_base));
    }
    p.duration = duration;
    // Packets of other streams would be read only to be dropped, so the demuxer is told to skip
    // them.
    for (unsigned i = 0; i < raw->nb_streams; ++i)
        if (int(i) != d.videoIndex && int(i) != d.audioIndex) raw->streams[i]->discard = AVDISCARD_ALL;
    return source;
}

bool MoviePlaybackDecoder::seek(double seconds)
{
    Impl &i = *d;
    i.ready.clear();
    i.ended = false;
    // Stream -1 counts in microseconds: 2.5 s becomes 2500000, and negative times become 0. With
    // ts as the upper bound the reader aims at or before it, usually at a key frame, so the first
    // outputs may precede the requested time.
    const int64_t ts = static_cast<int64_t>(std::max(0.0, seconds) * AV_TIME_BASE);
    const bool ok = avformat_seek_file(i.format, -1, INT64_MIN, ts, ts, AVSEEK_FLAG_BACKWARD) >= 0 ||
                    av_seek_frame(i.format, -1, ts, AVSEEK_FLAG_BACKWARD) >= 0;
    // Flushing drops what was decoded from the old position, and also lets a decoder that was
    // drained at the end take packets again.
    if (i.video) avcodec_flush_buffers(i.video.get());
    if (i.audio) avcodec_flush_buffers(i.audio.get());
    // Resampling keeps a few samples of the old position: start afresh.
    i.swr.reset();
    return ok;
}

MediaOutput MoviePlaybackDecoder::next()
{
    Impl &i = *d;
    while (i.ready.empty()) {
        // Once the end is reached and the queue is empty, calls give a default MediaOutput until
        // seek() clears ended.
        if (i.ended) return {};
        const int read = av_read_frame(i.format, i.packet.get());
        if (read < 0) {
            // The end: what the decoders still hold comes out now.
            i.ended = true;
            if (i.video) {
                avcodec_send_packet(i.video.get(), nullptr);
                i.drain(i.video.get(), true);
            }
            if (i.audio) {
                avcodec_send_packet(i.audio.get(), nullptr);
                i.drain(i.audio.get(), false);
            }
            if (read != AVERROR_EOF && i.ready.empty()) {
                MediaOutput error;
                error.kind = MediaOutput::Kind::error;
                return error;
            }
            continue;
        }
        const int index = i.packet->stream_index;
        AVCodecContext *ctx = index == i.videoIndex ? i.video.get() : index == i.audioIndex ? i.audio.get() : nullptr;
        // A packet the decoder refuses is skipped and reading goes on, so one damaged packet
        // doesn't stop playback. An accepted packet is drained at once, which leaves the decoder
        // ready for the next.
        if (ctx && avcodec_send_packet(ctx, i.packet.get()) >= 0) i.drain(ctx, ctx == i.video.get());
        av_packet_unref(i.packet.get());
    }
    MediaOutput out = std::move(i.ready.front());
    i.ready.pop_front();
    return out;
}
