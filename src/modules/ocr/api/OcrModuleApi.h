#pragma once
#include "modules/host/Module.h"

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

// Bump when the interface changes: a module of another version is refused
// with a reason rather than called wrongly.
inline constexpr modules::Module<OcrModuleApi> ocrModule{{"ocr", 2}};
