#include "windows/DragEdgeSnapMonitor.h"

#include "windows/SnapFrameGeometry.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <utility>

namespace {
constexpr uint32_t kLeftButton = 1u << 1;
constexpr qint64 kScreensMaxAgeMs = 1000;
}  // namespace

DragEdgeSnapMonitor::DragEdgeSnapMonitor(Platform platform, QObject *parent)
    : QObject(parent), m_platform(std::move(platform))
{
    preferences = [] { return WindowSnapPreferences::defaultPreferences(); };
    visibleScreen = [this](const QPointF &p) { return screenUnderPoint(p); };
}

DragEdgeSnapMonitor::~DragEdgeSnapMonitor() { stop(); }

void DragEdgeSnapMonitor::start()
{
    stop();
    if (!m_platform.input) return;
    m_connection = connect(m_platform.input.get(), &GlobalInputMonitor::pointerEvent, this,
                           &DragEdgeSnapMonitor::handlePointerEvent);
    m_isMonitoring = m_platform.input->isRunning() || m_platform.input->start();
    if (!m_isMonitoring) disconnect(m_connection);
}

void DragEdgeSnapMonitor::stop()
{
    if (m_connection) disconnect(m_connection);
    m_connection = {};
    m_isMonitoring = false;
    m_lastGestureAction.reset();
    m_dragTarget.reset();
    m_dragStartFrame.reset();
    m_dragStartDesktops = {};
    m_press.reset();
    m_isDragging = false;
    m_dragIsOwn = false;
    m_preview.hide();
}

void DragEdgeSnapMonitor::refreshScreens()
{
    m_screens = m_platform.screens ? m_platform.screens->screens() : std::vector<ScreenArea>{};
    m_space = m_platform.displays ? CoordinateSpace::fromDisplays(m_platform.displays->displays()) : CoordinateSpace();
    const QScreen *primary = QGuiApplication::primaryScreen();
    m_devicePixelRatio = primary ? primary->devicePixelRatio() : 1.0;
    m_screensAge.start();
}

void DragEdgeSnapMonitor::keepScreensFresh()
{
    if (!m_screensAge.isValid() || m_screensAge.elapsed() > kScreensMaxAgeMs) refreshScreens();
}

QPointF DragEdgeSnapMonitor::pointerPoint(const QPoint &pixel) const
{
    // The pixel's lower-left corner: the topmost row of a screen then lies
    // inside it, as the frames' maximum edges lie outside.
    return m_space.toPoints(QRectF(QPointF(pixel), QSizeF(1, 1))).topLeft();
}

void DragEdgeSnapMonitor::handlePointerEvent(const GlobalPointerEvent &event)
{
    using K = GlobalPointerEvent::Kind;
    if (event.kind == K::press) {
        if (event.button == 1 && !m_isDragging) {
            // A drag may start here: the screens are read afresh (panels and
            // monitors may have changed since the last one) before the press
            // is placed on them. Until then the program may never have read
            // them, when no motion came before the press (a pointer moved
            // by warps), and the window under the press was looked for in
            // the wrong place.
            refreshScreens();
            notePress(pointerPoint(event.pixel));
        }
        return;
    }
    if (event.kind == K::release) {
        if (event.button != 1) return;
        keepScreensFresh();
        std::optional<bool> moved;
        if (const auto &held = event.windowUnderPointer)
            moved = isWindowMoveWithoutResize(m_space.toPoints(QRectF(held->atPress)), m_space.toPoints(QRectF(held->atRelease)));
        handleMouseUp(pointerPoint(event.pixel), moved);
    } else if (event.kind == K::motion) {
        if (event.buttons & kLeftButton) {
            // A drag whose press went unseen reads the screens now.
            if (!m_isDragging && !m_press) refreshScreens();
            handleDrag(pointerPoint(event.pixel));
        } else {
            keepScreensFresh();
            handleMouseMoved(pointerPoint(event.pixel), event.modifiers);
        }
    }
}

WindowSnapPreferences DragEdgeSnapMonitor::currentPreferences() const
{
    return preferences ? preferences() : WindowSnapPreferences::defaultPreferences();
}

std::optional<TargetWindow> DragEdgeSnapMonitor::windowAt(const QPointF &point)
{
    return m_platform.windows ? m_platform.windows->windowAtPoint(point) : std::nullopt;
}

bool DragEdgeSnapMonitor::isOwn(const std::optional<TargetWindow> &window)
{
    return window && window->pid == QCoreApplication::applicationPid();
}

