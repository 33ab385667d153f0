#include "modules/media/recording/RecordedMoviesFfmpeg.h"
#include "modules/media/common/MediaError.h"
#include "modules/media/recording/Mp4IndexFirst.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QFile>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

namespace {

// From the first picture shown to the end of the last one, which lasts one
// frame. A frame is the step of the grid the pictures lie on (the greatest
// common step between their times): a recording that skipped pictures on a
// busy machine still has its pictures on its frame rate's grid, where an
// average rate or a packet's own length (the step to the next picture in
// decoding order) would stretch the last one over the gap before it. Times
// on no grid finer than 1/240 s (a variable-rate movie) take the smallest
// step instead.
std::optional<std::pair<int64_t, int64_t>> pictureTimelineEnd(std::vector<int64_t> times, int64_t lastLength,
                                                              AVRational timeBase)
{
    if (times.empty()) return std::nullopt;
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    int64_t grid = 0, smallest = 0;
    for (size_t i = 1; i < times.size(); ++i) {
        const int64_t step = times[i] - times[i - 1];
        grid = std::gcd(grid, step);
        smallest = smallest ? std::min(smallest, step) : step;
    }
    const int64_t finest = av_rescale_q(1, AVRational{1, 240}, timeBase);
    int64_t frame = grid >= std::max<int64_t>(1, finest) ? grid : smallest;
    if (frame <= 0) frame = lastLength;
    const int64_t end = times.back() + std::max<int64_t>(0, frame);
    if (end <= times.front()) return std::nullopt;
    return std::pair{times.front(), end};
}

}  // namespace

std::optional<double> recordedmovies::videoSeconds(const QString &path)
{
    AVFormatContext *fmt = nullptr;
    if (avformat_open_input(&fmt, path.toUtf8().constData(), nullptr, nullptr) < 0) return std::nullopt;
    std::optional<double> seconds;
    AVPacket *packet = av_packet_alloc();
    const int index = avformat_find_stream_info(fmt, nullptr) >= 0
                          ? av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                          : -1;
    if (index >= 0 && packet) {
        std::vector<int64_t> times;
        int64_t lastLength = 0, latest = 0;
        while (av_read_frame(fmt, packet) >= 0) {
            if (packet->stream_index == index && !(packet->flags & AV_PKT_FLAG_CORRUPT)) {
                const int64_t t = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
                if (t != AV_NOPTS_VALUE) {
                    if (times.empty() || t >= latest) {
                        latest = t;
                        lastLength = packet->duration;
                    }
                    times.push_back(t);
                }
            }
            av_packet_unref(packet);
        }
        const AVStream *stream = fmt->streams[index];
        if (const auto end = pictureTimelineEnd(std::move(times), lastLength, stream->time_base))
            seconds = double(end->second - end->first) * av_q2d(stream->time_base);
    }
    av_packet_free(&packet);
    avformat_close_input(&fmt);
    return seconds;
}

std::expected<void, AnyCaptureError> recordedmovies::finishCutOff(const QString &path)
{
    av_log_set_level(AV_LOG_ERROR);
    if (const int rc = rewriteWithIndexFirst(path, true); rc < 0)
        return std::unexpected(AnyCaptureError(mediaError(rc, QStringLiteral("Cannot finish the recording"))));
    return {};
}

bool recordedmovies::hasRecordedVideo(const QString &path)
{
    // A movie whose last write failed can hold an index and the start of a
    // fragment whose samples never reached the disk: it only counts when a
    // picture decodes from it without a fault.
    AVFormatContext *fmt = nullptr;
    if (avformat_open_input(&fmt, path.toUtf8().constData(), nullptr, nullptr) < 0) return false;
    bool ok = false;
    AVCodecContext *dec = nullptr;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    const int index = avformat_find_stream_info(fmt, nullptr) >= 0
                          ? av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                          : -1;
    const AVCodec *codec = index >= 0 ? avcodec_find_decoder(fmt->streams[index]->codecpar->codec_id) : nullptr;
    if (codec && packet && frame && (dec = avcodec_alloc_context3(codec)) &&
        avcodec_parameters_to_context(dec, fmt->streams[index]->codecpar) >= 0) {
        dec->err_recognition = AV_EF_EXPLODE;
        dec->thread_count = 1;
        if (avcodec_open2(dec, codec, nullptr) >= 0) {
            bool flushed = false;
            while (!ok) {
                const int read = av_read_frame(fmt, packet);
                if (read < 0) {
                    if (flushed) break;
                    avcodec_send_packet(dec, nullptr);
                    flushed = true;
                } else if (packet->stream_index != index) {
                    av_packet_unref(packet);
                    continue;
                } else {
                    const bool whole = !(packet->flags & AV_PKT_FLAG_CORRUPT);
                    const int sent = avcodec_send_packet(dec, packet);
                    av_packet_unref(packet);
                    if (!whole || (sent < 0 && sent != AVERROR(EAGAIN))) break;
                }
                int got = avcodec_receive_frame(dec, frame);
                if (got >= 0) ok = !frame->decode_error_flags && !(frame->flags & AV_FRAME_FLAG_CORRUPT);
                else if (got != AVERROR(EAGAIN)) break;
                if (got >= 0 && !ok) break;
            }
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    return ok;
}

std::optional<PlayableVideo> recordedmovies::playableVideo(const QString &path)
{
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext *raw = nullptr;
    const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(path);
    const int opened = avformat_open_input(&raw, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) return std::nullopt;
    auto closer = [](AVFormatContext *c) { avformat_close_input(&c); };
    std::unique_ptr<AVFormatContext, decltype(closer)> format(raw, closer);
    if (avformat_find_stream_info(format.get(), nullptr) < 0) return std::nullopt;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream *s = format->streams[i];
        if (s->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || s->codecpar->width <= 0) continue;
        double seconds = format->duration > 0 ? double(format->duration) / AV_TIME_BASE : 0;
        if (seconds <= 0 && s->duration > 0) seconds = double(s->duration) * av_q2d(s->time_base);
        if (!std::isfinite(seconds) || seconds <= 0) return std::nullopt;
        return PlayableVideo{seconds, s->codecpar->width, s->codecpar->height};
    }
    return std::nullopt;
}
