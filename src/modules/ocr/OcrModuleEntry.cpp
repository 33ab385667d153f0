#include "modules/ocr/TesseractTextRecognizer.h"

extern "C" __attribute__((visibility("default"))) const void *vellumark_module_api(int apiVersion)
{
    static const TesseractTextRecognizer module;
    return apiVersion == ocrModule.spec().apiVersion ? static_cast<const OcrModuleApi *>(&module) : nullptr;
}
