#pragma once
#include "capture/CaptureErrors.h"
#include "capture/FilenameTemplate.h"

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
