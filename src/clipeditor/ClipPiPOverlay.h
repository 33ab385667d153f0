#pragma once
#include "shared/WebcamPiPLayout.h"

#include <QRectF>
#include <QWidget>

class ClipEditorModel;

// Lies over the clip editor's preview: while paused it shows the still with
// the camera bubble composited; it draws the bubble's outline where the
// export puts it and lets the user drag it, or the badge while the bubble
// is hidden at the playhead.
class ClipPiPOverlay : public QWidget {
    Q_OBJECT
public:
    ClipPiPOverlay(ClipEditorModel &model, QWidget *preview);

    // The part of `area` the video covers: fitted and centred.
    static QRectF videoRect(QSizeF videoSize, QRectF area);
    // The bubble's outline on screen: the compositor's rectangle in video
    // pixels (margin included) scaled into `video`, y turned down.
    static QRectF outlineRect(const WebcamPiPCompositor::Style &style, QSizeF videoSize, QRectF video,
                              double cameraAspect);
    // A pointer position as the bubble centre, each coordinate 0..1, y
    // counted from the bottom of the video.
    static QPointF normalizedCentre(QPointF pointer, QRectF video);

    bool showsStill() const;
    bool showsBadge() const;
    bool showsOutline() const;
    QRectF currentOutline() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRectF video() const;
    ClipEditorModel &m_model;
    QPointF m_pressAt;
    bool m_pressed = false;
    bool m_dragging = false;
};
