/*
 * Converts per-application rules to and from JSON: bundleID is required, the other two fields may
 * be missing, and one malformed field rejects the whole rule.
 */
#include "windows/WindowAppRule.h"

#include "windows/JsonFields.h"

#include <cmath>

QJsonObject WindowAppRule::toJson() const
{
    QJsonObject o{{QStringLiteral("bundleID"), bundleID}};
    // Unset options are left out rather than written as null, and fromJson reads a missing key
    // back as unset.
    if (preferredAction) o.insert(QStringLiteral("preferredAction"), rawValue(*preferredAction));
    if (preferredDisplayIndex) o.insert(QStringLiteral("preferredDisplayIndex"), *preferredDisplayIndex);
    return o;
}

std::optional<WindowAppRule> WindowAppRule::fromJson(const QJsonValue &value)
{
    using jsonfields::Read;
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    WindowAppRule r;
    if (jsonfields::string(o, QStringLiteral("bundleID"), r.bundleID) != Read::ok) return std::nullopt;
    QString action;
    switch (jsonfields::string(o, QStringLiteral("preferredAction"), action)) {
    case Read::ok:
        r.preferredAction = windowSnapActionFromRawValue(action);
        if (!r.preferredAction) return std::nullopt;
        break;
    case Read::absent: break;
    case Read::wrongType: return std::nullopt;
    }
    double index = 0;
    switch (jsonfields::number(o, QStringLiteral("preferredDisplayIndex"), index)) {
    case Read::ok:
        // NaN fails the first test, since it equals nothing, and the bound keeps the cast within
        // int: 2.0 becomes 2, 1.5 and 3e9 are refused, -1 passes.
        if (index != std::trunc(index) || std::abs(index) > 1e9) return std::nullopt;
        r.preferredDisplayIndex = static_cast<int>(index);
        break;
    case Read::absent: break;
    case Read::wrongType: return std::nullopt;
    }
    return r;
}
