/*
 * Defines plain value records for a point, a rectangle and a colour, which convert to and from Qt
 * types and JSON and can serve as hash keys. They hold doubles exactly as given; normalising and
 * clamping are left to the code that uses them.
 */
#pragma once
#include "annotation/JsonDecoder.h"

#include <QColor>
#include <QHashFunctions>
#include <QJsonObject>
#include <QPointF>
#include <QRectF>

// The small geometry and colour records annotations are built from. All
// geometry is in pixels of the uncropped image, origin top-left, y down.

struct AnnotationPoint {
    double x = 0;
    double y = 0;

    AnnotationPoint() = default;
    AnnotationPoint(double px, double py) : x(px), y(py) {}
    explicit AnnotationPoint(const QPointF &p) : x(p.x()), y(p.y()) {}
    QPointF toPointF() const { return {x, y}; }

    // Compares the doubles exactly, whereas QPointF's own == is approximate.
    bool operator==(const AnnotationPoint &) const = default;
    QJsonObject toJson() const;
    static Decoded<AnnotationPoint> fromJson(const QJsonValue &value, const QStringList &path = {});
};

struct CGRectCodable {
    double x = 0;
    double y = 0;
    // Width and height may be negative; hit testing standardises the rectangle before using it.
    double width = 0;
    double height = 0;

    CGRectCodable() = default;
    CGRectCodable(double px, double py, double w, double h) : x(px), y(py), width(w), height(h) {}
    explicit CGRectCodable(const QRectF &r) : x(r.x()), y(r.y()), width(r.width()), height(r.height()) {}
    QRectF toRectF() const { return {x, y, width, height}; }

    bool operator==(const CGRectCodable &) const = default;
    QJsonObject toJson() const;
    static Decoded<CGRectCodable> fromJson(const QJsonValue &value, const QStringList &path = {});
};

struct RGBAColor {
    double r = 0;
    double g = 0;
    double b = 0;
    // A default colour is therefore opaque black, not transparent.
    double a = 1;

    // Components outside 0…1 are clamped only when turned into a paint colour.
    QColor toQColor() const;

    bool operator==(const RGBAColor &) const = default;
    QJsonObject toJson() const;
    static Decoded<RGBAColor> fromJson(const QJsonValue &value, const QStringList &path = {});
};

// Each hash mixes the same fields that the defaulted == compares, so equal records hash equally,
// as QHash requires. Keep the two in step when adding a field.
inline size_t qHash(const AnnotationPoint &p, size_t seed = 0) { return qHashMulti(seed, p.x, p.y); }
inline size_t qHash(const CGRectCodable &r, size_t seed = 0) { return qHashMulti(seed, r.x, r.y, r.width, r.height); }
inline size_t qHash(const RGBAColor &c, size_t seed = 0) { return qHashMulti(seed, c.r, c.g, c.b, c.a); }
