#pragma once
#include "modules/camera/api/CameraFeed.h"
#include "modules/camera/api/ModuleInterface.h"
#include "modules/host/Module.h"
#include "shared/CaptureErrors.h"

#include <expected>
#include <memory>

// Cameras through FFmpeg's device layer (libavdevice, and the many libraries
// it brings), in vellumark-camera.so: without them only the camera is lost,
// never the recording of the screen. Nothing outside the module includes
// FFmpeg's headers.
class CameraModuleApi {
public:
    virtual ~CameraModuleApi() = default;
    // Opens a camera; returns when it delivers or failed to open.
    virtual std::expected<std::unique_ptr<CameraFeed>, AnyCaptureError> openCamera(const CameraFeedSource &source) const = 0;
};

inline constexpr modules::Module<CameraModuleApi> cameraModule{"camera", VELLUMARK_CAMERA_MODULE_INTERFACE};
