#pragma once
#include "modules/host/Module.h"
#include "modules/speech/api/ModuleInterface.h"
#include "shared/ClipMediaErrors.h"
#include "shared/SubtitleWrapping.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <vector>

// The on-device speech recogniser (PocketSphinx), in vellumark-speech.so:
// without it only captions from speech are lost. Nothing outside the module
// includes its headers.
class SpeechModuleApi {
public:
    virtual ~SpeechModuleApi() = default;
    // The words heard in 16 kHz mono samples (the media module reads them
    // from a file), with the model in `modelFolder`; `onProgress` gets the
    // fraction heard so far. Blocks for as long as it listens: on a worker.
    virtual std::expected<std::vector<TimedWord>, SubtitleSpeechError>
    recognizeSpeech(const std::vector<int16_t> &samples, const QString &modelFolder,
                    const std::function<void(double)> &onProgress, const std::atomic<bool> *cancel) const = 0;
};

inline constexpr modules::Module<SpeechModuleApi> speechModule{"speech", VELLUMARK_SPEECH_MODULE_INTERFACE};
