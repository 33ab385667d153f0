/*
 * Exports the segmentation module's C entry point; each engine asked of the shared instance is
 * loaded anew.
 */
#include "modules/host/ModuleNote.h"
#include "modules/segmentation/SelfieSegmenter.h"
#include "modules/segmentation/api/SegmentationModuleApi.h"

VELLUMARK_MODULE_NOTE("segmentation", VELLUMARK_SEGMENTATION_MODULE_INTERFACE)

namespace {

class SegmentationModule final : public SegmentationModuleApi {
public:
    PersonSegmenterLoad personSegmenter() const override { return loadPersonSegmenter(); }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const void *vellumark_module_segmentation()
{
    static const SegmentationModule module;
    // Cast to the interface before becoming void: a void pointer only converts back safely to the
    // type it came from.
    return static_cast<const SegmentationModuleApi *>(&module);
}
