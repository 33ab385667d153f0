#pragma once
#include "capture/CaptureErrors.h"
#include "capture/CaptureMode.h"

#include <QDateTime>
#include <QImage>
#include <QRectF>
#include <QUuid>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class DisplayProvider;
class ScreenGrabber;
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

// Captures through the platform's displays, grabber and window list. Each
// thread that captures gets its own grabber, so calls may run in parallel.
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

// Each side times max(scale, 1), rounded half away from zero, at least 2.
QSize capturePixelSize(double widthPoints, double heightPoints, double scale);
// The picture redrawn as a fresh opaque-capable premultiplied ARGB32 bitmap.
CaptureResult<QImage> normalizedCaptureImage(const QImage &picture);
