/*
 * Shows a small camera preview on a monitor that is not being recorded and feeds it throttled
 * pictures. show() asks panelGeometry() for a place and builds the panel there; updateFrame()
 * renders on the calling thread and hands over the finished image. The panel pointer sits in
 * Shared, which these methods touch only in work run on the GUI thread. show() and updateFrame()
 * hold Shared weakly and hide() holds it strongly, so a late picture is dropped while a removal
 * still takes place.
 */
#include "recording/camera/WebcamPiPPreviewController.h"

#include "capture/RecordableDisplay.h"
#include "media/WebcamPiPSegmentation.h"
#include "shared/WebcamPiPCompositor.h"
#include "platform/AudioCapture.h"
#include "platform/Displays.h"
#include "recording/RecordingOverlayWindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <iterator>

namespace {

// The window's outline and the painted picture both follow m_shown, which setPicture() works out
// and paintEvent() reuses. In a 280 by 180 panel a 240 by 120 picture is scaled to 280 by 140 and
// starts at y = 20.
class PreviewPanel : public QWidget {
public:
    PreviewPanel(double radius, recordingoverlay::Blend blend) : m_radius(radius), m_blend(blend)
    {
        setWindowTitle(WebcamPiPPreviewController::panelTitle());
        setObjectName(QStringLiteral("webcamPreviewPanel"));
    }
    void setPicture(const QImage &picture)
    {
        m_picture = picture;
        m_shown = pictureRect();
        QPainterPath path;
        // Capped at half the picture's height: a radius of 90 on a picture 140 high becomes 70,
        // which gives fully round ends. paintEvent() must use the same cap, or the clip and the
        // window's region would differ.
        path.addRoundedRect(m_shown, std::min(m_radius, m_shown.height() / 2), std::min(m_radius, m_shown.height() / 2));
        recordingoverlay::reshapeAndShow(this, m_blend, QRegion(path.toFillPolygon().toPolygon()));
    }
    QRectF pictureRect() const
    {
        // Fitted inside with its proportions, centred: clear bands on the
        // sides it doesn't fill.
        if (m_picture.isNull()) return {};
        const QSizeF s = QSizeF(m_picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        return {(width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        recordingoverlay::beginPaint(p, this, m_blend);
        if (m_picture.isNull()) return;
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath path;
        path.addRoundedRect(m_shown, std::min(m_radius, m_shown.height() / 2), std::min(m_radius, m_shown.height() / 2));
        p.setClipPath(path);
        p.drawImage(m_shown, m_picture);
    }

private:
    double m_radius;
    recordingoverlay::Blend m_blend;
    QImage m_picture;
    QRectF m_shown;
};

// Runs `work` on the GUI thread: at once when called there, else posted.
template <typename F>
void onGuiThread(F &&work)
{
    // On the GUI thread the work is done when this returns; from another thread it runs later, in
    // the order posted. Without an application object it is dropped.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) return;
    if (QThread::currentThread() == app->thread()) work();
    else QMetaObject::invokeMethod(app, std::forward<F>(work), Qt::QueuedConnection);
}

}  // namespace

struct WebcamPiPPreviewController::Shared {
    QPointer<PreviewPanel> panel;  // GUI thread only
};

QString WebcamPiPPreviewController::panelTitle() { return QStringLiteral("Vellumark Webcam Preview"); }

WebcamPiPPreviewController::WebcamPiPPreviewController(std::shared_ptr<DisplayProvider> displays)
    : m_shared(std::make_shared<Shared>()), m_displays(std::move(displays))
{
}

// A show() queued ahead of this may still build its panel, since the work hide() posts keeps the
// state alive; that work then deletes the panel.
WebcamPiPPreviewController::~WebcamPiPPreviewController() { hide(); }

double WebcamPiPPreviewController::cornerRadius(WebcamPiPShape shape)
{
    return shape == WebcamPiPShape::circle ? kPanelHeight / 2.0 : 12.0;
}

bool WebcamPiPPreviewController::acceptFrame(double now, double &last)
{
    // A refused frame leaves `last` alone, so the wait counts from the last accepted one: after
    // 10.00, a frame at 10.05 is refused and one at 10.09 accepted.
    if (!(now - last > kMinimumInterval)) return false;
    last = now;
    return true;
}

std::optional<QRect> WebcamPiPPreviewController::panelGeometry(const std::vector<DisplayInfo> &displays,
                                                               const std::vector<uint32_t> &recordedDisplays,
                                                               const std::vector<std::pair<QRect, QRect>> &screenWorkAreas)
{
    // The grab sees every window on a recorded monitor: the panel goes on
    // one that isn't recorded, or nowhere. The screen avoiding the (first)
    // recorded display is chosen among the monitors no other recording of
    // the moment records.
    const auto recorded = [&](const DisplayInfo &d) {
        return std::find(recordedDisplays.begin(), recordedDisplays.end(), d.id) != recordedDisplays.end();
    };
    const std::optional<uint32_t> avoided =
        recordedDisplays.empty() ? std::nullopt : std::optional<uint32_t>(recordedDisplays.front());
    std::vector<DisplayInfo> candidates;
    // The avoided display stays in the list although it is recorded, so the chooser may hand it
    // back; the check below then turns that into no panel. With nothing recorded every display is
    // a candidate.
    std::copy_if(displays.begin(), displays.end(), std::back_inserter(candidates),
                 [&](const DisplayInfo &d) { return !recorded(d) || d.id == avoided; });
    const std::optional<DisplayInfo> screen = screenAvoidingDisplay(avoided, candidates);
    if (!screen || recorded(*screen)) return std::nullopt;
    // Stays the whole monitor when no screen's geometry matches its frame exactly.
    QRect work = screen->pixelFrame;
    for (const auto &[geometry, available] : screenWorkAreas)
        if (geometry == screen->pixelFrame) work = available;
    // QRect::bottom() is the last row inside, hence the + 1. For a work area at 0, 0 of 1920 by
    // 1040 the panel's corner is 24, 836, and its 180 rows end 24 above the edge.
    return QRect(work.left() + kInset, work.bottom() + 1 - kInset - kPanelHeight, kPanelWidth, kPanelHeight);
}

void WebcamPiPPreviewController::show(const WebcamPiPCompositor::Style &style, std::vector<uint32_t> recordedDisplays)
{
    hide();
    std::vector<DisplayInfo> displays = m_displays ? m_displays->displays() : std::vector<DisplayInfo>{};
    std::weak_ptr<Shared> weak = m_shared;
    const double radius = cornerRadius(style.shape);
    onGuiThread([weak, displays = std::move(displays), recordedDisplays = std::move(recordedDisplays), radius] {
        auto shared = weak.lock();
        if (!shared) return;
        std::vector<std::pair<QRect, QRect>> areas;
        for (QScreen *s : QGuiApplication::screens()) {
            const double dpr = s->devicePixelRatio();
            const QRect g = s->geometry(), a = s->availableGeometry();
            areas.push_back({QRect(g.topLeft() * dpr, g.size() * dpr), QRect(a.topLeft() * dpr, a.size() * dpr)});
        }
        const std::optional<QRect> where = panelGeometry(displays, recordedDisplays, areas);
        if (!where) return;
        // Usually null here, after the hide() above. When two threads call show() at once, both
        // hides can run before both builds, and the first panel would otherwise be left behind.
        delete shared->panel.data();
        const recordingoverlay::Blend blend = recordingoverlay::currentBlend();
        auto *panel = new PreviewPanel(radius, blend);
        recordingoverlay::prepareIdleWindow(panel, *where, blend);
        shared->panel = panel;
    });
}

void WebcamPiPPreviewController::hide()
{
    // Holds the state strongly: the controller may be gone (released on a
    // worker) before this runs, and its panel must still go.
    onGuiThread([shared = m_shared] {
        if (!shared->panel) return;
        PreviewPanel *panel = shared->panel;
        shared->panel = nullptr;
        panel->hide();
        delete panel;
    });
}

void WebcamPiPPreviewController::updateFrame(const QImage &camera, const WebcamPiPCompositor::Style &style)
{
    // Seconds since boot, as the throttle starts from 0.
    const double now = monotonicNowNs() / 1e9;
    // Checked before rendering, so refused frames cost next to nothing. A frame whose rendering
    // yields no picture has still used up its interval.
    if (!acceptFrame(now, m_lastUpdate)) return;
    const QImage picture = WebcamPiPCompositor::renderPreviewImage(camera, style, kPictureWidth,
                                                                       WebcamPiPCompositor::segmenterFor(style));
    if (picture.isNull()) return;
    std::weak_ptr<Shared> weak = m_shared;
    onGuiThread([weak, picture] {
        auto shared = weak.lock();
        if (shared && shared->panel) shared->panel->setPicture(picture);
    });
}

QWidget *WebcamPiPPreviewController::panel() const { return m_shared->panel; }
