#include "recording/camera/CameraCapture.h"
#include "modules/media/common/MediaError.h"

#include "platform/AudioCapture.h"
#include "recording/Mp4Writer.h"
#include "recording/camera/CameraDevices.h"

#include <chrono>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

// A device that neither opens nor delivers within this time counts as gone.
constexpr int64_t kOpenTimeoutNs = 5'000'000'000;
constexpr int64_t kReadTimeoutNs = 5'000'000'000;
// A picture whose own time lies this far behind its arrival means the
// camera's clock jumped: its times are laid on the monotonic clock anew.
constexpr int64_t kResyncNs = 2'000'000'000;
// A test pattern picture this late is skipped, as a camera drops pictures a
// busy reader hasn't taken.
constexpr int64_t kStaleNs = 100'000'000;

struct TestPattern {
    const char *name;
    const char *graph;
};
// Fixed texts only: a pattern is chosen by name, never by its graph.
constexpr TestPattern kPatterns[] = {{"testsrc2", "testsrc2=size=1280x720:rate=30"}};

const char *patternGraph(const QString &name)
{
    for (const TestPattern &p : kPatterns)
        if (name == QLatin1String(p.name)) return p.graph;
    return nullptr;
}

std::once_flag g_devicesRegistered;

}  // namespace

struct CameraCapture::Input {
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    SwsContext *sws = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;
    int stream = -1;
    std::atomic<int64_t> deadlineNs{0};
    std::atomic<bool> *stopping = nullptr;
    bool paced = false;

