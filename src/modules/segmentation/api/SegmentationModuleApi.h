#pragma once
#include "modules/host/Module.h"
#include "modules/segmentation/api/ModuleInterface.h"
#include "shared/PersonSegmenter.h"

// Person segmentation on OpenCV, in vellumark-segmentation.so, apart from
// FFmpeg: without OpenCV only the camera bubble's background treatments are
// lost. Nothing outside the module includes OpenCV's headers.
class SegmentationModuleApi {
public:
    virtual ~SegmentationModuleApi() = default;
    // An engine with the installed models for the calling thread, or the
    // sentence that says why there is none. Reads the models: never on the
    // GUI thread.
    virtual PersonSegmenterLoad personSegmenter() const = 0;
};

inline constexpr modules::Module<SegmentationModuleApi> segmentationModule{"segmentation",
                                                                          VELLUMARK_SEGMENTATION_MODULE_INTERFACE};
