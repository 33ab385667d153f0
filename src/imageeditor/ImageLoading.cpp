/*
 * Turns a path or bytes into a QImage, or into a reason why there is none. read() joins the two
 * steps, fetching the bytes and decoding them; load() and decode() do the same work but drop the
 * reason. pixelSize() takes its own way through an open file, so that it seldom has to load a
 * whole picture. Nothing is kept between calls.
 */
#include "imageeditor/ImageLoading.h"

#include "shared/FileOps.h"
#include "platform/PictureFile.h"

#include <QBuffer>
#include <QFile>

namespace ImageLoading {

namespace {

// Only a regular file: a pipe under a picture's name would hang the reader.
std::expected<QByteArray, FileError> readPicture(const QString &path)
{
    // Over 512 MiB the read fails, and read() reports that as unreadable, not as tooLarge, which
    // concerns pixels.
    return fileops::readRegularFile(path, {.maxBytes = kMaxFileBytes});
}

}  // namespace

QString loadErrorText(LoadError e)
{
    switch (e) {
    case LoadError::unreadable: return QStringLiteral("The file can’t be read.");
    case LoadError::tooLarge: return picturefile::errorText(picturefile::Error::tooLarge);
    case LoadError::readerMissing: return picturefile::errorText(picturefile::Error::readerMissing);
    // Leaves the switch for the general sentence below. Without a default, compilers can warn when
    // a new reason isn't handled.
    case LoadError::notAPicture: break;
    }
    return picturefile::errorText(picturefile::Error::undecodable);
}

bool isHeif(const QByteArray &head) { return picturefile::isHeif(head); }

namespace {

std::expected<QImage, LoadError> decodeBytes(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return std::unexpected(LoadError::notAPicture);
    auto image = picturefile::decode(buffer);
    if (!image) {
        switch (image.error()) {
        case picturefile::Error::tooLarge: return std::unexpected(LoadError::tooLarge);
        case picturefile::Error::readerMissing: return std::unexpected(LoadError::readerMissing);
        case picturefile::Error::undecodable: break;
        }
        return std::unexpected(LoadError::notAPicture);
    }
    return std::move(*image);
}

}  // namespace

std::optional<QImage> decode(const QByteArray &bytes)
{
    auto image = decodeBytes(bytes);
    if (!image) return std::nullopt;
    return std::move(*image);
}

std::expected<QImage, LoadError> read(const QString &path)
{
    const auto bytes = readPicture(path);
    if (!bytes) return std::unexpected(LoadError::unreadable);
    return decodeBytes(*bytes);
}

std::optional<QImage> load(const QString &path)
{
    auto image = read(path);
    if (!image) return std::nullopt;
    return std::move(*image);
}

std::optional<QSize> pixelSize(const QString &path)
{
    // The result owns the device, so it has to outlive the reference taken from it.
    auto opened = fileops::openRegularFileDevice(path, {.maxBytes = kMaxFileBytes});
    if (!opened) return std::nullopt;
    QFile &file = **opened;
    auto size = picturefile::headerSize(file);
    if (!size) return std::nullopt;
    // An error above ends the call, while a success with an empty size means the header didn't
    // tell.
    if (!size->isValid() || size->isEmpty()) {
        // A reader that can't tell the size from the header decodes (never
        // above the cap).
        const auto decoded = picturefile::decode(file);
        if (!decoded) return std::nullopt;
        size = decoded->size();
    }
    // Guards both ways, header and decoding.
    if (size->width() <= 0 || size->height() <= 0) return std::nullopt;
    return *size;
}

}  // namespace ImageLoading
