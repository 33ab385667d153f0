/*
 * Converts a cutout to JSON and back; reading checks that the keys and types are right, but not
 * the order or range of the times.
 */
#include "shared/ClipCutout.h"

QString uuidText(const QUuid &id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

QJsonObject ClipCutout::toJson() const
{
    return QJsonObject{{QStringLiteral("id"), uuidText(id)}, {QStringLiteral("start"), start}, {QStringLiteral("end"), end}};
}

std::optional<ClipCutout> ClipCutout::fromJson(const QJsonObject &object)
{
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue start = object.value(QStringLiteral("start"));
    const QJsonValue end = object.value(QStringLiteral("end"));
    if (!id.isString() || !start.isDouble() || !end.isDouble()) return std::nullopt;
    const QUuid uuid = QUuid::fromString(id.toString());
    // QUuid::fromString gives the null id both for malformed text and for the genuine all-zero id.
    // Comparing the text tells them apart, so "abc" is refused and a null id survives the round
    // trip.
    if (uuid.isNull() && id.toString() != QStringLiteral("00000000-0000-0000-0000-000000000000")) return std::nullopt;
    return ClipCutout{uuid, start.toDouble(), end.toDouble()};
}
