#include "imageeditor/ImageLoading.h"

#include "platform/FileOps.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <libheif/heif.h>
#include <memory>

namespace ImageLoading {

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

HeifHandle primaryHandleOf(HeifContext &context)
{
    heif_image_handle *handle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &handle).code != heif_error_Ok) return nullptr;
    return HeifHandle(handle);
}

// The primary picture's handle; the context must outlive it.
HeifHandle primaryHandle(const QByteArray &bytes, HeifContext &context)
{
    context.reset(heif_context_alloc());
    if (!context) return nullptr;
    if (heif_context_read_from_memory_without_copy(context.get(), bytes.constData(), size_t(bytes.size()), nullptr).code
        != heif_error_Ok)
        return nullptr;
    return primaryHandleOf(context);
}

// The same, read from an open file as libheif asks for its parts; the file
// and the context must outlive the handle.
HeifHandle primaryHandle(QFile &file, HeifContext &context)
{
    static const heif_reader reader = {
        1,
        [](void *device) -> int64_t { return static_cast<QFile *>(device)->pos(); },
        [](void *data, size_t size, void *device) -> int {
            return static_cast<QFile *>(device)->read(static_cast<char *>(data), qint64(size)) == qint64(size) ? 0 : 1;
        },
        [](int64_t position, void *device) -> int { return static_cast<QFile *>(device)->seek(position) ? 0 : 1; },
        [](int64_t target, void *device) {
            return target > static_cast<QFile *>(device)->size() ? heif_reader_grow_status_size_beyond_eof
                                                               : heif_reader_grow_status_size_reached;
        },
    };
    context.reset(heif_context_alloc());
    if (!context) return nullptr;
    if (!file.seek(0) || heif_context_read_from_reader(context.get(), &reader, &file, nullptr).code != heif_error_Ok)
        return nullptr;
    return primaryHandleOf(context);
}

// Only a regular file: a pipe under a picture's name would hang the reader.
std::expected<QByteArray, FileError> readPicture(const QString &path)
{
    return fileops::readRegularFile(path, {.maxBytes = kMaxFileBytes});
}

std::optional<QImage> decodeHeif(const QByteArray &bytes)
{
    HeifContext context;
    HeifHandle handle = primaryHandle(bytes, context);
    if (!handle) return std::nullopt;
    heif_image *raw = nullptr;
    // The container's rotation and mirroring are applied by the decoder.
    if (heif_decode_image(handle.get(), &raw, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code
        != heif_error_Ok)
        return std::nullopt;
    HeifImage image(raw);
    const int width = heif_image_get_width(raw, heif_channel_interleaved);
    const int height = heif_image_get_height(raw, heif_channel_interleaved);
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(raw, heif_channel_interleaved, &stride);
    if (!plane || width <= 0 || height <= 0) return std::nullopt;
    const QImage view(plane, width, height, stride, QImage::Format_RGBA8888);
    return view.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

bool isHeif(const QByteArray &head)
{
    if (head.size() < 12) return false;
    const heif_filetype_result kind =
        heif_check_filetype(reinterpret_cast<const uint8_t *>(head.constData()), int(std::min<qsizetype>(head.size(), 64)));
    return kind == heif_filetype_yes_supported;
}

std::optional<QImage> decode(const QByteArray &bytes)
{
    if (isHeif(bytes)) return decodeHeif(bytes);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

std::optional<QImage> load(const QString &path)
{
    const auto bytes = readPicture(path);
    if (!bytes) return std::nullopt;
    return decode(*bytes);
}

std::optional<QSize> pixelSize(const QString &path)
{
    auto opened = fileops::openRegularFileDevice(path, {.maxBytes = kMaxFileBytes});
    if (!opened) return std::nullopt;
    QFile &file = **opened;
    QSize size;
    if (isHeif(file.peek(64))) {
        // libheif reads the boxes that describe the picture and seeks past
        // the coded data.
        HeifContext context;
        HeifHandle handle = primaryHandle(file, context);
        if (!handle) return std::nullopt;
        size = QSize(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));
    } else {
        QImageReader reader(&file);
        // The content decides, as for bytes in memory: a name's extension
        // never picks the reader.
        reader.setDecideFormatFromContent(true);
        reader.setAutoTransform(true);
        if (!reader.canRead()) return std::nullopt;
        size = reader.size();
        // A turned EXIF orientation swaps the sides the header gives.
        if (size.isValid() && reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
            size.transpose();
        if (!size.isValid() || size.isEmpty()) {
            // A reader that can't tell the size from the header decodes.
            if (!file.seek(0)) return std::nullopt;
            QImageReader decoder(&file);
            decoder.setDecideFormatFromContent(true);
            decoder.setAutoTransform(true);
            size = decoder.read().size();
        }
    }
    if (size.width() <= 0 || size.height() <= 0) return std::nullopt;
    return size;
}

}  // namespace ImageLoading
