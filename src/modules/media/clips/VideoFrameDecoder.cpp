/*
 * Decodes a file's video stream forward with one frame of lookahead and turns frames into upright
 * images or YUV pictures. decodeOne fills m_lookahead, next swaps it into m_frame, and frameAt
 * keeps stepping until the lookahead lies beyond the wanted time. Times have the stream's start
 * taken off, and seek adds it again. Both converters read a frame the caller passes in, so they
 * must run before further decoding overwrites it.
 */
#include "modules/media/clips/VideoFrameDecoder.h"

#include "modules/media/common/LocalMediaFile.h"

#include <QTransform>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

VideoFrameDecoder::~VideoFrameDecoder()
{
    av_frame_free(&m_frame);
    av_frame_free(&m_lookahead);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_codec);
}

std::expected<std::unique_ptr<VideoFrameDecoder>, LocalMediaInput::Error> VideoFrameDecoder::open(const QString &path)
{
    auto input = LocalMediaInput::open(path);
    if (!input) return std::unexpected(input.error());
    std::unique_ptr<VideoFrameDecoder> r(new VideoFrameDecoder);
    r->m_input = std::move(*input);
    AVFormatContext *fmt = r->m_input->format();
    const AVCodec *decoder = nullptr;
    r->m_stream = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (r->m_stream < 0 || !decoder) return std::unexpected(LocalMediaInput::Error::notMedia);
    AVStream *st = fmt->streams[r->m_stream];
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        if (int(i) != r->m_stream) fmt->streams[i]->discard = AVDISCARD_ALL;
    r->m_codec = avcodec_alloc_context3(decoder);
    if (!r->m_codec || avcodec_parameters_to_context(r->m_codec, st->codecpar) < 0)
        return std::unexpected(LocalMediaInput::Error::notMedia);
    // Zero lets FFmpeg pick the number of threads.
    r->m_codec->thread_count = 0;
    // The file's header was checked against the pixel cap when it was opened;
    // a stream that grows its picture later on meets the cap here.
    r->m_codec->max_pixels = int64_t(kMaxMediaPixelSide) * kMaxMediaPixelSide;
    if (avcodec_open2(r->m_codec, decoder, nullptr) < 0) return std::unexpected(LocalMediaInput::Error::notMedia);
    r->m_packet = av_packet_alloc();
    r->m_frame = av_frame_alloc();
    r->m_lookahead = av_frame_alloc();
    r->m_timeBase = av_q2d(st->time_base);
    r->m_origin = st->start_time != AV_NOPTS_VALUE ? double(st->start_time) * r->m_timeBase : 0.0;
    if (const uint8_t *matrix = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, nullptr)) {
        const double angle = av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
        // The angle counts counterclockwise and is NaN for an unusable matrix. -90 becomes 1
        // clockwise quarter turn; 90 gives -1, which the added 4 brings to 3.
        if (std::isfinite(angle)) r->m_quarterTurns = ((int(std::lround(-angle / 90.0)) % 4) + 4) % 4;
    }
    return r;
}

QSize VideoFrameDecoder::codedSize() const { return {m_codec->width, m_codec->height}; }

QSize VideoFrameDecoder::displaySize() const { return m_quarterTurns % 2 ? codedSize().transposed() : codedSize(); }

double VideoFrameDecoder::nominalFrameRate() const
{
    const AVStream *st = m_input->format()->streams[m_stream];
    const AVRational r = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    return r.num > 0 && r.den > 0 ? av_q2d(r) : 0.0;
}

void VideoFrameDecoder::seek(double t)
{
    const AVStream *st = m_input->format()->streams[m_stream];
    // Back to the stream's own ticks: t = 2 with an origin of 0.5 and a time base of 1/1000 gives
    // 2500.
    const int64_t target = int64_t(std::floor((t + m_origin) / m_timeBase));
    av_seek_frame(m_input->format(), m_stream, std::max<int64_t>(target, st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time),
                  AVSEEK_FLAG_BACKWARD);
    // Drops what was decoded before the jump; it also lets a drained decoder take packets again.
    avcodec_flush_buffers(m_codec);
    m_haveLookahead = false;
    m_ended = m_draining = false;
}

