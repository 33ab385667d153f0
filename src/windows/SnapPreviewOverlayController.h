#pragma once
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <optional>

#include "windows/SnapPreviewOverlayView.h"

// Shows where a dragged window would land: a borderless window over one whole
// screen, above every other window on every desktop, that never takes the
// focus or a mouse event. Each hide releases the window; the next show builds
// a new one.
class SnapPreviewOverlayController {
public:
    SnapPreviewOverlayController() = default;
    ~SnapPreviewOverlayController();
    SnapPreviewOverlayController(const SnapPreviewOverlayController &) = delete;
    SnapPreviewOverlayController &operator=(const SnapPreviewOverlayController &) = delete;

    // Blend with the windows below (a compositing manager runs) instead of
    // cutting the outline out with a mask. Applies from the next new window.
    void setTranslucent(bool translucent) { m_translucent = translucent; }

    // `screenFrame` and `rect` in global points; `screenGeometry` is the same
    // screen in Qt's logical window coordinates.
    void show(const QRectF &screenFrame, const QRect &screenGeometry, const QRectF &rect);
    void hide();

    bool isShown() const { return m_window != nullptr; }
    const std::optional<QRectF> &shownFrame() const { return m_shownFrame; }
    SnapPreviewOverlayView *window() const { return m_window; }
    // How many times a window was built and how often its content was
    // redrawn for a new rectangle.
    int windowsBuilt() const { return m_windowsBuilt; }
    int contentUpdates() const { return m_contentUpdates; }

private:
    QPointer<SnapPreviewOverlayView> m_window;
    std::optional<QRectF> m_shownFrame;
    bool m_translucent = false;
    int m_windowsBuilt = 0;
    int m_contentUpdates = 0;
};
