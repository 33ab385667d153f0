#pragma once
#include "modules/host/Module.h"

// Tesseract, in vellumark-ocr.so. Nothing outside the module includes its
// headers: the app sees this interface only.
class OcrModuleApi {
public:
    virtual ~OcrModuleApi() = default;
};

// Bump when the interface changes: a module of another version is refused
// with a reason rather than called wrongly.
inline constexpr modules::Module<OcrModuleApi> ocrModule{{"ocr", 1}};
