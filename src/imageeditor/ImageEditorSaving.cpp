/*
 * Turns an edited picture into encoded bytes and delivers them to the clipboard or to disk. A save
 * enters through save(), which chooses between replacing the source and adding a copy, renders the
 * document, then passes the picture to overwrite() or writeCopy(). Both take the format from the
 * target name's extension and encode fully in memory before calling the FileWriter, so an encoding
 * failure never reaches the disk. No state is kept between calls, and failures come back as return
 * values.
 */
#include "imageeditor/ImageEditorSaving.h"

#include "annotation/AnnotationRenderer.h"
#include "capture/CaptureFolders.h"
#include "shared/FilenameTemplate.h"
#include "imageeditor/ImagePNGWriter.h"
#include "platform/Clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QMimeData>

namespace ImageEditorSaving {

namespace {

// Folds spelling variants into one name, so "JPG" and "jpe" both give "jpeg". encode() compares
// against lower-case "png", which relies on this. A name without a suffix gives an empty format.
QByteArray canonicalFormat(QString extension)
{
    extension = extension.toLower();
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpe")) return "jpeg";
    if (extension == QLatin1String("tif")) return "tiff";
    return extension.toLatin1();
}

// The answer depends on the Qt image plugins present at run time, so the same extension may be
// writable on one system and not on another.
bool writable(const QByteArray &format)
{
    return !format.isEmpty() && QImageWriter::supportedImageFormats().contains(format);
}

}  // namespace

bool copyToClipboard(const QImage &image, QClipboard *clipboard)
{
    if (!clipboard) return false;
    const auto png = ImagePNGWriter::pngData(image);
    if (!png) return false;
    QMimeData *item = clipboard::pictureData(*png);
    if (!item) return false;
    // The clipboard takes ownership of the item here. Both failure checks come earlier, so the
    // previous contents are replaced only once the new ones are complete.
    clipboard->setMimeData(item);
    return true;
}

QByteArray outputFormat(const QString &path)
{
    const QByteArray format = canonicalFormat(QFileInfo(path).suffix());
    return writable(format) ? format : QByteArray("png");
}

QString preferredExtension(const QByteArray &format) { return format.isEmpty() ? QStringLiteral("png") : QString::fromLatin1(format); }

bool canWriteFormatOf(const QString &path) { return writable(canonicalFormat(QFileInfo(path).suffix())); }

std::expected<QByteArray, SaveError> encode(const QImage &image, const QByteArray &format)
{
    if (image.isNull()) return std::unexpected(SaveError::encodeFailed);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return std::unexpected(SaveError::encodeFailed);
    QImageWriter writer(&buffer, format);
    // As for captures: zlib level 3 compresses screen content nearly as well
    // as the default in a fraction of the time.
    if (format == "png") writer.setQuality(70);
    if (!writer.write(image)) return std::unexpected(SaveError::encodeFailed);
    return bytes;
}

FileWriter::FileWriter()
    : replace([](const QString &path, const QByteArray &bytes) {
          return fileops::writeAtomically(path, bytes, {.userDocument = true});
      }),
      create([](const QString &desiredPath, const QByteArray &bytes) {
          // A short write or an error (-1) differs from the byte count and makes the callback
          // report failure.
          return fileops::writeNewFile(desiredPath, [&](QIODevice &device) { return device.write(bytes) == bytes.size(); });
      })
{
}

std::expected<void, SaveError> overwrite(const QImage &image, const QString &destination, const FileWriter &writer)
{
    const auto bytes = encode(image, outputFormat(destination));
    if (!bytes) return std::unexpected(bytes.error());
    if (!writer.replace(destination, *bytes)) return std::unexpected(SaveError::writeFailed);
    return {};
}

// The extension follows the format that will be written, not the source's spelling: "photo.JPG" at
// 14:05:09 gives "photo-edited-140509.jpeg", and a source with no writable format gets ".png".
QString copyName(const QString &source, const QDateTime &moment)
{
    const QString base = FilenameTemplate::editedBaseName(source, QStringLiteral("Vellumark-capture"));
    const QString extension = preferredExtension(outputFormat(source));
    // Only the suffix is a pattern: braces in the file's own name stay as written.
    const QString suffix = FilenameTemplate::expand(QStringLiteral("-edited-{HHmmss}.") + extension, moment, std::nullopt);
    const QString name = FilenameTemplate::sanitizedFileName(base + suffix);
    return QFileInfo(source).dir().filePath(name);
}

QString saveCopy(const QString &source, const QDateTime &moment) { return uniqueFileURL(copyName(source, moment)); }

std::expected<QString, SaveError> writeCopy(const QImage &image, const QString &source, const QDateTime &moment,
                                            const FileWriter &writer)
{
    const QString desired = copyName(source, moment);
    // The format is read from the copy's name, not the source's, so the bytes match the extension
    // the file carries.
    const auto bytes = encode(image, outputFormat(desired));
    if (!bytes) return std::unexpected(bytes.error());
    // Choosing the name and creating the file are one step: the name is
    // linked only where nothing exists, so the numbering follows saveCopy's.
    const auto written = writer.create(desired, *bytes);
    if (!written) return std::unexpected(SaveError::writeFailed);
    return *written;
}

SaveOutcome save(const SaveInput &input, const FileWriter &writer)
{
    SaveOutcome outcome;
    // PNG bytes under a HEIC or GIF name would be a lie no viewer expects:
    // such a file is kept and the edit goes to a PNG copy beside it.
    outcome.asCopy = input.asCopy || !canWriteFormatOf(input.source);
    auto rendered = AnnotationRenderer::render(input.baseImage, input.document, input.background);
    // The early return leaves `rendered` false and `written` at its default encodeFailed, while
    // `asCopy` already tells which kind of save was tried.
    if (!rendered) return outcome;
    outcome.rendered = true;
    outcome.image = *rendered;
    if (outcome.asCopy) {
        outcome.written = writeCopy(outcome.image, input.source, input.moment, writer);
    } else if (const auto replaced = overwrite(outcome.image, input.source, writer); !replaced) {
        outcome.written = std::unexpected(replaced.error());
    } else {
        // Only a replacement reports the source path; a copy reports the name the writer actually
        // took, which may carry a number.
        outcome.written = input.source;
    }
    return outcome;
}

}  // namespace ImageEditorSaving