    ~Input()
    {
        sws_freeContext(sws);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
    static int interrupt(void *opaque)
    {
        auto *self = static_cast<Input *>(opaque);
        if (self->stopping && self->stopping->load()) return 1;
        const int64_t deadline = self->deadlineNs.load();
        return deadline > 0 && monotonicNowNs() > deadline ? 1 : 0;
    }
};

bool CameraCapture::isTestPatternName(const QString &name) { return patternGraph(name) != nullptr; }

std::unique_ptr<CameraCapture> CameraCapture::forDevices()
{
    return std::unique_ptr<CameraCapture>(new CameraCapture(Kind::devices, QString()));
}

std::unique_ptr<CameraCapture> CameraCapture::forTestPattern(const QString &name)
{
    if (!isTestPatternName(name)) return nullptr;
    return std::unique_ptr<CameraCapture>(new CameraCapture(Kind::testPattern, name));
}

std::unique_ptr<CameraCapture> CameraCapture::forDevicePath(const QString &path)
{
    return std::unique_ptr<CameraCapture>(new CameraCapture(Kind::devicePath, path));
}

CameraCapture::CameraCapture(Kind kind, QString source) : m_kind(kind), m_source(std::move(source)) {}

CameraCapture::~CameraCapture() { stop(); }

std::expected<void, AnyCaptureError> CameraCapture::start(const std::optional<QString> &deviceID)
{
    std::lock_guard session(m_sessionLock);
    if (m_started.load()) return {};
    std::call_once(g_devicesRegistered, [] { avdevice_register_all(); });

    QString url;
    const AVInputFormat *inputFormat = nullptr;
    if (m_kind == Kind::testPattern) {
        url = QString::fromLatin1(patternGraph(m_source));
        inputFormat = av_find_input_format("lavfi");
    } else {
        QString path = m_source;
        if (m_kind == Kind::devices) {
            const auto device = cameradevices::find(deviceID, cameradevices::list());
            if (!device) return std::unexpected(AnyCaptureError(RecordingError::cameraUnavailable));
            path = device->id;
        }
        // Only a character device under /dev/ goes to the device input: a
        // regular file, a pipe or a missing node never reaches a demuxer.
        if (!cameradevices::isDeviceNode(path)) return std::unexpected(AnyCaptureError(RecordingError::cameraUnavailable));
        url = path;
        inputFormat = av_find_input_format("video4linux2");
    }
    if (!inputFormat) return std::unexpected(AnyCaptureError(RecordingError::cameraUnavailable));

    auto input = std::make_unique<Input>();
    input->stopping = &m_stopping;
    input->paced = m_kind == Kind::testPattern;
    m_stopping = false;
    m_lost = false;
    input->format = avformat_alloc_context();
    if (!input->format) return std::unexpected(AnyCaptureError(RecordingError::writerFailed));
    input->format->interrupt_callback = {&Input::interrupt, input.get()};
    input->deadlineNs = monotonicNowNs() + kOpenTimeoutNs;
    AVDictionary *options = nullptr;
    if (m_kind != Kind::testPattern) {
        // Read without blocking, so the deadline above holds for a device
        // that stops answering.
        input->format->flags |= AVFMT_FLAG_NONBLOCK;
    }
    int err = avformat_open_input(&input->format, url.toUtf8().constData(), inputFormat, &options);
    av_dict_free(&options);
    if (err < 0) {
        input->format = nullptr;  // freed by the failed open
        return std::unexpected(AnyCaptureError(mediaError(err, QStringLiteral("open the camera"))));
    }
    if ((err = avformat_find_stream_info(input->format, nullptr)) < 0)
        return std::unexpected(AnyCaptureError(mediaError(err, QStringLiteral("read the camera"))));
    input->stream = av_find_best_stream(input->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (input->stream < 0) return std::unexpected(AnyCaptureError(RecordingError::cameraUnavailable));
    const AVCodecParameters *par = input->format->streams[input->stream]->codecpar;
    const AVCodec *decoder = avcodec_find_decoder(par->codec_id);
    if (!decoder || par->width <= 0 || par->height <= 0)
        return std::unexpected(AnyCaptureError(RecordingError::cameraUnavailable));
    input->codec = avcodec_alloc_context3(decoder);
    if (!input->codec || avcodec_parameters_to_context(input->codec, par) < 0 ||
        (err = avcodec_open2(input->codec, decoder, nullptr)) < 0)
        return std::unexpected(AnyCaptureError(RecordingError::writerFailed));
    input->packet = av_packet_alloc();
    input->frame = av_frame_alloc();
    if (!input->packet || !input->frame) return std::unexpected(AnyCaptureError(RecordingError::writerFailed));
    input->deadlineNs = 0;
    {
        std::lock_guard lk(m_lock);
        m_size = QSize(par->width, par->height);
    }
    m_input = std::move(input);
    m_started = true;
    m_thread = std::thread([this] { readLoop(); });
    return {};
}

void CameraCapture::readLoop()
{
    Input &in = *m_input;
    const AVStream *stream = in.format->streams[in.stream];
    // From the camera's own clock to the monotonic one: the shortest way a
    // picture took to arrive, so that a picture delivered late (a busy
    // machine) keeps the time it was taken.
    std::optional<int64_t> clockOffsetNs;
    int64_t lastDataNs = monotonicNowNs();
    while (!m_stopping.load()) {
        in.deadlineNs = monotonicNowNs() + kReadTimeoutNs;
        const int err = av_read_frame(in.format, in.packet);
        if (err == AVERROR(EAGAIN)) {
            // A non-blocking device with nothing yet.
            if (monotonicNowNs() - lastDataNs > kReadTimeoutNs) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            continue;
        }
        if (err < 0) break;  // gone, or stopped
        lastDataNs = monotonicNowNs();
        if (in.packet->stream_index != in.stream || avcodec_send_packet(in.codec, in.packet) < 0) {
            av_packet_unref(in.packet);
            continue;
        }
        av_packet_unref(in.packet);
        while (!m_stopping.load() && avcodec_receive_frame(in.codec, in.frame) == 0) {
            const AVFrame *f = in.frame;
            std::optional<int64_t> takenNs;
            if (f->pts != AV_NOPTS_VALUE) {
                const int64_t ptsNs = av_rescale_q(f->pts, stream->time_base, AVRational{1, 1'000'000'000});
                const int64_t now = monotonicNowNs();
                const bool early = clockOffsetNs && !in.paced && now - ptsNs < *clockOffsetNs;
                if (!clockOffsetNs || early || now - (ptsNs + *clockOffsetNs) > kResyncNs)
                    clockOffsetNs = now - ptsNs;
                takenNs = ptsNs + *clockOffsetNs;
                // The pattern comes as fast as it is read: deliver it at its
                // own rate, as a camera would, and like a camera that doesn't
                // wait for a reader too busy to keep up, skip what is stale.
                if (in.paced && monotonicNowNs() - *takenNs > kStaleNs) continue;
                while (in.paced && *takenNs > monotonicNowNs() && !m_stopping.load())
                    std::this_thread::sleep_for(
                        std::chrono::nanoseconds(std::min<int64_t>(*takenNs - monotonicNowNs(), 5'000'000)));
            }
            QImage picture = reusablePicture(QSize(f->width, f->height));
            if (picture.isNull()) continue;
            in.sws = sws_getCachedContext(in.sws, f->width, f->height, AVPixelFormat(f->format), f->width, f->height,
                                          AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (!in.sws) continue;
            uint8_t *dst[4] = {picture.bits(), nullptr, nullptr, nullptr};
            int dstStride[4] = {int(picture.bytesPerLine()), 0, 0, 0};
            sws_scale(in.sws, f->data, f->linesize, 0, f->height, dst, dstStride);
            keepForReuse(picture);
            const int64_t t = takenNs.value_or(monotonicNowNs());
            {
                std::lock_guard lk(m_lock);
                m_latest = picture;
                m_latestTimeNs = t;
                m_size = picture.size();
            }
            ++m_delivered;
            std::lock_guard cb(m_callbackLock);
            if (m_onFrame) m_onFrame(picture, t);
        }
    }
    if (!m_stopping.load()) m_lost = true;
}

QImage CameraCapture::reusablePicture(QSize size)
{
    // Pictures are handed out shared and never written once published: one
    // that only the pool still holds is taken out and written into again,
    // so a running camera allocates no picture per frame. Taken out, it has
    // one owner, and writing into it copies nothing.
    for (auto it = m_pool.begin(); it != m_pool.end(); ++it)
        if (it->size() == size && it->isDetached()) {
            QImage reused = std::move(*it);
            m_pool.erase(it);
            return reused;
        }
    return QImage(size, QImage::Format_ARGB32_Premultiplied);
}

void CameraCapture::keepForReuse(const QImage &picture)
{
    // Beyond the pool's size (a slow reader holds many, or the size
    // changed) the oldest goes once its holders let it go.
    if (m_pool.size() >= kPoolSize) m_pool.erase(m_pool.begin());
    m_pool.push_back(picture);
}

void CameraCapture::stop()
{
    std::lock_guard session(m_sessionLock);
    if (!m_started.load()) return;
    m_stopping = true;
    if (m_thread.joinable()) m_thread.join();
    m_input.reset();
    m_started = false;
    {
        std::lock_guard lk(m_lock);
        m_latest = QImage();
        m_latestTimeNs.reset();
    }
    std::lock_guard cb(m_callbackLock);
    m_onFrame = nullptr;
}

std::optional<QImage> CameraCapture::copyLatestFrame()
{
    // Pictures are never written once published, so sharing one is a copy.
    std::lock_guard lk(m_lock);
    if (m_latest.isNull()) return std::nullopt;
    return m_latest;
}

bool CameraCapture::hasLatestFrame()
{
    std::lock_guard lk(m_lock);
    return !m_latest.isNull();
}

std::optional<int64_t> CameraCapture::latestTimeNs()
{
    std::lock_guard lk(m_lock);
    return m_latestTimeNs;
}

QSize CameraCapture::frameSize() const
{
    std::lock_guard lk(m_lock);
    return m_size;
}

void CameraCapture::setOnFrame(FrameCallback callback)
{
    std::lock_guard cb(m_callbackLock);
    m_onFrame = std::move(callback);
}
