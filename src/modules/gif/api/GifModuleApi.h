#pragma once
#include "modules/gif/api/ModuleInterface.h"
#include "modules/host/Module.h"
#include "shared/CaptureErrors.h"
#include "shared/ClipExportRequest.h"
#include "shared/PersonSegmenter.h"

#include <atomic>
#include <expected>

// The GIF export, in vellumark-gif.so: FFmpeg with its filters (libavfilter,
// for the palette, and the many libraries it brings). Without them only
// Save as GIF is lost. Nothing outside the module includes FFmpeg's headers.
class GifModuleApi {
public:
    virtual ~GifModuleApi() = default;
    // See ClipExporter::exportGIF; the camera bubble's background is treated
    // with the person `segmenter` finds, on the calling thread (none:
    // untreated).
    virtual std::expected<void, AnyCaptureError> exportGIF(const ClipExportRequest &request, PersonSegmenter *segmenter,
                                                           const std::atomic<bool> *cancel) const = 0;
};

inline constexpr modules::Module<GifModuleApi> gifModule{"gif", VELLUMARK_GIF_MODULE_INTERFACE};
