/*
 * Hands the host the speech recogniser through one exported C function, whose object holds no
 * state and forwards to SpeechRecognition::recognize.
 */
#include "modules/host/ModuleNote.h"
#include "modules/speech/SpeechRecognition.h"
#include "modules/speech/api/SpeechModuleApi.h"

VELLUMARK_MODULE_NOTE("speech", VELLUMARK_SPEECH_MODULE_INTERFACE)

namespace {

class SpeechModule final : public SpeechModuleApi {
public:
    std::expected<std::vector<TimedWord>, SubtitleSpeechError>
    recognizeSpeech(const std::vector<int16_t> &samples, const QString &modelFolder,
                    const std::function<void(double)> &onProgress, const std::atomic<bool> *cancel) const override
    {
        return SpeechRecognition::recognize(samples, modelFolder, onProgress, cancel);
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const void *vellumark_module_speech()
{
    static const SpeechModule module;
    // Cast to the interface before the type is lost to void, so a cast back to SpeechModuleApi
    // yields a valid pointer.
    return static_cast<const SpeechModuleApi *>(&module);
}
