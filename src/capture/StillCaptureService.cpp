#include "capture/StillCaptureService.h"

#include "capture/RectHelpers.h"
#include "platform/Displays.h"
#include "platform/ScreenGrabber.h"
#include "platform/WindowList.h"
#include "platform/Platform.h"

#include <QPainter>
#include <cmath>
#include <malloc.h>

namespace {

StillCaptureError fromGrabError(GrabError e)
{
    switch (e) {
    case GrabError::noServer: return StillCaptureError::noDisplay;
    case GrabError::windowNotFound: return StillCaptureError::windowNotFound;
    case GrabError::outsideScreen: return StillCaptureError::invalidSelection;
    case GrabError::failed: break;
    }
    return StillCaptureError::captureFailed;
}

// The grab scaled to the capture's pixel size; a grab that already is an
// opaque premultiplied bitmap of that size is passed on as it is.
CaptureResult<QImage> fittedCapture(QImage picture, const QSize &outSize)
{
    if (picture.size() != outSize)
        picture = picture.scaled(outSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (picture.format() == QImage::Format_ARGB32_Premultiplied && !picture.isNull()) return picture;
    return normalizedCaptureImage(picture);
}

}  // namespace

QSize capturePixelSize(double widthPoints, double heightPoints, double scale)
{
    const double s = std::max(scale, 1.0);
    auto side = [s](double v) { return std::max(2, static_cast<int>(std::round(v * s))); };
    return QSize(side(widthPoints), side(heightPoints));
}

CaptureResult<QImage> normalizedCaptureImage(const QImage &picture)
{
    if (picture.isNull()) return std::unexpected(StillCaptureError::captureFailed);
    QImage out(picture.size(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return std::unexpected(StillCaptureError::captureFailed);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QRect(QPoint(0, 0), picture.size()), picture);
    p.end();
    return out;
}

StillCaptureService::StillCaptureService()
    : StillCaptureService(platform::displays(), &sharedScreenGrabber, platform::windowList())
{
    // Made when the program is put together, before its workers allocate:
    // the limits then hold for every arena from the start.
    limitFrameMemoryRetention();
}

StillCaptureService::StillCaptureService(std::shared_ptr<DisplayProvider> displays, GrabberForThread grabber,
                                         std::shared_ptr<WindowLister> windows)
    : m_displays(std::move(displays)), m_grabber(std::move(grabber)), m_windows(std::move(windows))
{
}

CaptureResult<QImage> StillCaptureService::captureDisplay(uint32_t displayId)
{
    // Without a known display the scale is 1: X11 has no default backing scale.
    const auto display = m_displays->display(displayId);
    return displayCapture(displayId, std::nullopt, display ? display->scale : 1.0);
}

CaptureResult<QImage> StillCaptureService::captureArea(const QRectF &rect, uint32_t displayId, double scale)
{
    const auto display = m_displays->display(displayId);
    const QRectF bounds = display ? QRectF(0, 0, display->frame.width(), display->frame.height()) : QRectF();
    const QRectF r = standardized(clampRect(rect, bounds));
    if (r.width() < 4 || r.height() < 4) return std::unexpected(StillCaptureError::invalidSelection);
    return displayCapture(displayId, r, scale);
}

CaptureResult<QImage> StillCaptureService::displayCapture(uint32_t displayId, const std::optional<QRectF> &source,
                                                          double requestedScale)
{
    const auto all = m_displays->displays();
    if (all.empty()) return std::unexpected(StillCaptureError::noDisplay);
    const DisplayInfo *display = &all.front();
    for (const auto &d : all)
        if (d.id == displayId) { display = &d; break; }

    const double s = std::max({requestedScale, display->scale, 1.0});
    QRect pixels;
    QSize outSize;
    if (source) {
        const double ds = display->scale;
        const int x0 = static_cast<int>(std::floor(source->x() * ds));
        const int y0 = static_cast<int>(std::floor(source->y() * ds));
        const int x1 = static_cast<int>(std::ceil((source->x() + source->width()) * ds));
        const int y1 = static_cast<int>(std::ceil((source->y() + source->height()) * ds));
        pixels = QRect(display->pixelFrame.x() + x0, display->pixelFrame.y() + y0, x1 - x0, y1 - y0)
                     .intersected(display->pixelFrame);
        outSize = capturePixelSize(source->width(), source->height(), s);
    } else {
        pixels = display->pixelFrame;
        outSize = capturePixelSize(display->frame.width(), display->frame.height(), s);
    }
    auto grabbed = m_grabber().grabRoot(pixels);
    if (!grabbed) return std::unexpected(fromGrabError(grabbed.error()));
    return fittedCapture(std::move(*grabbed), outSize);
}

CaptureResult<QImage> StillCaptureService::captureWindow(uint32_t windowId)
{
    const WindowInfo *found = nullptr;
    const auto windows = m_windows->windows();
    for (const auto &w : windows)
        if (w.id == windowId && w.viewable && !w.minimized) { found = &w; break; }
    if (!found) return std::unexpected(StillCaptureError::windowNotFound);

    double s = 1.0;
    for (const auto &d : m_displays->displays())
        if (d.pixelFrame.intersects(found->pixelFrame)) { s = std::max(s, d.scale); break; }
    auto grabbed = m_grabber().grabWindow(windowId);
    if (!grabbed) return std::unexpected(fromGrabError(grabbed.error()));
    QImage picture = std::move(*grabbed);
    const QSize outSize = capturePixelSize(picture.width() / s, picture.height() / s, s);
    return fittedCapture(std::move(picture), outSize);
}

IdleReleasingGrabber::IdleReleasingGrabber(std::unique_ptr<ScreenGrabber> inner, std::chrono::milliseconds idle,
                                           std::function<void()> afterRelease)
    : m_inner(std::move(inner)), m_idle(idle), m_afterRelease(std::move(afterRelease))
{
    m_watcher = std::thread([this] { watch(); });
}

IdleReleasingGrabber::~IdleReleasingGrabber()
{
    {
        std::lock_guard lock(m_timerMutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_watcher.join();
}

std::expected<QImage, GrabError> IdleReleasingGrabber::grabRoot(const QRect &pixels)
{
    auto result = [&] {
        std::lock_guard lock(m_grabMutex);
        return m_inner->grabRoot(pixels);
    }();
    arm();
    return result;
}

std::expected<QImage, GrabError> IdleReleasingGrabber::grabWindow(uint32_t windowId)
{
    auto result = [&] {
        std::lock_guard lock(m_grabMutex);
        return m_inner->grabWindow(windowId);
    }();
    arm();
    return result;
}

void IdleReleasingGrabber::releaseIdleMemory()
{
    std::lock_guard lock(m_grabMutex);
    m_inner->releaseIdleMemory();
}

void IdleReleasingGrabber::arm()
{
    {
        std::lock_guard lock(m_timerMutex);
        m_deadline = std::chrono::steady_clock::now() + m_idle;
    }
    m_wake.notify_all();
}

void IdleReleasingGrabber::watch()
{
    std::unique_lock lock(m_timerMutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_deadline; });
        if (m_stop) return;
        // A grab meanwhile moves the deadline on; wait for the latest one.
        if (std::chrono::steady_clock::now() < *m_deadline) {
            m_wake.wait_until(lock, *m_deadline);
            continue;
        }
        m_deadline.reset();
        lock.unlock();
        releaseIdleMemory();
        if (m_afterRelease) m_afterRelease();
        lock.lock();
    }
}

void limitFrameMemoryRetention()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Frames, PNG stripes and encoded files are blocks of megabytes,
        // freed on whichever pool thread finishes with them. Left to itself
        // the allocator raises its limits to the largest block it has seen
        // and keeps such blocks in each thread's arena; with a fixed limit
        // every block from 1 MiB up has its own mapping and freeing it gives
        // the memory back at once.
        mallopt(M_MMAP_THRESHOLD, 1 << 20);
        // Each capture's encoder helpers are fresh threads, and every
        // thread that allocates at the same time as another gets an arena of
        // its own that is never unmapped; what a thread frees at the top of
        // such an arena stays resident, as trimming gives back only the
        // main heap's top. A few shared arenas keep that bounded; the
        // workers hold no allocator-bound loops where sharing would cost.
        mallopt(M_ARENA_MAX, 2);
    });
}

ScreenGrabber &sharedScreenGrabber()
{
    // Never destroyed: pool threads may still grab while the process ends.
    static auto *grabber = [] {
        limitFrameMemoryRetention();
        return new IdleReleasingGrabber(platform::makeScreenGrabber(), kSharedGrabberIdleRelease, [] {
            // What smaller blocks freed meanwhile left in the arenas.
            malloc_trim(0);
        });
    }();
    return *grabber;
}
