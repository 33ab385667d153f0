#include "platform/PictureFile.h"

#include "platform/MediaPixelCap.h"

#include <QIODevice>
#include <QImageReader>
#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace picturefile {

namespace {

// As many megabytes as a picture at the cap takes as 32-bit pixels: Qt's
// readers refuse more, also where the header told no size.
constexpr int kAllocationLimitMB = int(qint64(kMaxMediaPixelSide) * kMaxMediaPixelSide * 4 / (1024 * 1024));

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
    static const heif_reader reader = {
        1,
        [](void *d) -> int64_t { return static_cast<QIODevice *>(d)->pos(); },
        [](void *data, size_t size, void *d) -> int {
            return static_cast<QIODevice *>(d)->read(static_cast<char *>(data), qint64(size)) == qint64(size) ? 0 : 1;
        },
        [](int64_t position, void *d) -> int { return static_cast<QIODevice *>(d)->seek(position) ? 0 : 1; },
        [](int64_t target, void *d) {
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

std::expected<QImage, Error> decodeHeif(QIODevice &device)
{
    HeifContext context;
    HeifHandle handle = primaryHandle(device, context);
    if (!handle) return std::unexpected(Error::undecodable);
    if (exceedsMediaPixelCap(QSize(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()))))
        return std::unexpected(Error::tooLarge);
    heif_image *raw = nullptr;
    // The container's rotation and mirroring are applied by the decoder.
    if (heif_decode_image(handle.get(), &raw, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code
        != heif_error_Ok)
        return std::unexpected(Error::undecodable);
    HeifImage image(raw);
    const int width = heif_image_get_width(raw, heif_channel_interleaved);
    const int height = heif_image_get_height(raw, heif_channel_interleaved);
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(raw, heif_channel_interleaved, &stride);
    if (!plane || width <= 0 || height <= 0) return std::unexpected(Error::undecodable);
    if (exceedsMediaPixelCap(QSize(width, height))) return std::unexpected(Error::tooLarge);
    const QImage view(plane, width, height, stride, QImage::Format_RGBA8888);
    return view.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A reader that picks its format from the content and turns the picture
// upright; none when no reader knows the content.
std::unique_ptr<QImageReader> readerFor(QIODevice &device)
{
    if (!device.seek(0)) return nullptr;
    auto reader = std::make_unique<QImageReader>(&device);
    reader->setDecideFormatFromContent(true);
    reader->setAutoTransform(true);
    reader->setAllocationLimit(kAllocationLimitMB);
    if (!reader->canRead()) return nullptr;
    return reader;
}

QSize fitWithin(QSize size, int side)
{
    if (size.width() <= side && size.height() <= side) return size;
    const double k = double(side) / std::max(size.width(), size.height());
    return QSize(std::max(1, int(std::lround(size.width() * k))), std::max(1, int(std::lround(size.height() * k))));
}

}  // namespace

QString errorText(Error e)
{
    if (e == Error::tooLarge) return mediaTooLargeText();
    return QStringLiteral("It isn’t a picture that can be read.");
}

bool isHeif(const QByteArray &head)
{
    if (head.size() < 12) return false;
    const heif_filetype_result kind =
        heif_check_filetype(reinterpret_cast<const uint8_t *>(head.constData()), int(std::min<qsizetype>(head.size(), 64)));
    return kind == heif_filetype_yes_supported;
}

std::expected<QSize, Error> headerSize(QIODevice &device)
{
    if (!device.seek(0)) return std::unexpected(Error::undecodable);
    if (isHeif(device.peek(64))) {
        HeifContext context;
        HeifHandle handle = primaryHandle(device, context);
        if (!handle) return std::unexpected(Error::undecodable);
        return QSize(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));
    }
    const auto reader = readerFor(device);
    if (!reader) return std::unexpected(Error::undecodable);
    QSize size = reader->size();
    // A turned EXIF orientation swaps the sides the header gives.
    if (size.isValid() && reader->transformation().testFlag(QImageIOHandler::TransformationRotate90)) size.transpose();
    return size;
}

std::expected<QImage, Error> decode(QIODevice &device)
{
    if (!device.seek(0)) return std::unexpected(Error::undecodable);
    if (isHeif(device.peek(64))) return decodeHeif(device);
    const auto reader = readerFor(device);
    if (!reader) return std::unexpected(Error::undecodable);
    // The cap is square: whether the sides are turned doesn't matter.
    if (exceedsMediaPixelCap(reader->size())) return std::unexpected(Error::tooLarge);
    QImage image = reader->read();
    if (image.isNull()) return std::unexpected(Error::undecodable);
    if (exceedsMediaPixelCap(image.size())) return std::unexpected(Error::tooLarge);
    if (image.format() != QImage::Format_ARGB32_Premultiplied) image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

std::expected<QImage, Error> thumbnail(QIODevice &device, int maxSide)
{
    if (!device.seek(0)) return std::unexpected(Error::undecodable);
    QImage image;
    if (isHeif(device.peek(64))) {
        auto decoded = decodeHeif(device);
        if (!decoded) return std::unexpected(decoded.error());
        image = std::move(*decoded);
    } else {
        const auto reader = readerFor(device);
        if (!reader) return std::unexpected(Error::undecodable);
        const QSize stored = reader->size();
        if (exceedsMediaPixelCap(stored)) return std::unexpected(Error::tooLarge);
        // Readers that can reduce while decoding (JPEG) never hold the whole picture.
        if (stored.isValid()) reader->setScaledSize(fitWithin(stored, maxSide));
        image = reader->read();
        if (image.isNull()) return std::unexpected(Error::undecodable);
    }
    if (image.width() > maxSide || image.height() > maxSide)
        image = image.scaled(fitWithin(image.size(), maxSide), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

}  // namespace picturefile
