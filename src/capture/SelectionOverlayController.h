#pragma once
#include "capture/SelectionSession.h"
#include "platform/Displays.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One overlay window: covers one monitor, shows it dimmed and the selection
// undimmed, and reports presses, drags and releases in points of the
// monitor's own space (origin top-left, y down).
class SelectionOverlayView : public QWidget {
    Q_OBJECT
public:
    explicit SelectionOverlayView(const DisplayInfo &display, QImage frozen, bool translucent);

    uint32_t displayID = 0;
    double scale = 2;
    QRectF displayBounds;
    std::optional<QRectF> selectionRect;
    // Sets the drawn selection and repaints only what changed.
    void setSelectionRect(std::optional<QRectF> rect);
    std::function<void(QPointF)> onBegin, onDrag, onEnd;
    std::function<void()> onCancel;

    QPointF toPoints(const QPointF &logical) const;
    QRectF toLogical(const QRectF &points) const;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;

private:
    QImage m_frozen;  // the monitor as it was when the selection began
    bool m_translucent = false;
    double m_logicalPerPoint = 1.0;
};

// The area selection: one overlay per monitor; the user drags on one of them
// and the rectangle, that monitor's id and its scale go to the completion.
// Escape closes every overlay and calls the cancel callback instead.
class SelectionOverlayController : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(const QRectF &rect, uint32_t displayID, double scale)>;

    explicit SelectionOverlayController(std::shared_ptr<DisplayProvider> displays = {}, QObject *parent = nullptr);
    ~SelectionOverlayController() override;

    void begin(Completion onComplete, std::function<void()> onCancel);
    void close();

    std::vector<SelectionOverlayView *> windows() const;
    const SelectionSession &session() const { return m_session; }

    void handleBegin(const DisplayInfo &screen, const QPointF &point);
    void handleDrag(SelectionOverlayView *view, const QPointF &point);
    void handleEnd(uint32_t displayID, double scale, SelectionOverlayView *view, const QPointF &point);
    void handleCancel();

private:
    std::shared_ptr<DisplayProvider> m_displays;
    std::vector<QPointer<SelectionOverlayView>> m_windows;
    SelectionSession m_session;
    Completion m_onComplete;
    std::function<void()> m_onCancel;
};
