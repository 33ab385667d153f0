/*
 * Converts the point, rectangle and colour records to and from JSON objects, and colours to Qt
 * paint colours. Each decoder reads its fields through one JsonDecoder and checks ok() once at the
 * end, so a partly read record is never returned, only the decoder's error.
 */
#include "annotation/AnnotationPrimitives.h"

#include <algorithm>

QJsonObject AnnotationPoint::toJson() const
{
    return QJsonObject{{QStringLiteral("x"), x}, {QStringLiteral("y"), y}};
}

Decoded<AnnotationPoint> AnnotationPoint::fromJson(const QJsonValue &value, const QStringList &path)
{
    JsonDecoder d(value, path);
    AnnotationPoint p(d.number(QStringLiteral("x")), d.number(QStringLiteral("y")));
    if (!d.ok()) return std::unexpected(d.error());
    return p;
}

QJsonObject CGRectCodable::toJson() const
{
    // Writes the stored values as they are, so a negative width or height is written out
    // unchanged.
    return QJsonObject{{QStringLiteral("x"), x},
                       {QStringLiteral("y"), y},
                       {QStringLiteral("width"), width},
                       {QStringLiteral("height"), height}};
}

Decoded<CGRectCodable> CGRectCodable::fromJson(const QJsonValue &value, const QStringList &path)
{
    JsonDecoder d(value, path);
    CGRectCodable r;
    r.x = d.number(QStringLiteral("x"));
    r.y = d.number(QStringLiteral("y"));
    r.width = d.number(QStringLiteral("width"));
    r.height = d.number(QStringLiteral("height"));
    if (!d.ok()) return std::unexpected(d.error());
    return r;
}

QColor RGBAColor::toQColor() const
{
    // Clamps while still in double, before narrowing to float: 1.5 becomes 1 and -0.2 becomes 0.
    // The record itself keeps its values, so toJson() still writes 1.5.
    auto c = [](double v) { return std::clamp(v, 0.0, 1.0); };
    return QColor::fromRgbF(float(c(r)), float(c(g)), float(c(b)), float(c(a)));
}

QJsonObject RGBAColor::toJson() const
{
    return QJsonObject{{QStringLiteral("r"), r}, {QStringLiteral("g"), g}, {QStringLiteral("b"), b}, {QStringLiteral("a"), a}};
}

Decoded<RGBAColor> RGBAColor::fromJson(const QJsonValue &value, const QStringList &path)
{
    JsonDecoder d(value, path);
    RGBAColor c;
    c.r = d.number(QStringLiteral("r"));
    c.g = d.number(QStringLiteral("g"));
    c.b = d.number(QStringLiteral("b"));
    c.a = d.number(QStringLiteral("a"));
    if (!d.ok()) return std::unexpected(d.error());
    return c;
}
