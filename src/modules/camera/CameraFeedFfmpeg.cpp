#include "modules/camera/CameraFeedFfmpeg.h"
#include "modules/media/common/MediaError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <mutex>

namespace {

// A device that neither opens nor delivers within this time counts as gone.
constexpr int64_t kOpenTimeoutNs = 5'000'000'000;
constexpr int64_t kReadTimeoutNs = 5'000'000'000;

// Fixed texts only: a pattern is chosen by name, never by its graph.
constexpr const char *kColourBars = "testsrc2=size=1280x720:rate=30";

// The photo the "portrait" pattern loops: the person the segmentation
// tests know, from the sources (a build's test camera only).
constexpr const char *kPortraitPicture = VELLUMARK_TEST_CAMERA_PICTURE;

// A value as av_get_token reads it back unchanged: single-quoted, each
// quote of its own closed, escaped and reopened.
QByteArray quotedToken(const QByteArray &value)
{
    QByteArray out("'");
    for (char c : value) out += c == '\'' ? QByteArray("'\\''") : QByteArray(1, c);
    return out + '\'';
}

// Text inside one filter's arguments, escaped for the graph parser, which
// reads them with av_get_token up to "[],;" before the filter sees them.
QByteArray graphEscaped(const QByteArray &arguments)
{
    QByteArray out;
    for (char c : arguments) {
        if (QByteArrayView("\\'[],;").contains(c) || c == ' ' || c == '\t' || c == '\n' || c == '\r') out += '\\';
        out += c;
    }
    return out;
}

int64_t steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::once_flag g_devicesRegistered;

}  // namespace

int CameraFeedFfmpeg::interruptCallback(void *opaque)
{
    auto *self = static_cast<CameraFeedFfmpeg *>(opaque);
    if (self->m_interrupted.load()) return 1;
    const int64_t deadline = self->m_deadlineNs.load();
    return deadline > 0 && steadyNowNs() > deadline ? 1 : 0;
}

QByteArray CameraFeedFfmpeg::pictureLoopGraph(const QString &jpeg)
{
    // The JPEG reader of a stream, not the image sequence one, which would
    // read a "%d" in the name as a number. The one picture is repeated
    // forever, stamped at 30 a second.
    const QByteArray movie = QByteArray("filename=") + quotedToken(jpeg.toUtf8()) + ":f=jpeg_pipe";
    return QByteArray("movie=") + graphEscaped(movie) +
           ",loop=loop=-1:size=1,settb=AVTB,setpts=N/30/TB,crop=w=iw:h=iw*9/16:x=0:y=0,scale=1280:720";
}

std::expected<std::unique_ptr<CameraFeedFfmpeg>, AnyCaptureError> CameraFeedFfmpeg::openPictureLoop(const QString &jpeg)
{
    std::call_once(g_devicesRegistered, [] { avdevice_register_all(); });
    return openInput(pictureLoopGraph(jpeg), "lavfi", false);
}

std::expected<std::unique_ptr<CameraFeedFfmpeg>, AnyCaptureError> CameraFeedFfmpeg::open(const CameraFeedSource &source)
{
    std::call_once(g_devicesRegistered, [] { avdevice_register_all(); });
    if (source.kind == CameraFeedSource::Kind::device) return openInput(source.name.toUtf8(), "video4linux2", true);
    if (!isCameraTestPatternName(source.name)) return std::unexpected(AnyCaptureError(RecordingError::cameraUnavailable));
    if (source.name == QLatin1String("portrait")) return openPictureLoop(QString::fromUtf8(kPortraitPicture));
    return openInput(kColourBars, "lavfi", false);
}

