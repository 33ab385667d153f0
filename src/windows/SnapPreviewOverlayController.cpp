#include "windows/SnapPreviewOverlayController.h"

#include "windows/SnapPreviewOverlayView.h"

SnapPreviewOverlayController::~SnapPreviewOverlayController() { hide(); }

void SnapPreviewOverlayController::show(const QRectF &screenFrame, const QRect &screenGeometry, const QRectF &rect)
{
    if (!m_window) {
        // Bypassing the window manager keeps the outline above everything, on
        // every desktop, and out of the taskbar and the focus order.
        m_window = new SnapPreviewOverlayView(m_translucent);
        m_window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                 Qt::X11BypassWindowManagerHint | Qt::WindowTransparentForInput |
                                 Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
        m_shownFrame.reset();
        ++m_windowsBuilt;
    }
    // Every show: the overlay follows the pointer from screen to screen.
    if (m_window->geometry() != screenGeometry) m_window->setGeometry(screenGeometry);
    const double scale = screenFrame.width() > 0 ? screenGeometry.width() / screenFrame.width() : 1.0;
    const bool sameContent = m_shownFrame && *m_shownFrame == rect && m_window->screenFrame() == screenFrame;
    if (!sameContent) {
        m_window->setFrames(rect, screenFrame, scale);
        ++m_contentUpdates;
    }
    m_shownFrame = rect;
    if (!m_window->isVisible()) m_window->show();
    m_window->raise();
}

void SnapPreviewOverlayController::hide()
{
    if (m_window) {
        m_window->hide();
        m_window->deleteLater();
    }
    m_window = nullptr;
    m_shownFrame.reset();
}
