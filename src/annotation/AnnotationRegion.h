#pragma once
#include "annotation/AnnotationPrimitives.h"

#include <QList>
#include <QPointF>
#include <array>
#include <optional>

// The area a highlighter, spotlight, blur or pixelate element covers.
struct AnnotationRegion {
    enum class Shape { rectangle, ellipse, freehand };

    Shape shape = Shape::rectangle;
    CGRectCodable rect;              // for freehand: the bounding rectangle of points
    QList<AnnotationPoint> points;   // freehand path; empty for rectangle and ellipse

    bool operator==(const AnnotationRegion &) const = default;

    // The region of a freehand drag: bounding rectangle at least 1 by 1,
    // (0, 0, 0, 0) without points.
    static AnnotationRegion freehand(const QList<QPointF> &points);

    bool contains(const QPointF &point, double tolerance) const;

    QJsonObject toJson() const;
    static Decoded<AnnotationRegion> fromJson(const QJsonValue &value, const QStringList &path = {});
};

inline constexpr std::array<AnnotationRegion::Shape, 3> kAllRegionShapes = {
    AnnotationRegion::Shape::rectangle, AnnotationRegion::Shape::ellipse, AnnotationRegion::Shape::freehand};

QString rawValue(AnnotationRegion::Shape shape);
std::optional<AnnotationRegion::Shape> regionShapeFromRaw(const QString &raw);

inline size_t qHash(const AnnotationRegion &r, size_t seed = 0)
{
    return qHashMulti(seed, int(r.shape), r.rect, qHashRange(r.points.begin(), r.points.end()));
}
