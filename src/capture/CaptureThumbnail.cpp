#include "capture/CaptureThumbnail.h"

#include "capture/CaptureThumbnailPng.h"
#include "capture/OverlayButton.h"
#include "capture/OverlaySupport.h"
#include "platform/FileOps.h"
#include "modules/media/common/LocalMediaFile.h"
#include "platform/PictureFile.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThreadPool>
#include <QTransform>
#include <QUrl>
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

constexpr int kMaxSide = 240;

QString localPath(const QString &url)
{
    return url.startsWith(QStringLiteral("file:")) ? QUrl(url).toLocalFile() : url;
}

QThreadPool &thumbnailPool()
{
    // Background work: below the interface and the captures.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(2);
        p->setThreadPriority(QThread::LowPriority);
        return p;
    }();
    return *pool;
}

QSize fitWithin(QSize size, int side)
{
    if (size.width() <= side && size.height() <= side) return size;
    const double k = static_cast<double>(side) / std::max(size.width(), size.height());
    return QSize(std::max(1, static_cast<int>(std::lround(size.width() * k))),
                 std::max(1, static_cast<int>(std::lround(size.height() * k))));
}

struct CodecFreer { void operator()(AVCodecContext *c) const { avcodec_free_context(&c); } };
struct FrameFreer { void operator()(AVFrame *f) const { av_frame_free(&f); } };
struct PacketFreer { void operator()(AVPacket *p) const { av_packet_free(&p); } };

}  // namespace

std::optional<QImage> CaptureThumbnail::makeImageThumbnail(const QString &path)
{
    // A pipe or a device under a picture's name would block the worker for good.
    auto file = fileops::openRegularFileDevice(path);
    if (!file) return std::nullopt;
    // A PNG (every capture) is reduced row by row as it is read.
    if (auto png = CaptureThumbnailPng::read(**file, kMaxSide)) {
        if (png->isNull()) return std::nullopt;
        return std::move(*png);
    }
    // The editor's way of reading pictures: HEIC included, the EXIF
    // orientation applied, nothing above the pixel cap decoded.
    auto image = picturefile::thumbnail(**file, kMaxSide);
    if (!image) return std::nullopt;
    return std::move(*image);
}

std::optional<QImage> CaptureThumbnail::makeVideoThumbnail(const QString &path)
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

    const int64_t target = av_rescale_q(av_rescale(1, AV_TIME_BASE, 10), AV_TIME_BASE_Q, stream->time_base);
    const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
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
                avcodec_send_packet(decoder.get(), nullptr);
            } else {
                if (packet->stream_index == index) avcodec_send_packet(decoder.get(), packet.get());
                av_packet_unref(packet.get());
            }
        }
        while (true) {
            const int r = avcodec_receive_frame(decoder.get(), frame.get());
            if (r == AVERROR(EAGAIN)) break;
            if (r < 0) { done = true; break; }
            av_frame_unref(kept.get());
            av_frame_move_ref(kept.get(), frame.get());
            haveFrame = true;
            const int64_t pts = kept->best_effort_timestamp;
            if (pts == AV_NOPTS_VALUE || pts - start >= target) { done = true; break; }
        }
        if (draining && !done) break;
    }
    if (!haveFrame || kept->width <= 0 || kept->height <= 0) return std::nullopt;

    // The picture as it is meant to be seen: sample aspect and rotation applied.
    QSize display(kept->width, kept->height);
    const AVRational sar = kept->sample_aspect_ratio.num > 0 ? kept->sample_aspect_ratio : stream->sample_aspect_ratio;
    if (sar.num > 0 && sar.den > 0 && sar.num != sar.den)
        display.setWidth(std::max(1, static_cast<int>(std::lround(kept->width * av_q2d(sar)))));
    double rotation = 0;
    size_t sideSize = 0;
    if (const uint8_t *matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &sideSize);
        matrix && sideSize >= 9 * sizeof(int32_t))
        rotation = -av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
    const int quarter = static_cast<int>(std::lround(rotation / 90.0)) & 3;
    const QSize upright = (quarter % 2) ? display.transposed() : display;
    QSize out = fitWithin(upright, kMaxSide);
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

void CaptureThumbnail::loadThumbnail(std::optional<QString> url, CaptureKind kind, QObject *context,
                                     std::function<void(std::optional<QImage>)> done)
{
    if (!context) return;
    QPointer<QObject> guard(context);
    if (!url) {
        QMetaObject::invokeMethod(
            context, [guard, done] { if (guard) done(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    const QString path = localPath(*url);
    thumbnailPool().start([path, kind, guard, done = std::move(done)]() mutable {
        std::optional<QImage> image;
        if (QFileInfo::exists(path))
            image = kind == CaptureKind::recording ? makeVideoThumbnail(path) : makeImageThumbnail(path);
        if (!guard) return;
        QMetaObject::invokeMethod(
            guard.data(), [guard, done = std::move(done), image = std::move(image)]() mutable {
                if (guard) done(std::move(image));
            },
            Qt::QueuedConnection);
    });
}

CaptureThumbnail::CaptureThumbnail(std::optional<QString> url, CaptureKind kind, double cornerRadius, QWidget *parent)
    : QWidget(parent), m_url(std::move(url)), m_kind(kind), m_cornerRadius(cornerRadius)
{
    setObjectName(QStringLiteral("captureThumbnail"));
}

void CaptureThumbnail::setUrl(std::optional<QString> url)
{
    if (url == m_url) return;
    m_url = std::move(url);
    m_image.reset();
    update();
    if (isVisible()) startLoad();
    else ++m_generation;  // a load for the old file is no longer wanted
}

void CaptureThumbnail::startLoad()
{
    const quint64 generation = ++m_generation;
    loadThumbnail(m_url, m_kind, this, [this, generation](std::optional<QImage> image) {
        if (generation != m_generation) return;  // the file changed or the view went away meanwhile
        m_image = std::move(image);
        update();
        emit loaded();
    });
}

void CaptureThumbnail::showEvent(QShowEvent *) { startLoad(); }

void CaptureThumbnail::hideEvent(QHideEvent *)
{
    ++m_generation;
    m_image.reset();
}

void CaptureThumbnail::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, m_cornerRadius, m_cornerRadius);
    p.fillPath(shape, overlay::surfaceAlt());
    p.save();
    p.setClipPath(shape);
    if (m_image && !m_image->isNull()) {
        // Fill the frame, keeping the aspect; the overflow is cut off.
        const QSizeF filled = QSizeF(m_image->size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(box.center() - QPointF(filled.width() / 2, filled.height() / 2), filled), *m_image);
    } else {
        const QRectF symbol(box.center() - QPointF(9, 9), QSizeF(18, 18));
        OverlayButton::paintSymbol(p, symbol,
                                   m_kind == CaptureKind::recording ? OverlayButton::Symbol::video : OverlayButton::Symbol::photo,
                                   overlay::inkMuted());
    }
    p.restore();
    p.setPen(QPen(overlay::hairline(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}
