#pragma once
#include "modules/host/Module.h"
#include "modules/ocr/api/ModuleInterface.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <expected>
#include <vector>

// One line of text as the recogniser read it.
struct RecognizedLine {
    QString text;            // trimmed, never empty
    float confidence = 0;    // 0…1
};

enum class RecognitionFailure {
    engineUnavailable,  // a language asked for has no model installed, or the engine won't start
    recognitionFailed,
};

// Tesseract, in vellumark-ocr.so. Nothing outside the module includes its
// headers: the app sees this interface only.
class OcrModuleApi {
public:
    virtual ~OcrModuleApi() = default;

    // The lines of text in the picture, in reading order, read with the
    // languages asked (Tesseract's names: "eng", "deu"). The picture is taken
    // as a screen's, transparency on white. Blocks for as long as the
    // recognition takes: call it on a worker. Each thread keeps its engine
    // for the languages it last used.
    virtual std::expected<std::vector<RecognizedLine>, RecognitionFailure> recognize(const QImage &picture,
                                                                                  const QStringList &languages) const = 0;
};

// The interface's hash is computed by the build from this header and all it
// includes: a module built with another is refused with a reason before any
// of its code runs.
inline constexpr modules::Module<OcrModuleApi> ocrModule{"ocr", VELLUMARK_OCR_MODULE_INTERFACE};