bool VideoFrameDecoder::decodeOne()
{
    // Decodes into m_lookahead.
    for (;;) {
        const int got = avcodec_receive_frame(m_codec, m_lookahead);
        if (got == 0) {
            const int64_t pts = m_lookahead->best_effort_timestamp != AV_NOPTS_VALUE ? m_lookahead->best_effort_timestamp
                                                                                     : m_lookahead->pts;
            // A frame without any time stamp takes the time of the current frame.
            m_lookaheadTime = pts == AV_NOPTS_VALUE ? m_time : double(pts) * m_timeBase - m_origin;
            return true;
        }
        if (got != AVERROR(EAGAIN) || m_draining) {
            m_ended = true;
            return false;
        }
        // The decoder has asked for input, so packets are read until one of this stream's is
        // handed over or the file ends.
        for (;;) {
            const int read = av_read_frame(m_input->format(), m_packet);
            if (read < 0) {
                m_draining = true;
                avcodec_send_packet(m_codec, nullptr);
                break;
            }
            const bool ours = m_packet->stream_index == m_stream;
            const int sent = ours ? avcodec_send_packet(m_codec, m_packet) : 0;
            av_packet_unref(m_packet);
            if (ours && sent != AVERROR_INVALIDDATA) break;  // a damaged packet is skipped
        }
    }
}

AVFrame *VideoFrameDecoder::next()
{
    if (!m_haveLookahead && (m_ended || !decodeOne())) return nullptr;
    m_haveLookahead = false;
    // No pixels are copied. The old frame becomes the buffer for the next decodeOne, which is what
    // ends its validity.
    std::swap(m_frame, m_lookahead);
    m_time = m_lookaheadTime;
    return m_frame;
}

AVFrame *VideoFrameDecoder::frameAt(double t, double tolerance)
{
    if (!m_frame->data[0] && !next()) return nullptr;
    for (;;) {
        if (!m_haveLookahead) {
            // At the stream's end the last frame keeps being returned.
            if (m_ended || !decodeOne()) break;
            m_haveLookahead = true;
        }
        // The frame beyond t stays in m_lookahead for the next call. With frames at 0, 0.04 and
        // 0.08, t = 0.05 returns the one at 0.04 and keeps 0.08.
        if (m_lookaheadTime > t + tolerance) break;
        next();
    }
    return m_frame;
}

QImage VideoFrameDecoder::image(AVFrame *frame, QSize box, QSize exact)
{
    if (!frame || frame->width <= 0 || frame->height <= 0) return {};
    QSize shown = m_quarterTurns % 2 ? QSize(frame->height, frame->width) : QSize(frame->width, frame->height);
    if (exact.isValid()) {
        shown = exact;
    } else if (box.isValid() && (shown.width() > box.width() || shown.height() > box.height())) {
        shown = shown.scaled(box, Qt::KeepAspectRatio);
        // A very long, thin picture could otherwise round down to a side of 0.
        shown = QSize(std::max(1, shown.width()), std::max(1, shown.height()));
    }
    // Scaling is done in the coded orientation and the turn comes last: with one quarter turn, a
    // 540x960 picture is scaled as 960x540 and then rotated.
    const QSize coded = m_quarterTurns % 2 ? shown.transposed() : shown;
    QImage out(coded, QImage::Format_RGB32);
    uint8_t *dst[4] = {out.bits(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {int(out.bytesPerLine()), 0, 0, 0};
    if (!m_toImage.scale(frame->data, frame->linesize, frame->width, frame->height, AVPixelFormat(frame->format), dst,
                         dstStride, coded.width(), coded.height(), AV_PIX_FMT_BGRA))
        return {};
    if (m_quarterTurns == 0) return out;
    return out.transformed(QTransform().rotate(90.0 * m_quarterTurns));
}

bool VideoFrameDecoder::convertToYuv(AVFrame *frame, AVFrame *yuv)
{
    // An encoder may still hold a reference to yuv's buffer; yuv then gets a buffer of its own, so
    // the earlier picture isn't overwritten.
    if (av_frame_make_writable(yuv) < 0) return false;
    return m_toYuv.scale(frame->data, frame->linesize, frame->width, frame->height, AVPixelFormat(frame->format),
                         yuv->data, yuv->linesize, yuv->width, yuv->height, AVPixelFormat(yuv->format));
}
