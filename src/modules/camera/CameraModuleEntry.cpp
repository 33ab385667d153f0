/*
 * Makes FFmpeg's cameras reachable from the host: its one exported function returns a stateless
 * object that forwards to CameraFeedFfmpeg and hands the feed on under its base type.
 */
#include "modules/camera/CameraFeedFfmpeg.h"
#include "modules/camera/api/CameraModuleApi.h"
#include "modules/host/ModuleNote.h"

VELLUMARK_MODULE_NOTE("camera", VELLUMARK_CAMERA_MODULE_INTERFACE)

namespace {

class CameraModule final : public CameraModuleApi {
public:
    std::expected<std::unique_ptr<CameraFeed>, AnyCaptureError> openCamera(const CameraFeedSource &source) const override
    {
        auto feed = CameraFeedFfmpeg::open(source);
        if (!feed) return std::unexpected(feed.error());
        return std::unique_ptr<CameraFeed>(std::move(*feed));
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const void *vellumark_module_camera()
{
    static const CameraModule module;
    // Module::api casts the untyped pointer straight back to CameraModuleApi, so it must leave
    // here as exactly that base.
    return static_cast<const CameraModuleApi *>(&module);
}
