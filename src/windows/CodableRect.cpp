/*
 * Converts a rectangle to a JSON object with four number keys and back, giving nothing when any
 * part can't be read.
 */
#include "windows/CodableRect.h"

#include "windows/JsonFields.h"

QJsonObject CodableRect::toJson() const
{
    return QJsonObject{{QStringLiteral("x"), x}, {QStringLiteral("y"), y},
                       {QStringLiteral("width"), width}, {QStringLiteral("height"), height}};
}

std::optional<CodableRect> CodableRect::fromJson(const QJsonValue &value)
{
    using jsonfields::Read;
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    CodableRect r;
    // One failed field rejects the whole rectangle, so a default 0 never stands in for it. Zero or
    // negative sizes are not checked here.
    if (jsonfields::number(o, QStringLiteral("x"), r.x) != Read::ok) return std::nullopt;
    if (jsonfields::number(o, QStringLiteral("y"), r.y) != Read::ok) return std::nullopt;
    if (jsonfields::number(o, QStringLiteral("width"), r.width) != Read::ok) return std::nullopt;
    if (jsonfields::number(o, QStringLiteral("height"), r.height) != Read::ok) return std::nullopt;
    return r;
}
