#pragma once
#include "shared/CaptureErrors.h"
#include "modules/media/api/RecordingMedia.h"

#include <QString>
#include <expected>
#include <optional>

// Looking into the movies the recorder wrote, and completing one that was
// cut off. Each reads the whole file or more: never on the GUI thread.
namespace recordedmovies {

std::expected<void, AnyCaptureError> finishCutOff(const QString &path);
std::optional<double> videoSeconds(const QString &path);
// A movie whose last write failed can hold an index and the start of a
// fragment whose samples never reached the disk: it only counts when a
// picture decodes from it without a fault.
bool hasRecordedVideo(const QString &path);
std::optional<PlayableVideo> playableVideo(const QString &path);

}  // namespace recordedmovies
