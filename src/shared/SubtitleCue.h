#pragma once
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

// One timed caption, shown for start <= t < end (source seconds).
struct SubtitleCue {
    QUuid id;
    double start = 0;
    double end = 0;
    QString text;

    // Texts compare as canonically equivalent Unicode, not as bytes.
    bool operator==(const SubtitleCue &other) const;

    QJsonObject toJson() const;
    static std::optional<SubtitleCue> fromJson(const QJsonObject &object);
};

// The caption comparison: canonical equivalence (NFC forms equal).
bool sameCaptionText(const QString &a, const QString &b);