bool DragEdgeSnapMonitor::ownOverlayAt(const QPointF &point) const
{
    const double r = m_devicePixelRatio > 0 ? m_devicePixelRatio : 1;
    const QPoint at = (m_space.pointToPixels(point) / r).toPoint();
    for (const QWindow *w : QGuiApplication::topLevelWindows()) {
        // The snap preview and the recording frame let the pointer through.
        if (!w->isVisible() || w->flags().testFlag(Qt::WindowTransparentForInput)) continue;
        const bool overlay = w->flags().testFlag(Qt::X11BypassWindowManagerHint) || w->type() == Qt::Popup ||
                             w->type() == Qt::ToolTip;
        if (!overlay || !w->geometry().contains(at)) continue;
        // A shaped overlay takes the pointer only where it is drawn.
        if (w->mask().isEmpty() || w->mask().contains(at - w->geometry().topLeft())) return true;
    }
    return false;
}

DragEdgeSnapMonitor::Desktops DragEdgeSnapMonitor::desktopsOf(const std::optional<TargetWindow> &window)
{
    if (!window || !m_platform.windows) return {};
    return Desktops{m_platform.windows->desktopOf(window->window), m_platform.windows->currentDesktop()};
}

void DragEdgeSnapMonitor::notePress(const QPointF &position)
{
    // Where a drag may start: the window under the pointer, its frame and
    // desktop, read at the press. The first motion may come late (a busy
    // machine, a pointer moved by warps), when the window manager has
    // already moved the window, and a start read then would see no move at all.
    m_press = Press{windowAt(position), std::nullopt, {}};
    if (m_press->target && m_platform.windows) m_press->frame = m_platform.windows->frame(m_press->target->window);
    m_press->desktops = desktopsOf(m_press->target);
}

void DragEdgeSnapMonitor::handleDrag(const QPointF &position)
{
    if (!m_isDragging) {
        m_isDragging = true;
        const std::optional<Press> press = std::exchange(m_press, std::nullopt);
        // A press read late (a busy machine) may find no window where the
        // window manager has already moved it from; the window a move drags
        // stays under the pointer.
        bool fromPress = press && press->target;
        m_dragTarget = fromPress ? press->target : windowAt(position);
        // Read late, the press may have found this program's own window
        // where another program's window had been before the window manager
        // moved it along: the window under the pointer now is the one
        // dragged, unless it is this program's too.
        if (fromPress && isOwn(m_dragTarget)) {
            if (auto under = windowAt(position); under && !isOwn(under)) {
                m_dragTarget = std::move(under);
                fromPress = false;
            }
        }
        // This program's own windows are its own business: dragging one
        // shows nothing and snaps nothing.
        m_dragIsOwn = isOwn(m_dragTarget) || ownOverlayAt(position);
        if (m_dragIsOwn) m_dragTarget.reset();
        if (fromPress) {
            m_dragStartFrame = m_dragIsOwn ? std::nullopt : press->frame;
            m_dragStartDesktops = press->desktops;
        } else {
            m_dragStartFrame = m_dragTarget && m_platform.windows ? m_platform.windows->frame(m_dragTarget->window)
                                                                  : std::nullopt;
            m_dragStartDesktops = desktopsOf(m_dragTarget);
        }
    }
    if (m_dragIsOwn || ownOverlayAt(position)) m_preview.hide();
    else updatePreview(currentPreferences(), position);
}

std::optional<SnapZone> DragEdgeSnapMonitor::zoneAt(const WindowSnapPreferences &prefs, const QPointF &position,
                                                    const QRectF &screenFrame) const
{
    if (prefs.screenAwareEdgesEnabled)
        return hitSnapZone(screenAwareSnapZones(screenFrame, prefs.edgeThickness), position, screenFrame);
    return hitSnapZone(prefs.customZones, position, screenFrame);
}

void DragEdgeSnapMonitor::updatePreview(const WindowSnapPreferences &prefs, const QPointF &position)
{
    if (!prefs.dragToEdgeEnabled || !prefs.snapPreviewEnabled) return m_preview.hide();
    const auto screen = visibleScreen ? visibleScreen(position) : std::nullopt;
    if (!screen) return m_preview.hide();
    const auto zone = zoneAt(prefs, position, screen->first);
    if (!zone) return m_preview.hide();
    const QRectF &visible = screen->second;
    // The preview shows the zone, not the window: a stand-in of 400 by 300
    // centred on the area decides the actions that depend on a size.
    const QRectF placeholder(visible.center().x() - 200, visible.center().y() - 150, 400, 300);
    const auto frame = targetFrame(zone->action, visible, placeholder, prefs.gap);
    if (!frame) return m_preview.hide();
    m_preview.show(screen->first, overlayGeometry(screen->first), *frame);
}

QRect DragEdgeSnapMonitor::overlayGeometry(const QRectF &screenFrame) const
{
    const QRectF px = m_space.toPixels(screenFrame);
    const double r = m_devicePixelRatio > 0 ? m_devicePixelRatio : 1;
    return QRect(qRound(px.x() / r), qRound(px.y() / r), qRound(px.width() / r), qRound(px.height() / r));
}

