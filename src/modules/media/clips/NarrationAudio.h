#pragma once
#include "shared/ClipMediaErrors.h"
#include "shared/ClipProject.h"

#include <QString>
#include <atomic>
#include <expected>
#include <functional>

// The edited clip's sound as an M4A file, as ClipAudioExporter::exportM4A
// describes it.
namespace NarrationAudio {

std::expected<void, ClipAudioExporter::ExportError> exportM4A(const QString &source, const QString &destination,
                                                              const ClipProject &project,
                                                              const std::function<void(double)> &onProgress,
                                                              const std::atomic<bool> *cancel);

}  // namespace NarrationAudio
