/*
 * Gives the host libheif's picture reading: the exported function returns a stateless object that
 * leaves size and picture to the functions of HeifPictureReader.
 */
#include "modules/heif/HeifPictureReader.h"
#include "modules/heif/api/HeifModuleApi.h"
#include "modules/host/ModuleNote.h"

VELLUMARK_MODULE_NOTE("heif", VELLUMARK_HEIF_MODULE_INTERFACE)

namespace {

class HeifModule final : public HeifPictures {
public:
    std::optional<QSize> heifSize(QIODevice &device) const override { return heifPrimarySize(device); }
    std::expected<QImage, MediaFileError> heifPicture(QIODevice &device) const override
    {
        return heifPrimaryPicture(device);
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const void *vellumark_module_heif()
{
    static const HeifModule module;
    // Converted to the interface before the type is lost, since the receiver casts back to
    // HeifPictures.
    return static_cast<const HeifPictures *>(&module);
}
