/*
 * Marks the library as module "media" with its interface hash, which the loader compares before
 * mapping anything, and exports the function that hands out the FFmpeg implementations.
 */
#include "modules/host/ModuleNote.h"
#include "modules/media/api/MediaModuleApi.h"
#include "modules/media/clips/ClipMediaFfmpeg.h"
#include "modules/media/files/MediaFilesFfmpeg.h"
#include "modules/media/recording/RecordingMediaFfmpeg.h"

VELLUMARK_MODULE_NOTE("media", VELLUMARK_MEDIA_MODULE_INTERFACE)

namespace {

class MediaModule final : public MediaModuleApi {
public:
    const RecordingMedia &recording() const override { return m_recording; }
    const ClipMedia &clips() const override { return m_clips; }
    const MediaFiles &files() const override { return m_files; }

private:
    RecordingMediaFfmpeg m_recording;
    ClipMediaFfmpeg m_clips;
    MediaFilesFfmpeg m_files;
};

}  // namespace

// C linkage keeps the name unmangled: the loader looks it up as "vellumark_module_" plus the
// module's name.
extern "C" __attribute__((visibility("default"))) const void *vellumark_module_media()
{
    static const MediaModule module;
    // Cast before the type is lost to void: the receiver may only cast back to MediaModuleApi, so
    // the address must be that base's.
    return static_cast<const MediaModuleApi *>(&module);
}