void DragEdgeSnapMonitor::handleMouseUp(const QPointF &position, std::optional<bool> moved)
{
    const auto prefs = currentPreferences();
    // Read late (a busy machine, a pointer moved by warps), the drag's motion
    // may never have been seen, nor the window before it moved; the platform
    // still knows a window under the pointer moved while the button was held.
    // The window it moved is the one under the pointer at the release; the
    // press, read after the move began, may have found another where the
    // window had been.
    if (moved.value_or(false)) {
        const auto under = windowAt(position);
        if (!m_isDragging || !m_dragTarget || !under || under->window != m_dragTarget->window) {
            // The desktops as they were when the drag began, as far as known:
            // read now, they would hide a switch of desktops the drag made.
            Desktops start = desktopsOf(under);
            if (m_isDragging && m_dragStartDesktops.shown) {
                start.shown = m_dragStartDesktops.shown;
            } else if (!m_isDragging && m_press) {
                start.shown = m_press->desktops.shown;
                if (m_press->target && under && m_press->target->window == under->window)
                    start.window = m_press->desktops.window;
            }
            m_dragStartDesktops = start;
            m_dragTarget = under;
            m_dragIsOwn = isOwn(under) || ownOverlayAt(position);
            if (m_dragIsOwn) m_dragTarget.reset();
            m_isDragging = true;
        }
    }
    const auto target = m_dragTarget;
    if (prefs.dragToEdgeEnabled && m_isDragging && !m_dragIsOwn) {
        const auto now = target && m_platform.windows ? m_platform.windows->frame(target->window) : std::nullopt;
        // A window manager that switches desktops at the screen's edge takes
        // the dragged window along and puts the pointer at the opposite edge:
        // a window that left its desktop during the drag was not dropped at
        // an edge of this one.
        const bool stayed = desktopsOf(target) == m_dragStartDesktops;
        // The order the server did things in says whether the window moved;
        // frames read at the press and now miss a move that had begun before
        // the press was read.
        const bool wasMoved =
            now && (moved.value_or(false) || isWindowMoveWithoutResize(m_dragStartFrame, now));
        if (stayed && wasMoved) dispatchZoneAction(prefs, target, position);
    }
    m_isDragging = false;
    m_dragIsOwn = false;
    m_dragTarget.reset();
    m_dragStartFrame.reset();
    m_dragStartDesktops = {};
    m_press.reset();
    m_preview.hide();
}

void DragEdgeSnapMonitor::handleMouseMoved(const QPointF &position, uint32_t modifiers)
{
    const auto prefs = currentPreferences();
    if (!prefs.cursorGestureEnabled) return;
    constexpr uint32_t both = InputModifier::control | InputModifier::option;
    if ((modifiers & both) == both) {
        const auto screen = visibleScreen ? visibleScreen(position) : std::nullopt;
        const auto zone = screen ? zoneAt(prefs, position, screen->first) : std::nullopt;
        if (screen && zone) {
            if (m_lastGestureAction != zone->action) {
                m_lastGestureAction = zone->action;
                const auto target = windowAt(position);
                if (!isOwn(target) && !ownOverlayAt(position)) dispatchZoneAction(prefs, target, position);
            }
            return;
        }
    }
    m_lastGestureAction.reset();
}

void DragEdgeSnapMonitor::dispatchZoneAction(const WindowSnapPreferences &prefs, std::optional<TargetWindow> target,
                                             const QPointF &position)
{
    const auto screen = visibleScreen ? visibleScreen(position) : std::nullopt;
    if (!screen) return;
    const auto zone = zoneAt(prefs, position, screen->first);
    if (!zone) return;
    // Performed on a later turn of the event loop, after this event.
    const WindowSnapAction action = zone->action;
    QMetaObject::invokeMethod(this, [this, action, target, position] {
        if (onZoneAction) onZoneAction(action, target, position);
    }, Qt::QueuedConnection);
}

std::optional<DragEdgeSnapMonitor::ScreenFrames> DragEdgeSnapMonitor::screenUnderPoint(const QPointF &point)
{
    if (m_screens.empty()) return std::nullopt;
    const ScreenArea *chosen = &m_screens.front();
    for (const auto &s : m_screens) {
        // Minimum edges inside, maximum edges outside, as a frame holds a point.
        const QRectF &f = s.frame;
        if (point.x() >= f.left() && point.x() < f.right() && point.y() >= f.top() && point.y() < f.bottom()) {
            chosen = &s;
            break;
        }
    }
    return ScreenFrames{chosen->frame, usableVisibleFrame(chosen->frame, chosen->visibleFrame)};
}
