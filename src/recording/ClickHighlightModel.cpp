/*
 * Derives a ring's fading and growth from its age alone, and removes expired rings on request and
 * whenever one is added.
 */
#include "recording/ClickHighlightModel.h"

#include <algorithm>

double ClickPulse::opacity(double now) const
{
    const double t = (now - bornAt) / lifetime;
    if (t <= 0) return 1;
    if (t > 1) return 0;
    return 1 - t;
}

double ClickPulse::radius(double now) const
{
    // Halfway through its life p is 0.5 and the radius 26.95, three quarters of the growth.
    const double p = opacity(now);
    return ((1 - p * p) * 0.9 + 0.55) * 22;
}

void ClickHighlightModel::addPulse(const QPointF &point, bool isRightClick, double now)
{
    m_pulses.push_back(ClickPulse{QUuid::createUuid(), point, now, 0.45, isRightClick});
    prune(now);
}

void ClickHighlightModel::prune(double now)
{
    std::erase_if(m_pulses, [now](const ClickPulse &p) { return !p.isAlive(now); });
}
