#pragma once
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <expected>
#include <optional>

// Reading pictures from disk for editing: only regular files below a size
// cap, upright as their EXIF orientation says, HEIC/HEIF through libheif, and
// no picture above the media pixel cap (kMaxMediaPixelSide in
// shared/MediaPixelCap.h), which is refused from its header before any
// pixel is decoded.
namespace ImageLoading {

inline constexpr qint64 kMaxFileBytes = qint64(512) * 1024 * 1024;

// Why a picture file can't be opened.
enum class LoadError {
    unreadable,   // missing, not a regular file, no permission or too many bytes
    tooLarge,     // a picture wider or taller than the media pixel cap
    notAPicture,  // no picture that can be decoded
    readerMissing,  // HEIC/HEIF without the media module's libheif
};
// The reason as a sentence the user reads.
QString loadErrorText(LoadError e);

// Whether the bytes start like a HEIC/HEIF file libheif can read.
bool isHeif(const QByteArray &head);

// The decoded picture as premultiplied ARGB32, or none when the bytes are not
// a picture or hold one above the cap. Decoding is slow for large files:
// call it off the GUI thread.
std::optional<QImage> decode(const QByteArray &bytes);
std::optional<QImage> load(const QString &path);
// The same as load, saying why when there is no picture.
std::expected<QImage, LoadError> read(const QString &path);

// Width and height in pixels, upright; read from the header (a HEIC file's
// boxes, never its coded picture) where the format allows, else by decoding.
// None when the file is not a readable picture.
std::optional<QSize> pixelSize(const QString &path);

}  // namespace ImageLoading
