#pragma once
#include "shared/CaptureErrors.h"
#include "shared/FilenameTemplate.h"
#include "shared/FileOps.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <expected>
#include <optional>

// Names and writes a new capture file: creates the folder, expands and cleans
// the template, and writes the PNG under the first free name. The name is
// reserved exclusively, so a file that appears meanwhile is never replaced,
// and a failed write leaves nothing behind.
std::expected<QString, StillCaptureError> saveCaptureImage(const QImage &image, const QString &folder,
                                                           const FilenameTemplate &pattern, const QDateTime &moment,
                                                           const std::optional<StillTokenValues> &still);

// The same, telling why a save failed: the folder could not be made, the
// picture could not be encoded (failed) or the disk refused the bytes.
std::expected<QString, FileError> writeCaptureImage(const QImage &image, const QString &folder,
                                                    const FilenameTemplate &pattern, const QDateTime &moment,
                                                    const std::optional<StillTokenValues> &still);

// What the user reads when a capture could not be saved, with its cause
// where it is one the user can act on.
QString captureSaveFailureText(FileError error);
