#include "platform/Displays.h"

#include <cmath>

CoordinateSpace CoordinateSpace::fromDisplays(const std::vector<DisplayInfo> &displays)
{
    const DisplayInfo *primary = nullptr;
    for (const auto &d : displays) {
        if (d.isPrimary) { primary = &d; break; }
    }
    if (!primary && !displays.empty()) primary = &displays.front();
    if (!primary) return CoordinateSpace(0, 1.0);
    return CoordinateSpace(primary->pixelFrame.y() + primary->pixelFrame.height(), primary->scale);
}

QRectF CoordinateSpace::toPoints(const QRectF &px) const
{
    const double bottom = px.y() + px.height();
    return QRectF(px.x() / m_scale, (m_primaryBottom - bottom) / m_scale, px.width() / m_scale, px.height() / m_scale);
}

QRectF CoordinateSpace::toPixels(const QRectF &pt) const
{
    const double topPx = m_primaryBottom - (pt.y() + pt.height()) * m_scale;
    return QRectF(pt.x() * m_scale, topPx, pt.width() * m_scale, pt.height() * m_scale);
}

QPointF CoordinateSpace::pointToPoints(const QPointF &px) const
{
    return QPointF(px.x() / m_scale, (m_primaryBottom - px.y()) / m_scale);
}

QPointF CoordinateSpace::pointToPixels(const QPointF &pt) const
{
    return QPointF(pt.x() * m_scale, m_primaryBottom - pt.y() * m_scale);
}

void assignPointFrames(std::vector<DisplayInfo> &displays)
{
    const auto space = CoordinateSpace::fromDisplays(displays);
    for (auto &d : displays) d.frame = space.toPoints(QRectF(d.pixelFrame));
}

std::optional<DisplayInfo> DisplayProvider::display(uint32_t id)
{
    for (auto &d : displays())
        if (d.id == id) return d;
    return std::nullopt;
}

std::optional<DisplayInfo> DisplayProvider::primary()
{
    auto all = displays();
    for (auto &d : all)
        if (d.isPrimary) return d;
    if (!all.empty()) return all.front();
    return std::nullopt;
}
