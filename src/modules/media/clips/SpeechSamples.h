#pragma once
#include "shared/ClipMediaErrors.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <expected>
#include <vector>

// What the speech recogniser hears (it sits in a module of its own, without
// FFmpeg): a media file's first sound stream as 16 kHz mono samples.
namespace SpeechSamples {

std::expected<std::vector<int16_t>, SubtitleSpeechError> read(const QString &path, const std::atomic<bool> *cancel);

}  // namespace SpeechSamples
