/*
 * Converts one remembered window frame to and from JSON; all three fields must be present and well
 * formed, or fromJson returns nothing instead of a partly filled entry.
 */
#include "windows/WindowLayoutEntry.h"

#include "windows/JsonFields.h"

QJsonObject WindowLayoutEntry::toJson() const
{
    return QJsonObject{{QStringLiteral("bundleID"), bundleID}, {QStringLiteral("title"), title},
                       {QStringLiteral("frame"), frame.toJson()}};
}

std::optional<WindowLayoutEntry> WindowLayoutEntry::fromJson(const QJsonValue &value)
{
    using jsonfields::Read;
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    WindowLayoutEntry e;
    if (jsonfields::string(o, QStringLiteral("bundleID"), e.bundleID) != Read::ok) return std::nullopt;
    if (jsonfields::string(o, QStringLiteral("title"), e.title) != Read::ok) return std::nullopt;
    // A missing key would reach CodableRect::fromJson as an undefined value, so it is refused here
    // first.
    if (!o.contains(QStringLiteral("frame"))) return std::nullopt;
    auto frame = CodableRect::fromJson(o.value(QStringLiteral("frame")));
    if (!frame) return std::nullopt;
    e.frame = *frame;
    return e;
}