std::expected<std::unique_ptr<CameraFeedFfmpeg>, AnyCaptureError> CameraFeedFfmpeg::openInput(const QByteArray &url,
                                                                                              const char *format, bool device)
{
    const AVInputFormat *inputFormat = av_find_input_format(format);
    if (!inputFormat) return std::unexpected(AnyCaptureError(RecordingError::cameraUnavailable));

    std::unique_ptr<CameraFeedFfmpeg> feed(new CameraFeedFfmpeg);
    feed->m_format = avformat_alloc_context();
    if (!feed->m_format) return std::unexpected(AnyCaptureError(RecordingError::writerFailed));
    feed->m_format->interrupt_callback = {&CameraFeedFfmpeg::interruptCallback, feed.get()};
    feed->m_deadlineNs = steadyNowNs() + kOpenTimeoutNs;
    AVDictionary *options = nullptr;
    if (device) {
        // Read without blocking, so the deadline above holds for a device
        // that stops answering.
        feed->m_format->flags |= AVFMT_FLAG_NONBLOCK;
    }
    int err = avformat_open_input(&feed->m_format, url.constData(), inputFormat, &options);
    av_dict_free(&options);
    if (err < 0) {
        feed->m_format = nullptr;  // freed by the failed open
        return std::unexpected(AnyCaptureError(mediaError(err, QStringLiteral("open the camera"))));
    }
    if ((err = avformat_find_stream_info(feed->m_format, nullptr)) < 0)
        return std::unexpected(AnyCaptureError(mediaError(err, QStringLiteral("read the camera"))));
    feed->m_stream = av_find_best_stream(feed->m_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (feed->m_stream < 0) return std::unexpected(AnyCaptureError(RecordingError::cameraUnavailable));
    const AVCodecParameters *par = feed->m_format->streams[feed->m_stream]->codecpar;
    const AVCodec *decoder = avcodec_find_decoder(par->codec_id);
    if (!decoder || par->width <= 0 || par->height <= 0)
        return std::unexpected(AnyCaptureError(RecordingError::cameraUnavailable));
    feed->m_codec = avcodec_alloc_context3(decoder);
    if (!feed->m_codec || avcodec_parameters_to_context(feed->m_codec, par) < 0 ||
        (err = avcodec_open2(feed->m_codec, decoder, nullptr)) < 0)
        return std::unexpected(AnyCaptureError(RecordingError::writerFailed));
    feed->m_packet = av_packet_alloc();
    feed->m_frame = av_frame_alloc();
    if (!feed->m_packet || !feed->m_frame) return std::unexpected(AnyCaptureError(RecordingError::writerFailed));
    feed->m_deadlineNs = 0;
    feed->m_size = QSize(par->width, par->height);
    return feed;
}

CameraFeedFfmpeg::~CameraFeedFfmpeg()
{
    sws_freeContext(m_sws);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_codec);
    avformat_close_input(&m_format);
}

CameraFeed::Step CameraFeedFfmpeg::next()
{
    for (;;) {
        if (m_interrupted.load()) return Step::ended;
        // A packet may hold more than one picture: those come first.
        if (avcodec_receive_frame(m_codec, m_frame) == 0) return Step::picture;
        m_deadlineNs = steadyNowNs() + kReadTimeoutNs;
        const int err = av_read_frame(m_format, m_packet);
        if (err == AVERROR(EAGAIN)) return Step::waiting;  // a non-blocking device with nothing yet
        if (err < 0) return Step::ended;                    // gone, or stopped
        if (m_packet->stream_index == m_stream) (void)avcodec_send_packet(m_codec, m_packet);
        av_packet_unref(m_packet);
    }
}

std::optional<int64_t> CameraFeedFfmpeg::pictureTimeNs() const
{
    if (m_frame->pts == AV_NOPTS_VALUE) return std::nullopt;
    return av_rescale_q(m_frame->pts, m_format->streams[m_stream]->time_base, AVRational{1, 1'000'000'000});
}

QSize CameraFeedFfmpeg::pictureSize() const { return QSize(m_frame->width, m_frame->height); }

bool CameraFeedFfmpeg::convertPicture(QImage &target)
{
    const AVFrame *f = m_frame;
    if (target.isNull() || target.size() != QSize(f->width, f->height) || target.depth() != 32) return false;
    m_sws = sws_getCachedContext(m_sws, f->width, f->height, AVPixelFormat(f->format), f->width, f->height,
                                 AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_sws) return false;
    uint8_t *dst[4] = {target.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {int(target.bytesPerLine()), 0, 0, 0};
    sws_scale(m_sws, f->data, f->linesize, 0, f->height, dst, dstStride);
    return true;
}
