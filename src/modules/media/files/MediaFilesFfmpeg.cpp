/*
 * Opens a media file through LocalMediaFile and reads it with FFmpeg for two answers: a preview
 * picture and a length in seconds. For the picture it seeks close to the beginning, decodes
 * forward to a suitable frame, then scales and turns that frame into a QImage. For the length it
 * first makes sure some stream has a decoder, then takes the duration the container or a stream
 * states. The two methods share no state, and each opens the file for itself.
 */
#include "modules/media/files/MediaFilesFfmpeg.h"

#include "modules/media/common/LocalMediaFile.h"

#include <QTransform>
#include <algorithm>
#include <cmath>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

// Shrinks but never enlarges: 1920x1080 within 480 gives 480x270. The floor of 1 keeps very thin
// pictures from rounding to an empty size, as 4000x2 within 100 would.
QSize fitWithin(QSize size, int side)
{
    if (size.width() <= side && size.height() <= side) return size;
    const double k = static_cast<double>(side) / std::max(size.width(), size.height());
    return QSize(std::max(1, static_cast<int>(std::lround(size.width() * k))),
                 std::max(1, static_cast<int>(std::lround(size.height() * k))));
}

// FFmpeg's free functions take the address of a pointer so they can null it; here that is the
// deleter's own copy.
struct CodecFreer { void operator()(AVCodecContext *c) const { avcodec_free_context(&c); } };
struct FrameFreer { void operator()(AVFrame *f) const { av_frame_free(&f); } };
struct PacketFreer { void operator()(AVPacket *p) const { av_packet_free(&p); } };

}  // namespace

std::optional<QImage> MediaFilesFfmpeg::firstPicture(const QString &path, int maxSide) const
{
    auto media = LocalMediaFile::open(path);
    if (!media) return std::nullopt;
    AVFormatContext *const format = media->format();
    const AVCodec *codec = nullptr;
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || !codec) return std::nullopt;
    AVStream *stream = format->streams[index];
    std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0) return std::nullopt;
    decoder->thread_count = 1;
    // A stream that grows its picture later on still never gets one above the cap.
    decoder->max_pixels = int64_t(kMaxMediaPixelSide) * kMaxMediaPixelSide;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return std::nullopt;

    // 0.1 s in the stream's own ticks: 100000 microseconds become 9000 at a time base of 1/90000.
    const int64_t target = av_rescale_q(av_rescale(1, AV_TIME_BASE, 10), AV_TIME_BASE_Q, stream->time_base);
    const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // Backward lands on a key frame at or before the target, from which decoding can start. The
    // result is not checked, so after a failed seek reading simply goes on from wherever the file
    // stands.
    av_seek_frame(format, index, start + target, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(decoder.get());

    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    std::unique_ptr<AVFrame, FrameFreer> kept(av_frame_alloc());
    bool haveFrame = false, done = false, draining = false;
    // Decode up to the first frame at or after 0.1 s; a shorter video gives its last frame.
    while (!done) {
        if (!draining) {
            const int r = av_read_frame(format, packet.get());
            if (r < 0) {
                draining = true;
                // A null packet tells the decoder that the input is over, so it hands out the
                // frames it still holds.
                avcodec_send_packet(decoder.get(), nullptr);
            } else {
                if (packet->stream_index == index) avcodec_send_packet(decoder.get(), packet.get());
                av_packet_unref(packet.get());
            }
        }
        while (true) {
            const int r = avcodec_receive_frame(decoder.get(), frame.get());
            if (r == AVERROR(EAGAIN)) break;
            // The end of the stream and a decoding error both stop here; a frame kept earlier is
            // still used.
            if (r < 0) { done = true; break; }
            // Each new frame replaces the kept one, so when the stream ends early the last decoded
            // frame is left.
            av_frame_unref(kept.get());
            av_frame_move_ref(kept.get(), frame.get());
            haveFrame = true;
            const int64_t pts = kept->best_effort_timestamp;
            // A frame without a timestamp cannot be compared with the target and is taken as it
            // is.
            if (pts == AV_NOPTS_VALUE || pts - start >= target) { done = true; break; }
        }
        // Nothing is left to feed once draining has begun, so another round could not make
        // progress.
        if (draining && !done) break;
    }
    if (!haveFrame || kept->width <= 0 || kept->height <= 0) return std::nullopt;

    // The picture as it is meant to be seen: sample aspect and rotation applied.
    QSize display(kept->width, kept->height);
    // The frame's own sample aspect goes before the stream's. Only the width is corrected: 720x576
    // with 16:15 samples is shown as 768x576.
    const AVRational sar = kept->sample_aspect_ratio.num > 0 ? kept->sample_aspect_ratio : stream->sample_aspect_ratio;
    if (sar.num > 0 && sar.den > 0 && sar.num != sar.den)
        display.setWidth(std::max(1, static_cast<int>(std::lround(kept->width * av_q2d(sar)))));
    double rotation = 0;
    size_t sideSize = 0;
    if (const uint8_t *matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &sideSize);
        matrix && sideSize >= 9 * sizeof(int32_t))
        rotation = -av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
    // Quarter turns clockwise, from 0 to 3; the mask wraps negative angles, so -90 degrees becomes
    // 3.
    const int quarter = static_cast<int>(std::lround(rotation / 90.0)) & 3;
    const QSize upright = (quarter % 2) ? display.transposed() : display;
    // The limit applies to the upright picture, but scaling comes before turning, so the size is
    // swapped back. A 1920x1080 frame with one quarter turn and a limit of 480 fits as 270x480, is
    // scaled to 480x270 and then turned.
    QSize out = fitWithin(upright, maxSide);
    if (quarter % 2) out.transpose();

    SwsContext *sws = sws_getContext(kept->width, kept->height, static_cast<AVPixelFormat>(kept->format), out.width(),
                                     out.height(), AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws) return std::nullopt;
    QImage image(out, QImage::Format_RGBA8888);
    uint8_t *dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    sws_scale(sws, kept->data, kept->linesize, 0, kept->height, dst, dstStride);
    sws_freeContext(sws);
    if (quarter) image = image.transformed(QTransform().rotate(90.0 * quarter));
    return image;
}

std::expected<double, MediaFileError> MediaFilesFfmpeg::importableLength(const QString &path) const
{
    auto media = LocalMediaFile::open(path);
    if (!media) return std::unexpected(media.error());
    const AVFormatContext *format = media->format();
    bool decodable = false;
    for (unsigned i = 0; i < format->nb_streams && !decodable; ++i) {
        const AVCodecParameters *codec = format->streams[i]->codecpar;
        decodable = (codec->codec_type == AVMEDIA_TYPE_VIDEO || codec->codec_type == AVMEDIA_TYPE_AUDIO) &&
                    avcodec_find_decoder(codec->codec_id) != nullptr;
    }
    if (!decodable) return std::unexpected(MediaFileError::undecodable);
    double seconds = 0;
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0) seconds = double(format->duration) / AV_TIME_BASE;
    // Reached without a container duration: the first stream with a positive one supplies it,
    // 450000 ticks of 1/90000 being 5 s.
    for (unsigned i = 0; seconds <= 0 && i < format->nb_streams; ++i) {
        const AVStream *s = format->streams[i];
        if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
            seconds = std::max(seconds, double(s->duration) * av_q2d(s->time_base));
    }
    // A decodable file of unknown length is still importable and counts as one second.
    return std::isfinite(seconds) && seconds > 0 ? seconds : 1.0;
}

