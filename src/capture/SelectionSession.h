#pragma once
#include <QPointF>
#include <QRectF>
#include <optional>

// One rubber-band selection on one display, without windows or drawing.
// Everything is in points in the overlay's space: origin at the display's
// top-left corner, y growing downwards.
struct SelectionSession {
    struct Phase {
        enum class Kind { idle, armed, dragging, committed, cancelled };
        Kind kind = Kind::idle;
        QPointF start;  // dragging only: the press, clamped into the bounds
        QRectF rect;    // committed only: the accepted selection

        static Phase idle() { return {}; }
        static Phase armed() { return {Kind::armed, {}, {}}; }
        static Phase dragging(QPointF start) { return {Kind::dragging, start, {}}; }
        static Phase committed(QRectF rect) { return {Kind::committed, {}, rect}; }
        static Phase cancelled() { return {Kind::cancelled, {}, {}}; }
        bool operator==(const Phase &o) const;
    };

    Phase phase;
    QRectF displayBounds;
    std::optional<double> lockAspectRatio;
    bool snapToPixelGrid = true;
    std::optional<QRectF> provisionalRect;

    bool operator==(const SelectionSession &) const = default;

    void begin(const QRectF &bounds, const QPointF &point);
    void drag(const QPointF &point);
    void end(const QPointF &point);
    // Escape: the phase becomes cancelled and the drag in progress is dropped.
    void cancel();
    // What closing the overlay leaves: idle, no aspect lock, no drag; the
    // bounds and the snap flag stay.
    void reset();

    QPointF clamped(const QPointF &p) const;
    QRectF rectFromStart(const QPointF &start, const QPointF &p) const;
};
