/*
 * Lets the user drag out a rectangle on any monitor, with one dimming overlay window for each
 * display. The views turn mouse and key events into callbacks; the controller feeds these to a
 * single shared session and hands the resulting rectangle back to the view to paint. Positions
 * cross between the two in points, while painting uses Qt's logical units. Every run ends in
 * close(), whether by a committed selection, a cancel, a new begin() or the controller's
 * destruction.
 */
#include "capture/SelectionOverlayController.h"

#include "capture/OverlaySupport.h"
#include "platform/Platform.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

// Bypassing the window manager lets the overlay cover panels, but the manager then gives it no
// keyboard focus either, which is why begin() grabs the keyboard.
SelectionOverlayView::SelectionOverlayView(const DisplayInfo &display, QImage frozen, bool translucent)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint),
      m_frozen(std::move(frozen)), m_translucent(translucent)
{
    setObjectName(QStringLiteral("selectionOverlay"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (m_translucent) setAttribute(Qt::WA_TranslucentBackground);
    else setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    displayID = display.id;
    scale = display.scale;
    const QRect geometry = overlay::logicalGeometry(display);
    // The lower limit on the scale avoids a division by zero.
    const double pointW = display.pixelFrame.width() / std::max(display.scale, 0.01);
    const double pointH = display.pixelFrame.height() / std::max(display.scale, 0.01);
    displayBounds = QRectF(0, 0, pointW, pointH);
    // For a display 3840 pixels wide at scale 2, pointW is 1920; if Qt's geometry is 3840 wide,
    // one point is 2 logical units, and toPoints() turns 300 into 150.
    m_logicalPerPoint = pointW > 0 ? geometry.width() / pointW : 1.0;
    setGeometry(geometry);
}

QPointF SelectionOverlayView::toPoints(const QPointF &logical) const { return logical / m_logicalPerPoint; }

QRectF SelectionOverlayView::toLogical(const QRectF &r) const
{
    return QRectF(r.topLeft() * m_logicalPerPoint, r.size() * m_logicalPerPoint);
}

void SelectionOverlayView::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    const QRectF all = rect();
    if (m_translucent) {
        // Source mode writes the dim colour's alpha into the window instead of blending it over
        // what was painted before, so repeated repaints don't grow darker.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(all, QColor(0, 0, 0, qRound(0.35 * 255)));
    } else {
        // Only what needs repainting: a drag touches a small part of the monitor.
        const QRect dirty = e->rect();
        // At equal size the dirty part is copied as it is. Otherwise the whole image is stretched
        // over the window, with Qt clipping it to the area being repainted.
        if (m_frozen.size() == size()) p.drawImage(dirty, m_frozen, dirty);
        else if (!m_frozen.isNull()) p.drawImage(all, m_frozen);
        else p.fillRect(dirty, Qt::black);
        p.fillRect(dirty, QColor(0, 0, 0, qRound(0.35 * 255)));
    }
    if (!selectionRect) return;
    const QRectF sel = toLogical(*selectionRect);
    p.save();
    p.setClipRect(sel);
    if (m_translucent) {
        // Clears the pixels to full transparency, so the live screen shows through the selection.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillRect(sel, Qt::transparent);
    } else if (!m_frozen.isNull()) {
        // The selection shows the screen undimmed.
        const double sx = m_frozen.width() / all.width(), sy = m_frozen.height() / all.height();
        p.drawImage(sel, m_frozen, QRectF(sel.x() * sx, sel.y() * sy, sel.width() * sx, sel.height() * sy));
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The pen is 2 points wide and centred half a point inside the edge, so its outer half point
    // falls outside the clip and 1.5 points remain visible.
    const double inset = 0.5 * m_logicalPerPoint;
    p.setPen(QPen(overlay::accent(), 2 * m_logicalPerPoint));
    p.setBrush(Qt::NoBrush);
    p.drawRect(sel.adjusted(inset, inset, -inset, -inset));
    p.restore();
}

void SelectionOverlayView::setSelectionRect(std::optional<QRectF> rect)
{
    if (rect == selectionRect) return;
    QRegion dirty;
    const double margin = 3 * m_logicalPerPoint;
    // The old rectangle must be added before it is replaced, or its frame would stay on screen
    // when the selection shrinks. The margin leaves room for rounding.
    if (selectionRect) dirty += toLogical(*selectionRect).adjusted(-margin, -margin, margin, margin).toAlignedRect();
    if (rect) dirty += toLogical(*rect).adjusted(-margin, -margin, margin, margin).toAlignedRect();
    selectionRect = std::move(rect);
    update(dirty);
}

void SelectionOverlayView::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) return;
    if (onBegin) onBegin(toPoints(e->position()));
}

