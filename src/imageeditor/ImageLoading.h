#pragma once
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

// Reading pictures from disk for editing: only regular files below a size
// cap, upright as their EXIF orientation says, HEIC/HEIF through libheif.
namespace ImageLoading {

inline constexpr qint64 kMaxFileBytes = qint64(512) * 1024 * 1024;

// Whether the bytes start like a HEIC/HEIF file libheif can read.
bool isHeif(const QByteArray &head);

// The decoded picture as premultiplied ARGB32, or none when the bytes are not
// a picture. Decoding is slow for large files: call it off the GUI thread.
std::optional<QImage> decode(const QByteArray &bytes);
std::optional<QImage> load(const QString &path);

// Width and height in pixels, upright; read from the header (a HEIC file's
// boxes, never its coded picture) where the format allows, else by decoding.
// None when the file is not a readable picture.
std::optional<QSize> pixelSize(const QString &path);

}  // namespace ImageLoading
