/*
 * Turns a QImage into PNG bytes and puts them in memory or on disk. Images that
 * PNGEncoder::handles accepts go through that encoder, and the others go through QImageWriter.
 * write() encodes completely through pngData() before it touches the path, while writeNew()
 * encodes straight into the device that fileops opens.
 */
#include "imageeditor/ImagePNGWriter.h"

#include "imageeditor/PNGEncoder.h"
#include "shared/FileOps.h"

#include <QBuffer>
#include <QImageWriter>

namespace ImagePNGWriter {

namespace {
bool encode(const QImage &image, QIODevice &device)
{
    if (PNGEncoder::handles(image)) {
        const auto bytes = PNGEncoder::encode(image);
        // A short write counts as failure, so a truncated PNG is not reported as written.
        return bytes && device.write(*bytes) == bytes->size();
    }
    QImageWriter writer(&device, "png");
    // zlib level 3: screen content compresses nearly as well as at the
    // default level in a fraction of the time.
    writer.setQuality(70);
    return writer.write(image);
}
}  // namespace

std::expected<QByteArray, WriteError> pngData(const QImage &image)
{
    if (image.isNull()) return std::unexpected(WriteError::encodeFailed);
    if (PNGEncoder::handles(image)) {
        if (auto bytes = PNGEncoder::encode(image)) return std::move(*bytes);
        return std::unexpected(WriteError::encodeFailed);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !encode(image, buffer)) return std::unexpected(WriteError::encodeFailed);
    return bytes;
}

std::expected<void, WriteError> write(const QImage &image, const QString &path)
{
    auto bytes = pngData(image);
    // Callers of write() get writeFailed even when the encoding failed.
    if (!bytes) return std::unexpected(WriteError::writeFailed);
    if (!fileops::writeAtomically(path, *bytes)) return std::unexpected(WriteError::writeFailed);
    return {};
}

std::expected<QString, WriteError> writeNew(const QImage &image, const QString &desiredPath)
{
    if (image.isNull()) return std::unexpected(WriteError::writeFailed);
    // The callback's result tells writeNewFile whether the content is complete; the returned path
    // may differ from desiredPath when that name is taken.
    auto written = fileops::writeNewFile(desiredPath, [&](QIODevice &device) { return encode(image, device); });
    if (!written) return std::unexpected(WriteError::writeFailed);
    return *written;
}

QSizeF pixelSize(const QImage &image)
{
    if (image.isNull()) return QSizeF(0, 0);
    return QSizeF(image.width(), image.height());
}

}  // namespace ImagePNGWriter
