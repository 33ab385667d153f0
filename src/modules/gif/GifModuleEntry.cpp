/*
 * Offers the GIF export to the host through one exported function; the object it returns keeps no
 * state and passes request, segmenter and cancel flag to ClipGifExporter unchanged.
 */
#include "modules/gif/ClipGifExporter.h"
#include "modules/gif/api/GifModuleApi.h"
#include "modules/host/ModuleNote.h"

VELLUMARK_MODULE_NOTE("gif", VELLUMARK_GIF_MODULE_INTERFACE)

namespace {

class GifModule final : public GifModuleApi {
public:
    std::expected<void, AnyCaptureError> exportGIF(const ClipExportRequest &request, PersonSegmenter *segmenter,
                                                   const std::atomic<bool> *cancel) const override
    {
        return ClipGifExporter::exportGIF(request, segmenter, cancel);
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const void *vellumark_module_gif()
{
    // Built on the first call and shared by later ones, so the caller must not delete it.
    static const GifModule module;
    return static_cast<const GifModuleApi *>(&module);
}
