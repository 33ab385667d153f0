/*
 * Compares captions and converts them to and from JSON objects. Equality takes ids and times
 * exactly but leaves the text to sameCaptionText. Reading needs all four fields with the right
 * types and keeps the times as stored.
 */
#include "shared/SubtitleCue.h"

#include "shared/ClipCutout.h"

bool sameCaptionText(const QString &a, const QString &b)
{
    if (a == b) return true;
    // "é" as one code point equals "e" followed by a combining accent.
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

bool SubtitleCue::operator==(const SubtitleCue &o) const
{
    return id == o.id && start == o.start && end == o.end && sameCaptionText(text, o.text);
}

QJsonObject SubtitleCue::toJson() const
{
    return QJsonObject{{QStringLiteral("id"), uuidText(id)},
                       {QStringLiteral("start"), start},
                       {QStringLiteral("end"), end},
                       {QStringLiteral("text"), text}};
}

std::optional<SubtitleCue> SubtitleCue::fromJson(const QJsonObject &o)
{
    const QJsonValue id = o.value(QStringLiteral("id")), start = o.value(QStringLiteral("start")),
                     end = o.value(QStringLiteral("end")), text = o.value(QStringLiteral("text"));
    if (!id.isString() || !start.isDouble() || !end.isDouble() || !text.isString()) return std::nullopt;
    const QUuid uuid = QUuid::fromString(id.toString());
    // fromString returns the null id for malformed text too, so the text itself has to tell the
    // two apart.
    if (uuid.isNull() && id.toString() != QStringLiteral("00000000-0000-0000-0000-000000000000")) return std::nullopt;
    return SubtitleCue{uuid, start.toDouble(), end.toDouble(), text.toString()};
}
