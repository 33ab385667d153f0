/*
 * Redraws on a timer only while something is left to show: refresh() has the subclass drop what
 * expired, sets the timer to match and reshapes the window.
 */
#include "recording/FadingOverlayView.h"

#include <QTimer>

FadingOverlayView::FadingOverlayView(recordingoverlay::Blend blend, int tickMs) : m_blend(blend)
{
    m_tick = new QTimer(this);
    m_tick->setInterval(tickMs);
    connect(m_tick, &QTimer::timeout, this, &FadingOverlayView::refresh);
}

void FadingOverlayView::refresh()
{
    const double now = recordingoverlay::nowSeconds();
    const bool any = pruneAt(now);
    // A running timer is left alone, as starting it again would put off its next tick.
    if (any && !m_tick->isActive()) m_tick->start();
    if (!any) m_tick->stop();
    recordingoverlay::reshapeAndShow(this, m_blend,
                                     m_blend == recordingoverlay::Blend::shaped ? shapeAt(now) : QRegion());
}
