/*
 * Turns a pointer position into a snap action by way of zones stored as fractions of a display,
 * with y growing upwards. defaultSnapZones() and screenAwareSnapZones() build the lists;
 * hitSnapZone() converts a point to the same fractions and takes the smallest zone around it,
 * which is how corners win over the edges they overlap. Zones also convert to and from JSON, and a
 * separate check tells a moved window from a resized one.
 */
#include "windows/SnapZone.h"

#include "windows/JsonFields.h"

#include <algorithm>
#include <cmath>

namespace {

SnapZone zone(const QString &id, const QString &name, double x, double y, double w, double h, WindowSnapAction a)
{
    return SnapZone{id, name, CodableRect(x, y, w, h), a};
}

// The action's raw value in the id keeps zones apart when several share one edge.
SnapZone actionZone(const QString &prefix, double x, double y, double w, double h, WindowSnapAction a)
{
    return zone(prefix + QLatin1Char('-') + rawValue(a), title(a), x, y, w, h, a);
}

}  // namespace

QJsonObject SnapZone::toJson() const
{
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("name"), name},
                       {QStringLiteral("normalized"), normalized.toJson()},
                       {QStringLiteral("action"), rawValue(action)}};
}

// All four fields are required: one that is absent or can't be read, or an action text that isn't
// recognised, rejects the whole zone rather than yielding a partly filled one.
std::optional<SnapZone> SnapZone::fromJson(const QJsonValue &value)
{
    using jsonfields::Read;
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    SnapZone z;
    if (jsonfields::string(o, QStringLiteral("id"), z.id) != Read::ok) return std::nullopt;
    if (jsonfields::string(o, QStringLiteral("name"), z.name) != Read::ok) return std::nullopt;
    if (!o.contains(QStringLiteral("normalized"))) return std::nullopt;
    auto rect = CodableRect::fromJson(o.value(QStringLiteral("normalized")));
    if (!rect) return std::nullopt;
    z.normalized = *rect;
    QString actionText;
    if (jsonfields::string(o, QStringLiteral("action"), actionText) != Read::ok) return std::nullopt;
    auto action = windowSnapActionFromRawValue(actionText);
    if (!action) return std::nullopt;
    z.action = *action;
    return z;
}

std::vector<SnapZone> defaultSnapZones(double band)
{
    using A = WindowSnapAction;
    // Keeps the band within 0.02 … 0.2: 0.5 becomes 0.2, and 0 becomes 0.02.
    const double b = std::max(std::min(band, 0.2), 0.02);
    return {
        zone(QStringLiteral("edge-left"), QStringLiteral("Left"), 0, 0, b, 1, A::leftHalf),
        zone(QStringLiteral("edge-right"), QStringLiteral("Right"), 1 - b, 0, b, 1, A::rightHalf),
        zone(QStringLiteral("edge-top"), QStringLiteral("Top"), 0, 1 - b, 1, b, A::maximize),
        zone(QStringLiteral("edge-bottom"), QStringLiteral("Bottom"), 0, 0, 1, b, A::bottomHalf),
        zone(QStringLiteral("corner-tl"), QStringLiteral("Top Left"), 0, 1 - b, b, b, A::topLeft),
        zone(QStringLiteral("corner-tr"), QStringLiteral("Top Right"), 1 - b, 1 - b, b, b, A::topRight),
        zone(QStringLiteral("corner-bl"), QStringLiteral("Bottom Left"), 0, 0, b, b, A::bottomLeft),
        zone(QStringLiteral("corner-br"), QStringLiteral("Bottom Right"), 1 - b, 0, b, b, A::bottomRight),
    };
}

// y grows upwards, so k = 0 puts firstThird at the bottom, matching the bottom-to-top rows of the
// portrait frames. `b` is used as given; the caller clamps it.
std::vector<SnapZone> portraitEdgeThirdZones(double b)
{
    using A = WindowSnapAction;
    const A thirds[3] = {A::firstThird, A::centerThird, A::lastThird};
    std::vector<SnapZone> out;
    for (int k = 0; k < 3; ++k)
        out.push_back(actionZone(QStringLiteral("edge-left"), 0, k / 3.0, b, 1.0 / 3, thirds[k]));
    for (int k = 0; k < 3; ++k)
        out.push_back(actionZone(QStringLiteral("edge-right"), 1 - b, k / 3.0, b, 1.0 / 3, thirds[k]));
    return out;
}

