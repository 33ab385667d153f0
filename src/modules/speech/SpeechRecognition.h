#pragma once
#include "shared/ClipMediaErrors.h"
#include "shared/SubtitleWrapping.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <vector>

// The on-device recogniser: PocketSphinx with the installed US English
// model, fed 16 kHz mono. Words come with their times in the audio handed
// over; filler and silence tokens are dropped and alternate pronunciations
// ("word(2)") read as the word. It adds no punctuation.
namespace SpeechRecognition {

// Recognises the samples with the model in `modelFolder` (a model that isn't
// all there gives modelMissing); `onProgress` gets the fraction heard so far.
std::expected<std::vector<TimedWord>, SubtitleSpeechError> recognize(const std::vector<int16_t> &samples,
                                                                     const QString &modelFolder,
                                                                     const std::function<void(double)> &onProgress,
                                                                     const std::atomic<bool> *cancel);

}  // namespace SpeechRecognition
