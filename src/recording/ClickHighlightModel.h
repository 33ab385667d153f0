#pragma once
#include <QPointF>
#include <QUuid>
#include <vector>

// One ring at a click: where (the overlay window's own coordinates), when
// (seconds on the overlays' monotonic clock) and which button.
struct ClickPulse {
    QUuid id;
    QPointF point;
    double bornAt = 0;
    double lifetime = 0.45;
    bool isRightClick = false;
    bool operator==(const ClickPulse &) const = default;

    bool isAlive(double now) const { return now < bornAt + lifetime; }
    // 1 when new, falling to 0 at the end of its life.
    double opacity(double now) const;
    // Grows from 12.1 to 31.9, fast at first.
    double radius(double now) const;
};

// The rings still alive, oldest first.
class ClickHighlightModel {
public:
    void addPulse(const QPointF &point, bool isRightClick, double now);
    void prune(double now);
    void clear() { m_pulses.clear(); }
    const std::vector<ClickPulse> &pulses() const { return m_pulses; }

private:
    std::vector<ClickPulse> m_pulses;
};