std::vector<SnapZone> screenAwareSnapZones(const QRectF &d, double thickness)
{
    using A = WindowSnapAction;
    // Also protects the divisions below from a zero size.
    if (d.width() <= 0 || d.height() <= 0) return {};
    const double t = std::max(thickness, 8.0);
    // Each axis has its own fraction, so the band is about equally thick on both. For a thickness
    // of 24 on 1920 × 1080, b is 0.0125 raised to 0.02 (38.4 points), while bv is 0.0222 (24
    // points).
    const double b = std::clamp(t / d.width(), 0.02, 0.18);
    const double bv = std::clamp(t / d.height(), 0.02, 0.18);
    std::vector<SnapZone> out = {
        zone(QStringLiteral("corner-tl"), QStringLiteral("Top Left"), 0, 1 - bv, b, bv, A::topLeft),
        zone(QStringLiteral("corner-tr"), QStringLiteral("Top Right"), 1 - b, 1 - bv, b, bv, A::topRight),
        zone(QStringLiteral("corner-bl"), QStringLiteral("Bottom Left"), 0, 0, b, bv, A::bottomLeft),
        zone(QStringLiteral("corner-br"), QStringLiteral("Bottom Right"), 1 - b, 0, b, bv, A::bottomRight),
        zone(QStringLiteral("edge-top"), QStringLiteral("Top"), 0, 1 - bv, 1, bv, A::maximize),
    };
    const QString bottom = QStringLiteral("edge-bottom");
    // Only a display narrower than it is tall counts as portrait; a square one takes the branch
    // below.
    if (d.width() < d.height()) {
        for (auto &z : portraitEdgeThirdZones(b)) out.push_back(z);
        out.push_back(actionZone(bottom, 0, 0, 0.5, bv, A::leftHalf));
        out.push_back(actionZone(bottom, 0.5, 0, 0.5, bv, A::rightHalf));
        return out;
    }
    out.push_back(zone(QStringLiteral("edge-left"), QStringLiteral("Left"), 0, 0, b, 1, A::leftHalf));
    out.push_back(zone(QStringLiteral("edge-right"), QStringLiteral("Right"), 1 - b, 0, b, 1, A::rightHalf));
    std::vector<A> segments;
    // The limit is a ratio of 7:3. 3440 × 1440 (2.39) gets ten segments, 2560 × 1440 (1.78) gets
    // five.
    if (d.width() / d.height() >= 2.3333333333333335)
        segments = {A::firstSixth, A::firstThird, A::leftHalf, A::leftTwoThirds, A::leftFiveSixths,
                    A::rightFiveSixths, A::rightTwoThirds, A::rightHalf, A::lastThird, A::lastSixth};
    else
        segments = {A::firstThird, A::leftTwoThirds, A::centerThird, A::rightTwoThirds, A::lastThird};
    // Segments split the bottom edge evenly, whatever size their actions give a window: of five,
    // centerThird covers 0.4 to 0.6.
    const double n = static_cast<double>(segments.size());
    for (size_t i = 0; i < segments.size(); ++i)
        out.push_back(actionZone(bottom, static_cast<double>(i) / n, 0, 1 / n, bv, segments[i]));
    return out;
}

std::optional<SnapZone> hitSnapZone(const std::vector<SnapZone> &zones, const QPointF &p, const QRectF &d)
{
    if (d.width() <= 0 || d.height() <= 0) return std::nullopt;
    // top() is the smaller y of a QRectF, here the display's bottom edge, so v grows upwards like
    // the zones. On a 1920 × 1080 display at the origin, (96, 540) gives u = 0.05 and v = 0.5.
    const double u = (p.x() - d.left()) / d.width();
    const double v = (p.y() - d.top()) / d.height();
    const SnapZone *best = nullptr;
    double bestArea = 0;
    for (const auto &z : zones) {
        const auto &r = z.normalized;
        // Minimum edges are inside, maximum edges outside.
        const bool inside = u >= r.x && u < r.x + r.width && v >= r.y && v < r.y + r.height;
        if (!inside) continue;
        const double area = r.width * r.height;
        // With a band of 0.1, a corner's area of 0.01 beats an edge's 0.1. On equal areas the
        // earlier zone stays, so list order breaks ties.
        if (!best || area < bestArea) {
            best = &z;
            bestArea = area;
        }
    }
    if (!best) return std::nullopt;
    return *best;
}

bool isWindowMoveWithoutResize(const std::optional<QRectF> &a, const std::optional<QRectF> &b)
{
    if (!a || !b) return false;
    const bool sameSize = std::abs(a->width() - b->width()) <= 1 && std::abs(a->height() - b->height()) <= 1;
    return sameSize && std::hypot(a->x() - b->x(), a->y() - b->y()) >= 4;
}
