/*
 * Reads the primary picture of a HEIF file, or just its size, through libheif. Both public
 * functions first get a handle from primaryHandle, which lets libheif pull bytes from the device
 * by callbacks; only heifPrimaryPicture goes on to decode, after checking the size against the
 * pixel cap. Each call starts again from the beginning of the device and keeps nothing between
 * calls.
 */
#include "modules/heif/HeifPictureReader.h"

#include "shared/MediaPixelCap.h"

#include <QIODevice>
#include <libheif/heif.h>
#include <memory>

namespace {

struct HeifContextDeleter {
    void operator()(heif_context *c) const { heif_context_free(c); }
};
struct HeifHandleDeleter {
    void operator()(heif_image_handle *h) const { heif_image_handle_release(h); }
};
struct HeifImageDeleter {
    void operator()(heif_image *i) const { heif_image_release(i); }
};
using HeifContext = std::unique_ptr<heif_context, HeifContextDeleter>;
using HeifHandle = std::unique_ptr<heif_image_handle, HeifHandleDeleter>;
using HeifImage = std::unique_ptr<heif_image, HeifImageDeleter>;

// The primary picture's handle, read from the device as libheif asks for its
// parts (the boxes, not the coded picture); the device and the context must
// outlive it.
HeifHandle primaryHandle(QIODevice &device, HeifContext &context)
{
    // Static because libheif may call back for as long as the context lives, after this function
    // has returned. The device travels as the void pointer.
    static const heif_reader reader = {
        1,
        [](void *d) -> int64_t { return static_cast<QIODevice *>(d)->pos(); },
        [](void *data, size_t size, void *d) -> int {
            // A short read counts as failure, just like an error.
            return static_cast<QIODevice *>(d)->read(static_cast<char *>(data), qint64(size)) == qint64(size) ? 0 : 1;
        },
        [](int64_t position, void *d) -> int { return static_cast<QIODevice *>(d)->seek(position) ? 0 : 1; },
        [](int64_t target, void *d) {
            // The whole file is already there, so there's no waiting: at 1000 bytes, a target of
            // 1000 is reached and 1001 is beyond the end.
            return target > static_cast<QIODevice *>(d)->size() ? heif_reader_grow_status_size_beyond_eof
                                                               : heif_reader_grow_status_size_reached;
        },
    };
    context.reset(heif_context_alloc());
    if (!context) return nullptr;
    if (!device.seek(0) || heif_context_read_from_reader(context.get(), &reader, &device, nullptr).code != heif_error_Ok)
        return nullptr;
    heif_image_handle *handle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &handle).code != heif_error_Ok) return nullptr;
    return HeifHandle(handle);
}

}  // namespace

std::optional<QSize> heifPrimarySize(QIODevice &device)
{
    HeifContext context;
    HeifHandle handle = primaryHandle(device, context);
    if (!handle) return std::nullopt;
    return QSize(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));
}

std::expected<QImage, MediaFileError> heifPrimaryPicture(QIODevice &device)
{
    // Declared before the handle so that it is destroyed after it.
    HeifContext context;
    HeifHandle handle = primaryHandle(device, context);
    if (!handle) return std::unexpected(MediaFileError::undecodable);
    // Checked on the announced size, before decoding spends any memory on the pixels.
    if (exceedsMediaPixelCap(QSize(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()))))
        return std::unexpected(MediaFileError::tooLarge);
    heif_image *raw = nullptr;
    // The container's rotation and mirroring are applied by the decoder.
    if (heif_decode_image(handle.get(), &raw, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code
        != heif_error_Ok)
        return std::unexpected(MediaFileError::undecodable);
    HeifImage image(raw);
    const int width = heif_image_get_width(raw, heif_channel_interleaved);
    const int height = heif_image_get_height(raw, heif_channel_interleaved);
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(raw, heif_channel_interleaved, &stride);
    if (!plane || width <= 0 || height <= 0) return std::unexpected(MediaFileError::undecodable);
    // Again for the decoded plane, whose size is read separately from the handle's.
    if (exceedsMediaPixelCap(QSize(width, height))) return std::unexpected(MediaFileError::tooLarge);
    const QImage view(plane, width, height, stride, QImage::Format_RGBA8888);
    // The view only borrows libheif's pixels, which are released on return; converting to another
    // format copies them into an image of its own.
    return view.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

