#include "recording/camera/CameraCapture.h"

#include "modules/camera/api/CameraModuleApi.h"
#include "platform/AudioCapture.h"
#include "recording/RecordingMediaAccess.h"
#include "recording/camera/CameraClock.h"
#include "recording/camera/CameraDevices.h"

#include <chrono>

namespace {

// A device that sends nothing for this long counts as gone.
constexpr int64_t kReadTimeoutNs = 5'000'000'000;

}  // namespace

bool CameraCapture::isTestPatternName(const QString &name) { return isCameraTestPatternName(name); }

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

    CameraFeedSource source{CameraFeedSource::Kind::testPattern, m_source};
    if (m_kind != Kind::testPattern) {
        QString path = m_source;
        if (m_kind == Kind::devices) {
            const auto device = cameradevices::find(deviceID, cameradevices::list());
            if (!device) return std::unexpected(AnyCaptureError(RecordingError::cameraUnavailable));
            path = device->id;
        }
        // Only a character device under /dev/ goes to the device input: a
        // regular file, a pipe or a missing node never reaches a demuxer.
        if (!cameradevices::isDeviceNode(path)) return std::unexpected(AnyCaptureError(RecordingError::cameraUnavailable));
        source = {CameraFeedSource::Kind::device, path};
    }
    const auto cameras = cameraModuleApi();
    if (!cameras) return std::unexpected(cameras.error());
    auto feed = (*cameras)->openCamera(source);
    if (!feed) return std::unexpected(feed.error());
    m_stopping = false;
    m_lost = false;
    {
        std::lock_guard lk(m_lock);
        m_size = (*feed)->size();
    }
    m_feed = std::move(*feed);
    m_started = true;
    m_thread = std::thread([this] { readLoop(); });
    return {};
}

void CameraCapture::readLoop()
{
    CameraFeed &feed = *m_feed;
    const bool paced = m_kind == Kind::testPattern;
    // The pattern comes as fast as it is read: it is delivered at its own
    // rate, as a camera would, and like a camera that doesn't wait for a
    // reader too busy to keep up, it drops what that reader missed, or gives
    // it the newest picture when dropping can't catch up.
    CameraClock clock(paced);
    int64_t lastDataNs = monotonicNowNs();
    while (!m_stopping.load()) {
        const CameraFeed::Step step = feed.next();
        if (step == CameraFeed::Step::waiting) {
            // A non-blocking device with nothing yet.
            if (monotonicNowNs() - lastDataNs > kReadTimeoutNs) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            continue;
        }
        if (step == CameraFeed::Step::ended) break;  // gone, or stopped
        lastDataNs = monotonicNowNs();
        std::optional<int64_t> takenNs;
        if (const std::optional<int64_t> ptsNs = feed.pictureTimeNs()) {
            takenNs = clock.taken(*ptsNs, monotonicNowNs());
            if (!takenNs) continue;
            while (paced && *takenNs > monotonicNowNs() && !m_stopping.load())
                std::this_thread::sleep_for(
                    std::chrono::nanoseconds(std::min<int64_t>(*takenNs - monotonicNowNs(), 5'000'000)));
        }
        QImage picture = reusablePicture(feed.pictureSize());
        if (picture.isNull() || !feed.convertPicture(picture)) continue;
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
    // A read waiting on the device gives up at once.
    m_feed->interrupt();
    if (m_thread.joinable()) m_thread.join();
    m_feed.reset();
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
