#pragma once
#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <expected>

// PNG files, PNG bytes and pixel sizes of images.
namespace ImagePNGWriter {

enum class WriteError { invalidImage, encodeFailed, writeFailed };

// Writes the image as a PNG at `path`, replacing a file that is there; the
// bytes go to a temporary file beside it first, so a failure leaves the old
// file (or nothing) in place.
std::expected<void, WriteError> write(const QImage &image, const QString &path);

// Writes the image as a new PNG near `desiredPath`, never over an existing
// file: a taken name moves on to "-2", "-3", …. Returns the written path.
std::expected<QString, WriteError> writeNew(const QImage &image, const QString &desiredPath);

std::expected<QByteArray, WriteError> pngData(const QImage &image);

// Pixels of a bitmap; for an image without pixels its size in points.
QSizeF pixelSize(const QImage &image);

}  // namespace ImagePNGWriter
