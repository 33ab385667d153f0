/*
 * Draws the timeline and turns mouse input into trim, scrub and keyframe callbacks. setInputs
 * stores the values; elements() turns them into identified rectangles, and both painting and hit
 * testing read that one list, so what is seen and what is clicked stay aligned. A press picks a
 * trim handle, a keyframe marker or a scrub. Drags then go through dragChanged, which updates the
 * stored inputs itself before it tells the editor, while a keyframe tap is reported on release.
 * xForTime and timeForX hold the mapping between seconds and pixels.
 */
#include "clipeditor/ClipTimelineView.h"
#include "shared/ClipProject.h"

#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr double kMinimumTrim = 0.05;

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

// A crossed-out mark on a removed span.
void paintCross(QPainter &p, QPointF centre, double alpha)
{
    p.setPen(QPen(withAlpha(Qt::white, alpha), 1.8, Qt::SolidLine, Qt::RoundCap));
    const double r = 3.5;
    p.drawLine(centre + QPointF(-r, -r), centre + QPointF(r, r));
    p.drawLine(centre + QPointF(-r, r), centre + QPointF(r, -r));
}

void paintScissorsGlyph(QPainter &p, const QRectF &g, const QColor &colour)
{
    p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Two crossed blades over two finger rings.
    p.drawLine(QPointF(g.left() + 1, g.top()), QPointF(g.right() - 2, g.bottom() - 3));
    p.drawLine(QPointF(g.right() - 1, g.top()), QPointF(g.left() + 2, g.bottom() - 3));
    const double ring = 2.4;
    p.drawEllipse(QPointF(g.left() + ring, g.bottom() - ring), ring, ring);
    p.drawEllipse(QPointF(g.right() - ring, g.bottom() - ring), ring, ring);
}

// A long clip carries a hundred of these marks; each colour is drawn once
// and then copied, so scrubbing repaints stay cheap.
void paintScissors(QPainter &p, const QRectF &box, const QColor &colour)
{
    static QHash<QRgb, QPixmap> cache;
    // operator[] inserts a null pixmap for a new colour, which is what the test below looks for.
    // The key holds the colour alone, so a mark keeps the size of the first box drawn in that
    // colour; both callers pass 17 by 17.
    QPixmap &mark = cache[colour.rgba()];
    if (mark.isNull()) {
        const qreal scale = 2;
        // One extra row at the bottom holds the shadow, which sits 1 px lower: a 17 by 17 box
        // gives 17 by 18, or 34 by 36 device pixels at scale 2.
        mark = QPixmap((box.size() + QSizeF(0, 1)).toSize() * scale);
        mark.setDevicePixelRatio(scale);
        mark.fill(Qt::transparent);
        QPainter m(&mark);
        m.setRenderHint(QPainter::Antialiasing);
        const QRectF local(QPointF(0, 0), box.size());
        m.setPen(Qt::NoPen);
        m.setBrush(withAlpha(Qt::black, 0.12));
        m.drawRoundedRect(local.translated(0, 1), 3, 3);
        m.setBrush(Qt::white);
        m.drawRoundedRect(local, 3, 3);
        paintScissorsGlyph(m, local.adjusted(3, 3, -3, -3), colour);
    }
    p.drawPixmap(box.topLeft(), mark);
}

}  // namespace

ClipTimelineView::ClipTimelineView(Callbacks callbacks, Palette palette, QWidget *parent)
    : QWidget(parent), m_cb(std::move(callbacks)), m_palette(palette)
{
    setObjectName(QStringLiteral("clipTimeline"));
    setAccessibleName(QStringLiteral("clipTimeline"));
    setFixedHeight(int(kTopMargin + kTrackHeight + 6));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(40);
    setCursor(Qt::PointingHandCursor);
}

