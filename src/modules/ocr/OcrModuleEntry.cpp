/*
 * Exports the C entry point that hands out one shared recogniser, built on the first call.
 */
#include "modules/host/ModuleNote.h"
#include "modules/ocr/TesseractTextRecognizer.h"

VELLUMARK_MODULE_NOTE("ocr", VELLUMARK_OCR_MODULE_INTERFACE)

extern "C" __attribute__((visibility("default"))) const void *vellumark_module_ocr()
{
    static const TesseractTextRecognizer module;
    return static_cast<const OcrModuleApi *>(&module);
}
