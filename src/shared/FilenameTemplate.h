/*
 * Keeps a naming pattern as a plain value that can be compared and stored as JSON, with helpers
 * that need no instance. The member expand passes its own pattern to the static one, so both give
 * the same names.
 */
#pragma once
#include "shared/CaptureMode.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

// The values a still capture puts into {mode}, {Mode}, {w}, {h} and {wxh}.
struct StillTokenValues {
    CaptureMode mode = CaptureMode::area;
    int width = 0;
    int height = 0;
};

// A file-name pattern with tokens in braces.
struct FilenameTemplate {
    QString pattern;

    bool operator==(const FilenameTemplate &) const = default;

    static QString expand(const QString &pattern, const QDateTime &moment, const std::optional<StillTokenValues> &still);
    // Pass no still values for other captures: {mode} then becomes "capture" and the size tokens
    // become empty.
    QString expand(const QDateTime &moment, const std::optional<StillTokenValues> &still) const
    {
        return expand(pattern, moment, still);
    }
    static QString zeroPadded(std::optional<long long> value, int width);
    static QString fileExtension(const QString &pattern);
    static QString sanitizedFileName(const QString &name);
    static QString editedBaseName(const std::optional<QString> &sourcePath, const QString &fallback);

    QJsonObject toJson() const;
    static std::optional<FilenameTemplate> fromJson(const QJsonObject &object);
};

// {HHmmss} writes 14:07:09 as 140709; two captures within the same second therefore expand to the
// same name.
inline const QString kScreenshotPattern = QStringLiteral("Vellumark-{yyyy}-{MM}-{dd}-{HHmmss}.png");
inline const QString kRecordingPattern = QStringLiteral("Vellumark-{yyyy}-{MM}-{dd}-{HHmmss}.mp4");