QIcon ClipTimelineView::scissorsIcon(const QColor &colour)
{
    QPixmap pixmap(QSize(22, 22) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    paintScissorsGlyph(p, QRectF(5, 5, 12, 12), colour);
    p.end();
    return QIcon(pixmap);
}

QSize ClipTimelineView::sizeHint() const { return {600, int(kTopMargin + kTrackHeight + 6)}; }

void ClipTimelineView::setInputs(const Inputs &inputs)
{
    // Equal values cost no repaint, which also covers a drag's own value coming back from the
    // editor: dragChanged has already stored it.
    if (inputs == m_in) return;
    m_in = inputs;
    update();
}

// The floors here and in span() keep the mappings below from dividing by zero for a widget with no
// width or a clip with no duration.
double ClipTimelineView::width1() const { return std::max(double(width()), 1.0); }
double ClipTimelineView::span() const { return std::max(m_in.duration, 0.01); }

// With 10 s over 600 px, 2.5 s maps to x 150 and back. Times and positions outside the range are
// pinned to the ends, so a pointer dragged off the widget still gives a time within the clip.
double ClipTimelineView::xForTime(double t) const { return std::clamp(t / span(), 0.0, 1.0) * width1(); }
double ClipTimelineView::timeForX(double x) const { return std::clamp(x / width1(), 0.0, 1.0) * span(); }

QRectF ClipTimelineView::trackRect() const { return {0, kTopMargin, width1(), kTrackHeight}; }

std::vector<std::pair<double, double>> ClipTimelineView::removedSpans(const Inputs &in)
{
    std::vector<std::pair<double, double>> spans;
    // Trims of a millisecond or less draw no span. For a 10 s clip kept from 2 to 9 with a
    // normalized cut at 4–5, the result is 0–2, 4–5 and 9–10.
    if (in.trimIn > 0.001) spans.emplace_back(0, in.trimIn);
    for (const auto &c : ClipProject::normalizedCutouts(in.cutouts, in.trimIn, in.trimOut)) spans.emplace_back(c.start, c.end);
    if (in.duration - in.trimOut > 0.001) spans.emplace_back(in.trimOut, in.duration);
    std::ranges::sort(spans);
    return spans;
}

// The order matters twice: later entries are painted on top, and mousePressEvent walks the list
// backwards to find the topmost handle.
std::vector<ClipTimelineView::Element> ClipTimelineView::elements() const
{
    std::vector<Element> out;
    const QRectF track = trackRect();
    const double top = track.top();
    for (const auto &[a, b] : removedSpans(m_in))
        out.push_back({QStringLiteral("clipCutoutMarker"),
                       QRectF(xForTime(a), top + 5, std::max(2.0, xForTime(b) - xForTime(a)), kTrackHeight - 10), a});
    // The playhead may lie on either side of the mark: a mark at 4 s with the playhead at 2 gives
    // a band from 2 to 4. Closer than 0.05 s no band is shown, just the mark.
    if (m_in.pendingCutStart && std::abs(*m_in.pendingCutStart - m_in.playhead) >= 0.05) {
        const double a = std::min(*m_in.pendingCutStart, m_in.playhead);
        const double b = std::max(*m_in.pendingCutStart, m_in.playhead);
        out.push_back({QStringLiteral("clipPendingCutBand"),
                       QRectF(xForTime(a), top + 5, std::max(2.0, xForTime(b) - xForTime(a)), kTrackHeight - 10), a});
    }
    const auto marker = [&](double t) { return QRectF(xForTime(t) - 9, top - 14, 17, 17); };
    for (const auto &c : m_in.cutouts) {
        out.push_back({QStringLiteral("clipScissorsMarker"), marker(c.start), c.start});
        out.push_back({QStringLiteral("clipScissorsMarker"), marker(c.end), c.end});
    }
    if (m_in.pendingCutStart)
        out.push_back({QStringLiteral("clipPendingCutMarker"), marker(*m_in.pendingCutStart), *m_in.pendingCutStart});
    for (const double t : m_in.pipKeyframeTimes)
        out.push_back({QStringLiteral("clipPipKeyframeMarker"), QRectF(xForTime(t) - 7, top - 12, 12, 12), t});
    out.push_back({QStringLiteral("clipTrimIn"), QRectF(xForTime(m_in.trimIn) - kHandleWidth / 2, top, kHandleWidth, kTrackHeight),
                   m_in.trimIn});
    out.push_back({QStringLiteral("clipTrimOut"),
                   QRectF(xForTime(m_in.trimOut) - kHandleWidth / 2, top, kHandleWidth, kTrackHeight), m_in.trimOut});
    out.push_back({QStringLiteral("clipPlayhead"), QRectF(xForTime(m_in.playhead) - 1, top - 4, 2, kTrackHeight + 8), m_in.playhead});
    return out;
}

void ClipTimelineView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = trackRect();
    p.setPen(QPen(m_palette.hairline, 1));
    p.setBrush(m_palette.surfaceAlt);
    p.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    const double keptX = xForTime(m_in.trimIn);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(m_palette.accent, 0.3));
    p.drawRoundedRect(QRectF(keptX, track.top() + 4, std::max(3.0, xForTime(m_in.trimOut) - keptX), kTrackHeight - 8), 6, 6);

    // Identifiers select the drawing, so a new kind of element stays invisible until it gets a
    // branch here.
    for (const auto &e : elements()) {
        if (e.identifier == QLatin1String("clipCutoutMarker") || e.identifier == QLatin1String("clipPendingCutBand")) {
            const bool pending = e.identifier == QLatin1String("clipPendingCutBand");
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(m_palette.danger, pending ? 0.28 : 0.42));
            p.drawRoundedRect(e.rect, 3, 3);
            // The cross is 7 px wide plus its 1.8 px round-capped pen, about 8.8 in all, so
            // narrower bands go without it.
            if (e.rect.width() >= 9) paintCross(p, e.rect.center(), pending ? 0.55 : 0.85);
        } else if (e.identifier == QLatin1String("clipScissorsMarker")) {
            paintScissors(p, e.rect, m_palette.danger);
        } else if (e.identifier == QLatin1String("clipPendingCutMarker")) {
            paintScissors(p, e.rect, m_palette.accent);
        } else if (e.identifier == QLatin1String("clipPipKeyframeMarker")) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawRoundedRect(e.rect, 2, 2);
            const QRectF g = e.rect.adjusted(2, 2, -2, -2);
            p.setBrush(m_palette.accent);
            p.drawRoundedRect(g, 1.5, 1.5);
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(g.center().x(), g.top() + 2.6), 1.5, 1.5);
        } else if (e.identifier == QLatin1String("clipTrimIn") || e.identifier == QLatin1String("clipTrimOut")) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(Qt::black, 0.12));
            p.drawRoundedRect(e.rect.translated(0, 1), 4, 4);
            p.setBrush(m_palette.accent);
            p.drawRoundedRect(e.rect, 4, 4);
            p.setBrush(withAlpha(Qt::white, 0.9));
            p.drawRoundedRect(QRectF(e.rect.center().x() - 1, e.rect.center().y() - 8, 2, 16), 1, 1);
        } else if (e.identifier == QLatin1String("clipPlayhead")) {
            p.setPen(Qt::NoPen);
            p.setBrush(m_palette.ink);
            p.drawRoundedRect(e.rect, 1, 1);
        }
    }
}

