/*
 * Turns mouse presses into rings on an overlay window. The controller converts each press to
 * window coordinates, adds it to its model and calls refresh() on the view, which prunes the
 * model, shapes the window where needed and paints from the same model. The view holds only a
 * reference to that model, so stop() deletes the window before clearing it.
 */
#include "recording/ClickHighlightOverlayController.h"

#include "capture/OverlaySupport.h"
#include "platform/Displays.h"
#include "platform/InputEvents.h"

#include <QPainter>
#include <QRegion>

namespace {
const QColor kLeft(255, 59, 48);
const QColor kRight(255, 149, 0);
constexpr double kLineWidth = 3;
}  // namespace

ClickHighlightView::ClickHighlightView(ClickHighlightModel &model, recordingoverlay::Blend blend)
    : FadingOverlayView(blend, 33)  // at most 30 redraws a second, only while rings live
    , m_model(model)
{
    setObjectName(QStringLiteral("clickHighlightOverlay"));
}

bool ClickHighlightView::pruneAt(double now)
{
    m_model.prune(now);
    return !m_model.pulses().empty();
}

QRegion ClickHighlightView::shapeAt(double now) const
{
    QRegion shape;
    for (const ClickPulse &p : m_model.pulses()) {
        const double r = p.radius(now);
        // Leaves one pixel beyond each edge of the pen's stroke: a new ring of radius 12.1 covers
        // 9.6 to 14.6.
        const double outer = r + kLineWidth / 2 + 1, inner = std::max(0.0, r - kLineWidth / 2 - 1);
        // The outer box is rounded outwards, so no part of the stroke is cut off at a fraction of
        // a pixel.
        QRegion ring(QRectF(p.point.x() - outer, p.point.y() - outer, 2 * outer, 2 * outer).toAlignedRect(),
                     QRegion::Ellipse);
        ring -= QRegion(QRectF(p.point.x() - inner, p.point.y() - inner, 2 * inner, 2 * inner).toRect(),
                        QRegion::Ellipse);
        shape += ring;
    }
    return shape;
}

void ClickHighlightView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    recordingoverlay::beginPaint(painter, this, blend());
    const double now = recordingoverlay::nowSeconds();
    for (const ClickPulse &p : m_model.pulses()) {
        // The clock is read again for painting, so a ring can have expired since the last prune.
        if (!p.isAlive(now)) continue;
        QColor colour = p.isRightClick ? kRight : kLeft;
        // A shaped window can't blend, so its rings fade by shrinking their
        // life only; a translucent one fades them out.
        if (blend() == recordingoverlay::Blend::translucent) colour.setAlphaF(float(p.opacity(now)));
        painter.setPen(QPen(colour, kLineWidth));
        painter.setBrush(Qt::NoBrush);
        const double r = p.radius(now);
        painter.drawEllipse(p.point, r, r);
    }
}

ClickHighlightOverlayController::ClickHighlightOverlayController(std::shared_ptr<DisplayProvider> displays,
                                                                 GlobalInputMonitor *monitor, QObject *parent)
    : QObject(parent), m_displays(std::move(displays)), m_monitor(monitor)
{
}

ClickHighlightOverlayController::~ClickHighlightOverlayController() { stop(); }

void ClickHighlightOverlayController::start(std::optional<uint32_t> displayID)
{
    stop();
    if (!m_displays) return;
    const auto screen = recordingoverlay::findOverlayScreen(*m_displays, displayID);
    if (!screen) return;
    // Set only once a display is found, so isStarted() stays false when there is nowhere to draw.
    m_started = true;
    m_pixelFrame = screen->pixelFrame;
    m_pixelsPerLogical = overlay::devicePixelRatio();
    m_window = new ClickHighlightView(m_model, recordingoverlay::currentBlend());
    // The window is made ready before presses are connected, because handlePointer() ignores
    // presses without one.
    recordingoverlay::prepareIdleWindow(m_window, overlay::logicalGeometry(*screen), m_window->blend());
    if (m_monitor) {
        m_connection = connect(m_monitor, &GlobalInputMonitor::pointerEvent, this,
                               &ClickHighlightOverlayController::handlePointer);
        // The monitor is the caller's and may already be running; stop() only disconnects from it
        // and leaves it running.
        if (!m_monitor->isRunning()) m_monitor->start();
    }
}

void ClickHighlightOverlayController::stop()
{
    // Also runs from start() and the destructor, so it has to work when nothing was started: an
    // empty connection and a null window are both harmless here.
    disconnect(m_connection);
    m_connection = {};
    // At once: the window draws from this controller's model.
    delete m_window.data();
    m_window = nullptr;
    m_model.clear();
    m_started = false;
}

void ClickHighlightOverlayController::handlePointer(const GlobalPointerEvent &event)
{
    if (!m_window || event.kind != GlobalPointerEvent::Kind::press) return;
    // Presses of other buttons draw no ring.
    if (event.button != 1 && event.button != 3) return;
    // Presses come in desktop pixels. On a display that begins at x 1920 with a ratio of 2, a
    // press at 2120 lands at 100 in the window.
    const QPointF local = QPointF(event.pixel - m_pixelFrame.topLeft()) / m_pixelsPerLogical;
    m_model.addPulse(local, event.button == 3, recordingoverlay::nowSeconds());
    // Shows the ring at once and starts the redraw timer if it was idle.
    m_window->refresh();
}
