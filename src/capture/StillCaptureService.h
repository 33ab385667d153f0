#pragma once
#include "shared/CaptureErrors.h"
#include "shared/CaptureMode.h"

#include <QDateTime>
#include <QImage>
#include <QRectF>
#include <QUuid>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/ScreenGrabber.h"

class DisplayProvider;
class WindowLister;

// One saved screenshot.
struct StillCaptureResult {
    QUuid id;
    CaptureMode mode = CaptureMode::area;
    QDateTime createdAt;
    QString fileName;
    QString fileURL;
    int pixelWidth = 0;
    int pixelHeight = 0;
    double scale = 1.0;
    std::optional<QRectF> selectionPoints;

    bool operator==(const StillCaptureResult &) const = default;
};

template <typename T>
using CaptureResult = std::expected<T, StillCaptureError>;

// The screenshot engine. The calls block: callers run them off the GUI thread.
class StillCapturing {
public:
    virtual ~StillCapturing() = default;
    virtual CaptureResult<QImage> captureDisplay(uint32_t displayId) = 0;
    // `rect` is in points with the origin at the display's top-left corner.
    virtual CaptureResult<QImage> captureArea(const QRectF &rect, uint32_t displayId, double scale) = 0;
    virtual CaptureResult<QImage> captureWindow(uint32_t windowId) = 0;
};

// Captures through the platform's displays, grabber and window list. By
// default every capture goes through `sharedScreenGrabber()`.
class StillCaptureService : public StillCapturing {
public:
    using GrabberForThread = std::function<ScreenGrabber &()>;
    StillCaptureService();  // the X11 platform
    StillCaptureService(std::shared_ptr<DisplayProvider> displays, GrabberForThread grabber,
                        std::shared_ptr<WindowLister> windows);

    CaptureResult<QImage> captureDisplay(uint32_t displayId) override;
    CaptureResult<QImage> captureArea(const QRectF &rect, uint32_t displayId, double scale) override;
    CaptureResult<QImage> captureWindow(uint32_t windowId) override;

private:
    CaptureResult<QImage> displayCapture(uint32_t displayId, const std::optional<QRectF> &source, double requestedScale);

    std::shared_ptr<DisplayProvider> m_displays;
    GrabberForThread m_grabber;
    std::shared_ptr<WindowLister> m_windows;
};

// A grabber shared by several threads: calls take turns on the one inside,
// and once no grab has come for `idle` it gives back what the inner grabber
// keeps between grabs, then runs `afterRelease` (on its own thread).
class IdleReleasingGrabber : public ScreenGrabber {
public:
    IdleReleasingGrabber(std::unique_ptr<ScreenGrabber> inner, std::chrono::milliseconds idle,
                         std::function<void()> afterRelease = {});
    ~IdleReleasingGrabber() override;

    std::expected<QImage, GrabError> grabRoot(const QRect &pixels) override;
    std::expected<QImage, GrabError> grabWindow(uint32_t windowId) override;
    void releaseIdleMemory() override;

private:
    void arm();
    void watch();

    std::unique_ptr<ScreenGrabber> m_inner;
    const std::chrono::milliseconds m_idle;
    std::function<void()> m_afterRelease;
    std::mutex m_grabMutex;
    std::mutex m_timerMutex;
    std::condition_variable m_wake;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    bool m_stop = false;
    std::thread m_watcher;
};

// How long the shared grabber keeps its shared memory after the last grab.
// Rebuilding the segment costs the next capture about half its time again
// (a new segment and its first-touch page faults), so it outlives the pause
// between captures taken one after another; a screen's worth of pixels (8 MB
// at 1080p, 33 MB at 4K) is what that costs meanwhile.
inline constexpr std::chrono::seconds kSharedGrabberIdleRelease{30};

// The process's one grabber for still pictures (one display connection),
// serving every thread; idle for kSharedGrabberIdleRelease, it releases its
// shared memory and returns the freed frames' heap to the system.
ScreenGrabber &sharedScreenGrabber();

// Sets the allocator up for frames of tens of megabytes handled on worker
// threads: large blocks mapped on their own, few per-thread arenas. Once per
// process; the platform's capture service does it when it is made.
void limitFrameMemoryRetention();

// Each side times max(scale, 1), rounded half away from zero, at least 2.
QSize capturePixelSize(double widthPoints, double heightPoints, double scale);
// The picture redrawn as a fresh opaque-capable premultiplied ARGB32 bitmap.
CaptureResult<QImage> normalizedCaptureImage(const QImage &picture);
