/*
 * Turns a press, drags and a release into one accepted rectangle by moving `phase` from dragging
 * to committed, or back to armed when the result is too small. While dragging, `provisionalRect`
 * holds the latest rectangle; each one is rebuilt from the stored press and the newest point, so
 * nothing accumulates between drags.
 */
#include "capture/SelectionSession.h"

#include "capture/RectHelpers.h"

#include <algorithm>
#include <cmath>

bool SelectionSession::Phase::operator==(const Phase &o) const
{
    // Only the field that belongs to the kind is compared; idle, armed and cancelled carry none.
    if (kind != o.kind) return false;
    switch (kind) {
    case Kind::dragging: return start == o.start;
    case Kind::committed: return rect == o.rect;
    default: return true;
    }
}

QPointF SelectionSession::clamped(const QPointF &p) const
{
    // With bounds of 1920 x 1080 at the origin, (-5, 1200) becomes (0, 1080).
    const QRectF b = displayBounds;
    const double x = std::min(std::max(p.x(), b.left()), b.x() + b.width());
    const double y = std::min(std::max(p.y(), b.top()), b.y() + b.height());
    return {x, y};
}

QRectF SelectionSession::rectFromStart(const QPointF &start, const QPointF &p) const
{
    const QPointF q = clamped(p);
    QRectF r(std::min(start.x(), q.x()), std::min(start.y(), q.y()), std::abs(q.x() - start.x()),
             std::abs(q.y() - start.y()));
    // The fit and the snap can both move edges, so clamping to the display comes last.
    if (lockAspectRatio) r = fitRectToAspect(r, *lockAspectRatio);
    if (snapToPixelGrid) r = snapRectToPixelGrid(r, 1.0);
    return clampRect(r, displayBounds);
}

void SelectionSession::begin(const QRectF &bounds, const QPointF &point)
{
    displayBounds = bounds;
    phase = Phase::armed();
    if (phase.kind == Phase::Kind::armed) phase = Phase::dragging(clamped(point));
}

void SelectionSession::drag(const QPointF &point)
{
    if (phase.kind != Phase::Kind::dragging) return;
    provisionalRect = rectFromStart(phase.start, point);
}

void SelectionSession::end(const QPointF &point)
{
    if (phase.kind == Phase::Kind::dragging) provisionalRect = rectFromStart(phase.start, point);
    if (provisionalRect) {
        const QRectF r = standardized(*provisionalRect);
        // Without an aspect lock, a drag from (10, 10) to (13, 40) is 3 wide, so it is dropped and
        // the session is armed again.
        if (r.width() >= 4 && r.height() >= 4) {
            phase = Phase::committed(*provisionalRect);
            provisionalRect.reset();
            return;
        }
    }
    phase = Phase::armed();
    provisionalRect.reset();
}

void SelectionSession::cancel()
{
    phase = Phase::cancelled();
    provisionalRect.reset();
}

void SelectionSession::reset()
{
    phase = Phase::idle();
    lockAspectRatio.reset();
    provisionalRect.reset();
}
