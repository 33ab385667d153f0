#pragma once
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class OverlayButton;

// A pin's first size in points: the image at its point size, shrunk (never
// enlarged) to at most 0.6 of the visible frame's width and height; 60 × 60
// for an image without a size.
QSizeF pinnedImageSize(QSize pixels, double scale, const QRectF &visibleFrame);
// The size after one zoom step: the shorter side stays at least 60 points,
// the panel never grows past the visible frame.
QSizeF pinnedZoomSize(QSizeF current, double factor, const QRectF &visibleFrame);
// The zoom factor of one scroll event (vertical delta in lines for a wheel,
// in pixels for a precise device); none when the event scrolls nothing.
std::optional<double> pinnedZoomFactor(double verticalDelta, bool precise);

// The content of a pin: the image fitted, a close button while the pointer is
// over it, a context menu with Copy and Close; double-click closes.
class PinnedImageView : public QWidget {
    Q_OBJECT
public:
    PinnedImageView(QImage image, std::function<void()> onClose, QWidget *parent = nullptr);
    bool hovering() const { return m_hovering; }
    const QImage &image() const { return m_image; }
    // The context menu's Copy: PNG and TIFF on the clipboard.
    bool copyToClipboard() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void contextMenuEvent(QContextMenuEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void setHovering(bool on);

    QImage m_image;
    std::function<void()> m_onClose;
    bool m_hovering = false;
    OverlayButton *m_close = nullptr;
    std::optional<QPoint> m_dragOffset;
};

// One floating pin: a frameless tool window above the others. Scrolling
// zooms it; Escape closes it.
class PinnedImagePanel : public QWidget {
    Q_OBJECT
public:
    PinnedImagePanel();
    std::function<void()> onClose;
    std::function<void(double)> onZoom;

protected:
    void wheelEvent(QWheelEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
};

// Owns the open pins, in the order they were pinned. Main thread only.
class PinnedImageController : public QObject {
    Q_OBJECT
public:
    explicit PinnedImageController(QObject *parent = nullptr);
    ~PinnedImageController() override;

    // Floats the image; `scale` is the capture's pixels per point (below 1
    // counts as 1). Nothing happens without a screen.
    void pin(const QImage &image, double scale);
    void closePanel(PinnedImagePanel *panel);
    const std::vector<PinnedImagePanel *> &panels() const { return m_panels; }

signals:
    void panelsChanged();

private:
    std::vector<PinnedImagePanel *> m_panels;
};
