#pragma once
#include <QByteArray>
#include <QImage>
#include <optional>

// A PNG encoder for 32-bit pictures such as screen grabs, much faster than
// the general writer: it reads the image's own rows (no converted copy),
// writes 8-bit RGB when every pixel is opaque and 8-bit RGBA otherwise, uses
// one fixed row filter and deflates horizontal stripes on several threads
// into a single zlib stream.
namespace PNGEncoder {

// Whether `encode` takes this image: 32-bit pixels and nothing (text, a
// colour space) that only the general writer would keep.
bool handles(const QImage &image);

// The PNG file's bytes, or nothing for an image `handles` refuses.
std::optional<QByteArray> encode(const QImage &image);

}  // namespace PNGEncoder
