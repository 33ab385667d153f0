#pragma once
#include "modules/ocr/api/OcrModuleApi.h"

// Tesseract's LSTM engine over a greyed, enlarged-when-small copy of the picture.
class TesseractTextRecognizer final : public OcrModuleApi {
public:
    std::expected<std::vector<RecognizedLine>, RecognitionFailure> recognize(const QImage &picture,
                                                                          const QStringList &languages) const override;
};
