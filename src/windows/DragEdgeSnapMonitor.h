#pragma once
#include "platform/Displays.h"
#include "platform/InputEvents.h"
#include "platform/ScreenAreas.h"
#include "platform/WindowOperations.h"
#include "windows/SnapPreviewOverlayController.h"
#include "windows/SnapZone.h"
#include "windows/WindowSnapAction.h"
#include "windows/WindowSnapPreferences.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Snaps a window that is dragged with the left button and dropped in a zone
// at a screen's edge or corner, showing where it will land while the drag
// lasts; and, with Ctrl and Alt held, snaps the window under the pointer as
// soon as the pointer enters a zone. It only listens: every pointer event
// still reaches the program it was meant for. The user's switches are read
// on every event, so a change applies at once. GUI thread only.
class DragEdgeSnapMonitor : public QObject {
    Q_OBJECT
public:
    struct Platform {
        std::shared_ptr<GlobalInputMonitor> input;
        std::shared_ptr<WindowOperations> windows;
        std::shared_ptr<ScreenAreaProvider> screens;
        // Converts the pointer's root pixels into points.
        std::shared_ptr<DisplayProvider> displays;
    };
    // A screen's frame and the area windows snap into, in points.
    using ScreenFrames = std::pair<QRectF, QRectF>;

    explicit DragEdgeSnapMonitor(Platform platform, QObject *parent = nullptr);
    ~DragEdgeSnapMonitor() override;

    // Set by the owner before start().
    std::function<WindowSnapPreferences()> preferences;
    // The zone's action, the window, and the pointer (points): the action's
    // result goes on the screen under the pointer, where the preview shows it.
    std::function<void(WindowSnapAction, std::optional<TargetWindow>, QPointF)> onZoneAction;
    // The screen under a point: the first whose frame holds it, else the
    // main one; none without screens.
    std::function<std::optional<ScreenFrames>(const QPointF &)> visibleScreen;

    // Stops first, then listens; isMonitoring() tells whether events come.
    void start();
    void stop();
    bool isMonitoring() const { return m_isMonitoring; }

    // One pointer event as the input monitor delivers it.
    void handlePointerEvent(const GlobalPointerEvent &event);

    bool isDragging() const { return m_isDragging; }
    const std::optional<TargetWindow> &dragTarget() const { return m_dragTarget; }
    const std::optional<QRectF> &dragStartFrame() const { return m_dragStartFrame; }
    const std::optional<WindowSnapAction> &lastGestureAction() const { return m_lastGestureAction; }
    SnapPreviewOverlayController &preview() { return m_preview; }

    // The screen list is read again at the start of each drag and at most
    // once a second otherwise (reading it costs the server a round trip per
    // window); tests that change the screens call this.
    void refreshScreens();

private:
    void notePress(const QPointF &position);
    void handleDrag(const QPointF &position);
    void updatePreview(const WindowSnapPreferences &prefs, const QPointF &position);
    // `moved`: whether the platform saw a window under the pointer moved
    // while the button was held (empty where it can't tell).
    void handleMouseUp(const QPointF &position, std::optional<bool> moved);
    void handleMouseMoved(const QPointF &position, uint32_t modifiers);
    void dispatchZoneAction(const WindowSnapPreferences &prefs, std::optional<TargetWindow> target,
                            const QPointF &position);
    std::optional<SnapZone> zoneAt(const WindowSnapPreferences &prefs, const QPointF &position,
                                   const QRectF &screenFrame) const;
    std::optional<ScreenFrames> screenUnderPoint(const QPointF &point);
    WindowSnapPreferences currentPreferences() const;
    std::optional<TargetWindow> windowAt(const QPointF &point);
    // A window of this program, which a drag or the gesture never moves.
    static bool isOwn(const std::optional<TargetWindow> &window);
    // Whether one of this program's overlays (the area selection, a picker:
    // above every window and unknown to the window manager, so never the
    // window found under the pointer) takes the pointer at this point.
    bool ownOverlayAt(const QPointF &point) const;
    void keepScreensFresh();
    QPointF pointerPoint(const QPoint &pixel) const;
    QRect overlayGeometry(const QRectF &screenFrame) const;

    Platform m_platform;
    QMetaObject::Connection m_connection;
    bool m_isMonitoring = false;
    bool m_isDragging = false;
    bool m_dragIsOwn = false;
    std::optional<TargetWindow> m_dragTarget;
    std::optional<QRectF> m_dragStartFrame;
    // Which desktop a window is on, and which one is shown.
    struct Desktops {
        std::optional<int64_t> window;
        std::optional<int64_t> shown;
        bool operator==(const Desktops &) const = default;
    };
    Desktops desktopsOf(const std::optional<TargetWindow> &window);
    // The window under the last left press, its frame and desktops then.
    struct Press {
        std::optional<TargetWindow> target;
        std::optional<QRectF> frame;
        Desktops desktops;
    };
    Desktops m_dragStartDesktops;
    std::optional<Press> m_press;
    std::optional<WindowSnapAction> m_lastGestureAction;
    SnapPreviewOverlayController m_preview;

    std::vector<ScreenArea> m_screens;
    CoordinateSpace m_space;
    double m_devicePixelRatio = 1;
    QElapsedTimer m_screensAge;
};
