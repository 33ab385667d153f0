#include "modules/ocr/api/OcrModuleApi.h"

namespace {

class OcrModule final : public OcrModuleApi {
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const void *vellumark_module_api(int apiVersion)
{
    static const OcrModule module;
    return apiVersion == 1 ? static_cast<const OcrModuleApi *>(&module) : nullptr;
}
