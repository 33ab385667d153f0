#include "capture/StillCaptureService.h"

#include "capture/RectHelpers.h"
#include "platform/Displays.h"
#include "platform/ScreenGrabber.h"
#include "platform/WindowList.h"
#include "platform/Platform.h"

#include <QPainter>
#include <cmath>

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
    : StillCaptureService(platform::displays(),
                          []() -> ScreenGrabber & {
                              thread_local std::unique_ptr<ScreenGrabber> grabber = platform::makeScreenGrabber();
                              return *grabber;
                          },
                          platform::windowList())
{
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
    QImage picture = std::move(*grabbed);
    if (picture.size() != outSize)
        picture = picture.scaled(outSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return normalizedCaptureImage(picture);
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
    if (picture.size() != outSize)
        picture = picture.scaled(outSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return normalizedCaptureImage(picture);
}
