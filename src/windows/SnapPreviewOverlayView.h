#pragma once
#include <QRectF>
#include <QWidget>

// The highlight of the frame a dragged window would take, drawn over one
// whole screen. Mouse events pass through it to the windows below.
class SnapPreviewOverlayView : public QWidget {
    Q_OBJECT
public:
    // `translucent`: a compositing manager blends the window with what lies
    // below; without one only the outline is shown, cut out with a mask, so
    // the rest of the screen is never covered.
    explicit SnapPreviewOverlayView(bool translucent, QWidget *parent = nullptr);

    // Both rectangles in global points (y up); `screenFrame` is the screen the
    // window covers, `pixelsPerPoint` the widget's logical pixels per point.
    void setFrames(const QRectF &frameInScreen, const QRectF &screenFrame, double pixelsPerPoint);
    const QRectF &frameInScreen() const { return m_frame; }
    const QRectF &screenFrame() const { return m_screen; }
    // The highlight in the widget's own coordinates (origin top-left, y down).
    QRectF highlightRect() const;
    bool isTranslucent() const { return m_translucent; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateMask();

    bool m_translucent;
    QRectF m_frame;
    QRectF m_screen;
    double m_scale = 1;
};