void ClipTimelineView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) return;
    const QPointF pos = event->position();
    m_dragKind.reset();
    m_tappedKeyframe.reset();
    m_dragStartX = pos.x();
    // Handles come first, then the keyframe markers; anything else scrubs.
    const auto all = elements();
    // Walked from the top down, so where the handles overlap the end handle wins. Other elements
    // are passed over, so a press on the playhead or a scissors mark scrubs unless a keyframe
    // marker is there too. A distance of 0 starts the drag at the handle's own time, without a
    // jump to the pointer.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (!it->rect.contains(pos)) continue;
        if (it->identifier == QLatin1String("clipTrimIn")) return dragChanged(DragKind::start, pos.x(), 0);
        if (it->identifier == QLatin1String("clipTrimOut")) return dragChanged(DragKind::end, pos.x(), 0);
    }
    for (const auto &e : all)
        if (e.identifier == QLatin1String("clipPipKeyframeMarker") && e.rect.contains(pos)) {
            // Only noted here. With no drag kind set, mouse moves are ignored, and the tap takes
            // effect on release wherever the pointer is by then.
            m_tappedKeyframe = e.time;
            return;
        }
    dragChanged(DragKind::scrub, pos.x(), 0);
}

void ClipTimelineView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragKind) return;
    dragChanged(*m_dragKind, event->position().x(), event->position().x() - m_dragStartX);
}

void ClipTimelineView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) return;
    m_dragKind.reset();
    // The exchange clears the tap before the callbacks run, so a callback that leads back here
    // can't fire it twice.
    if (const auto t = std::exchange(m_tappedKeyframe, std::nullopt)) {
        if (m_cb.onSelectPipKeyframe) m_cb.onSelectPipKeyframe(*t);
        if (m_cb.onSeek) m_cb.onSeek(*t);
    }
}

void ClipTimelineView::dragChanged(DragKind kind, double x, double dx)
{
    // The first call of a drag latches its kind and starting time, so onTrimDragBegin fires once
    // per trim drag, before the first write.
    if (!m_dragKind) {
        m_dragKind = kind;
        switch (kind) {
        case DragKind::start:
            m_dragOriginTime = m_in.trimIn;
            if (m_cb.onTrimDragBegin) m_cb.onTrimDragBegin();
            break;
        case DragKind::end:
            m_dragOriginTime = m_in.trimOut;
            if (m_cb.onTrimDragBegin) m_cb.onTrimDragBegin();
            break;
        case DragKind::scrub: m_dragOriginTime = timeForX(m_dragStartX); break;
        }
    }
    const double d = span();
    // Measured from the drag's start, not from the last move, so a handle held at a limit picks up
    // the pointer again at the same spot. 60 px on a 600 px track of 10 s are 1 s: a trim start of
    // 2 becomes 3.
    const double delta = dx / width1() * d;
    double t = 0;
    switch (*m_dragKind) {
    case DragKind::start:
        t = m_dragOriginTime + delta;
        // Written as a negated test so that a NaN also ends up at 0.
        if (!(t > 0)) t = 0;
        if (t > m_in.trimOut - kMinimumTrim) t = m_in.trimOut - kMinimumTrim;
        m_in.trimIn = t;
        if (m_cb.writeTrimIn) m_cb.writeTrimIn(t);
        break;
    case DragKind::end:
        t = std::min(d, m_dragOriginTime + delta);
        if (!(t > m_in.trimIn + kMinimumTrim)) t = m_in.trimIn + kMinimumTrim;
        m_in.trimOut = t;
        if (m_cb.writeTrimOut) m_cb.writeTrimOut(t);
        break;
    case DragKind::scrub:
        // Scrubbing follows the pointer's position itself; dx and the origin time play no part.
        t = timeForX(x);
        m_in.playhead = t;
        if (m_cb.writePlayhead) m_cb.writePlayhead(t);
        break;
    }
    if (m_cb.onSeek) m_cb.onSeek(t);
    // m_in was changed directly, and setInputs skips equal values, so the repaint has to be asked
    // for here.
    update();
}
