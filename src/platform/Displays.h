#pragma once
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// One monitor as the rest of the system sees it. `pixelFrame` is in X11 root
// pixels (origin top-left, y down); `frame` is the same monitor in the global
// point space every model uses (origin bottom-left of the primary monitor, y up).
struct DisplayInfo {
    uint32_t id = 0;   // stable for the monitor while the X server runs
    QString name;
    QRect pixelFrame;
    QRectF frame;
    double scale = 1.0;  // pixels per point
    bool isPrimary = false;
};

// Converts between X11 root pixels and the global point space. It is the one
// place that knows the two spaces differ; everything else speaks points.
class CoordinateSpace {
public:
    CoordinateSpace() = default;
    CoordinateSpace(int primaryBottomPixel, double scale) : m_primaryBottom(primaryBottomPixel), m_scale(scale > 0 ? scale : 1.0) {}
    static CoordinateSpace fromDisplays(const std::vector<DisplayInfo> &displays);

    QRectF toPoints(const QRectF &pixels) const;
    QRectF toPixels(const QRectF &points) const;
    QPointF pointToPoints(const QPointF &pixel) const;
    QPointF pointToPixels(const QPointF &point) const;
    double scale() const { return m_scale; }

private:
    int m_primaryBottom = 0;
    double m_scale = 1.0;
};

// Fills `frame` of each display from its pixel frame.
void assignPointFrames(std::vector<DisplayInfo> &displays);

class DisplayProvider {
public:
    virtual ~DisplayProvider() = default;
    // The monitors, primary first is not guaranteed: in the server's order.
    virtual std::vector<DisplayInfo> displays() = 0;
    // The pointer position in root pixels, when known.
    virtual std::optional<QPoint> pointerPixel() = 0;

    std::optional<DisplayInfo> display(uint32_t id);
    std::optional<DisplayInfo> primary();
};
