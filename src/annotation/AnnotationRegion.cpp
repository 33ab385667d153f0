/*
 * Builds regions from freehand drags and converts regions to and from JSON. The shape is stored by
 * its name, and both directions rely on rawValue(), so a name is spelled in one place only.
 */
#include "annotation/AnnotationRegion.h"

#include <QJsonArray>

#include <algorithm>

QString rawValue(AnnotationRegion::Shape shape)
{
    switch (shape) {
    case AnnotationRegion::Shape::rectangle: return QStringLiteral("rectangle");
    case AnnotationRegion::Shape::ellipse: return QStringLiteral("ellipse");
    case AnnotationRegion::Shape::freehand: return QStringLiteral("freehand");
    }
    return {};
}

std::optional<AnnotationRegion::Shape> regionShapeFromRaw(const QString &raw)
{
    // Searches by exact, case-sensitive name. A new shape must be added to kAllRegionShapes as
    // well, or its name will not be found here.
    for (AnnotationRegion::Shape s : kAllRegionShapes)
        if (rawValue(s) == raw) return s;
    return std::nullopt;
}

AnnotationRegion AnnotationRegion::freehand(const QList<QPointF> &points)
{
    AnnotationRegion region;
    region.shape = Shape::freehand;
    for (const QPointF &p : points) region.points.append(AnnotationPoint(p));
    if (points.isEmpty()) return region;
    double minX = points.first().x(), maxX = minX, minY = points.first().y(), maxY = minY;
    for (const QPointF &p : points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    // The minimum of 1 keeps a straight or single-point drag from having an empty rectangle: (3,5)
    // to (3,9) gives (3, 5, 1, 4).
    region.rect = CGRectCodable(minX, minY, std::max(maxX - minX, 1.0), std::max(maxY - minY, 1.0));
    return region;
}

QJsonObject AnnotationRegion::toJson() const
{
    QJsonArray pts;
    for (const AnnotationPoint &p : points) pts.append(p.toJson());
    return QJsonObject{{QStringLiteral("shape"), rawValue(shape)},
                       {QStringLiteral("rect"), rect.toJson()},
                       {QStringLiteral("points"), pts}};
}

Decoded<AnnotationRegion> AnnotationRegion::fromJson(const QJsonValue &value, const QStringList &path)
{
    JsonDecoder d(value, path);
    AnnotationRegion r;
    r.shape = d.rawEnum<Shape>(QStringLiteral("shape"), regionShapeFromRaw);
    // The rectangle is taken from the JSON as it stands, for freehand shapes too; it is not
    // recomputed from the points.
    r.rect = d.decode<CGRectCodable>(QStringLiteral("rect"));
    r.points = d.decodeList<AnnotationPoint>(QStringLiteral("points"));
    if (!d.ok()) return std::unexpected(d.error());
    return r;
}
