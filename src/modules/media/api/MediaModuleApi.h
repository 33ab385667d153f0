#pragma once
#include "modules/host/Module.h"
#include "modules/media/api/ModuleInterface.h"

class RecordingMedia;
class ClipMedia;
class MediaFiles;

// FFmpeg, in vellumark-media.so. Nothing outside the module includes its
// headers: the app sees these interfaces only.
class MediaModuleApi {
public:
    virtual ~MediaModuleApi() = default;
    // Encoding a recording, converting grabbed pictures.
    virtual const RecordingMedia &recording() const = 0;
    // Reading, rendering and exporting clips; the sound captions are heard in.
    virtual const ClipMedia &clips() const = 0;
    // Looking into media files: lengths, first pictures, import.
    virtual const MediaFiles &files() const = 0;
};

// The interface's hash is computed by the build from these headers and all
// they include: a module built with another is refused with a reason before
// any of its code runs.
inline constexpr modules::Module<MediaModuleApi> mediaModule{"media", VELLUMARK_MEDIA_MODULE_INTERFACE};