void SelectionOverlayView::mouseMoveEvent(QMouseEvent *e)
{
    // A move event carries no button of its own, so the held buttons are tested instead.
    if (!(e->buttons() & Qt::LeftButton)) return;
    if (onDrag) onDrag(toPoints(e->position()));
}

void SelectionOverlayView::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) return;
    if (onEnd) onEnd(toPoints(e->position()));
}

void SelectionOverlayView::keyPressEvent(QKeyEvent *e)
{
    if (!overlay::cancelOnEscape(e, onCancel)) QWidget::keyPressEvent(e);
}

SelectionOverlayController::SelectionOverlayController(std::shared_ptr<DisplayProvider> displays, QObject *parent)
    : QObject(parent), m_displays(displays ? std::move(displays) : platform::displays())
{
}

SelectionOverlayController::~SelectionOverlayController() { close(); }

std::vector<SelectionOverlayView *> SelectionOverlayController::windows() const
{
    return overlay::liveWindows(m_windows);
}

void SelectionOverlayController::begin(Completion onComplete, std::function<void()> onCancel)
{
    // Ends a run still in progress without calling its callbacks, which are replaced next.
    close();
    m_onComplete = std::move(onComplete);
    m_onCancel = std::move(onCancel);

    const auto displays = m_displays->displays();
    const bool translucent = platform::overlayWindows().compositorRunning();
    // Taken before any overlay is shown, so the overlays aren't in the pictures. With a compositor
    // the windows are see-through and no pictures are needed.
    const auto frozen = translucent ? std::map<uint32_t, QImage>{} : overlay::frozenScreens(displays);
    QPointer<SelectionOverlayController> self(this);
    for (const auto &d : displays) {
        auto it = frozen.find(d.id);
        auto *view = new SelectionOverlayView(d, it != frozen.end() ? it->second : QImage(), translucent);
        QPointer<SelectionOverlayView> weakView(view);
        // Copied for the callback, because the display list is gone once begin() returns.
        const DisplayInfo screen = d;
        view->onBegin = [self, screen](QPointF p) { if (self) self->handleBegin(screen, p); };
        view->onDrag = [self, weakView](QPointF p) { if (self && weakView) self->handleDrag(weakView, p); };
        view->onEnd = [self, weakView, id = d.id, scale = d.scale](QPointF p) {
            if (self && weakView) self->handleEnd(id, scale, weakView, p);
        };
        view->onCancel = [self] { if (self) self->handleCancel(); };
        overlay::showOverlayWindow(view);
        m_windows.push_back(view);
    }
    // The last monitor's overlay takes the keyboard, so Escape always arrives.
    if (!m_windows.empty()) overlay::grabKeyboardWhileShown(m_windows.back());
}

// Runs neither callback, so begin() and the destructor can use it too.
void SelectionOverlayController::close()
{
    overlay::closeOverlayWindows(m_windows);
    m_session.reset();
}

void SelectionOverlayController::handleBegin(const DisplayInfo &screen, const QPointF &point)
{
    const double s = std::max(screen.scale, 0.01);
    // The bounds start at 0,0 and are in points, the same space the view reports its positions in.
    m_session.begin(QRectF(0, 0, screen.pixelFrame.width() / s, screen.pixelFrame.height() / s), point);
}

void SelectionOverlayController::handleDrag(SelectionOverlayView *view, const QPointF &point)
{
    m_session.drag(point);
    using Kind = SelectionSession::Phase::Kind;
    // The view only mirrors the session's phase; in any phase other than these two the rectangle
    // is cleared.
    if (m_session.phase.kind == Kind::dragging) view->setSelectionRect(m_session.provisionalRect);
    else if (m_session.phase.kind == Kind::committed) view->setSelectionRect(m_session.phase.rect);
    else view->setSelectionRect(std::nullopt);
}

void SelectionOverlayController::handleEnd(uint32_t displayID, double scale, SelectionOverlayView *view,
                                           const QPointF &point)
{
    m_session.end(point);
    if (m_session.phase.kind == SelectionSession::Phase::Kind::committed) {
        // Copied out first, because close() resets the session that holds it. The overlays are
        // closed before the callback runs.
        const QRectF rect = m_session.phase.rect;
        close();
        if (m_onComplete) m_onComplete(rect, displayID, scale);
        return;
    }
    // A drag that wasn't committed leaves the overlays open, so the user can try again.
    view->setSelectionRect(std::nullopt);
}

void SelectionOverlayController::handleCancel()
{
    m_session.cancel();
    close();
    if (m_onCancel) m_onCancel();
}
