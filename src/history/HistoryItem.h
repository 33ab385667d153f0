#pragma once
#include "capture/CaptureKind.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

// One file in the capture history: a screenshot, recording, import, edited
// copy or export. `fileURL` holds the file's absolute path; in the history
// file it is written as a file URL.
struct HistoryItem {
    QUuid id;
    CaptureKind kind = CaptureKind::screenshot;
    QDateTime createdAt;
    QString fileName;
    std::optional<QString> fileURL;
    std::optional<int> pixelWidth;
    std::optional<int> pixelHeight;
    std::optional<double> durationSeconds;
    std::optional<QString> sourceFileName;

    bool operator==(const HistoryItem &) const = default;

    // The item as a pretty-printed JSON object with sorted keys, every line
    // after the first indented by `indent` spaces; absent fields are left
    // out. None when a number can't be written (NaN, infinity).
    std::optional<QByteArray> toJson(int indent = 0) const;
    // None unless every required key is there in its exact form: "kind" one
    // of the raw values, "id" a UUID, "createdAt" an internet date-time with
    // whole seconds. Missing or null optional keys give absent fields.
    static std::optional<HistoryItem> fromJson(const QJsonObject &object);
};

// Dates in the history file: UTC, whole seconds, "2025-03-01T09:30:05Z".
QByteArray historyDateText(const QDateTime &date);
std::optional<QDateTime> historyDateFromText(const QString &text);
