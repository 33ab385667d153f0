#pragma once
#include "modules/host/Module.h"

class RecordingMedia;
class ClipMedia;
class MediaFiles;

// FFmpeg and the speech recogniser, in vellumark-media.so. Nothing outside
// the module includes their headers: the app sees these interfaces only.
class MediaModuleApi {
public:
    virtual ~MediaModuleApi() = default;
    // Encoding a recording, converting grabbed pictures, the camera.
    virtual const RecordingMedia &recording() const = 0;
    // Reading, rendering and exporting clips; captions from speech.
    virtual const ClipMedia &clips() const = 0;
    // Looking into media files: lengths, first pictures, import.
    virtual const MediaFiles &files() const = 0;
};

// Bump when any interface of the module changes: a module of another version
// is refused with a reason rather than called wrongly.
inline constexpr modules::Module<MediaModuleApi> mediaModule{{"media", 2}};
