#pragma once
#include "recording/RecordingOverlayWindow.h"

#include <QRegion>
#include <QWidget>

class QTimer;

// A recording aid's window whose marks (click rings, key chips) fade on
// their own: redrawn on a tick only while some are left, and, when shaped,
// cut to them at every redraw.
class FadingOverlayView : public QWidget {
    Q_OBJECT
public:
    recordingoverlay::Blend blend() const { return m_blend; }
    // Redraws at the current time; a shaped window with nothing left hides.
    void refresh();

protected:
    FadingOverlayView(recordingoverlay::Blend blend, int tickMs);
    // Drops the marks that have faded by `now`; whether any are left.
    virtual bool pruneAt(double now) = 0;
    // What a shaped window keeps of itself at `now`.
    virtual QRegion shapeAt(double now) const = 0;

private:
    recordingoverlay::Blend m_blend;
    QTimer *m_tick = nullptr;
};
