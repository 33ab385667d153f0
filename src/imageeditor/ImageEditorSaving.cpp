#include "imageeditor/ImageEditorSaving.h"

#include "capture/CaptureFolders.h"
#include "capture/FilenameTemplate.h"
#include "imageeditor/ImagePNGWriter.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QMimeData>
#include <QUuid>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ImageEditorSaving {

namespace {

QByteArray canonicalFormat(QString extension)
{
    extension = extension.toLower();
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpe")) return "jpeg";
    if (extension == QLatin1String("tif")) return "tiff";
    return extension.toLatin1();
}

bool writable(const QByteArray &format)
{
    return !format.isEmpty() && QImageWriter::supportedImageFormats().contains(format);
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

}  // namespace

bool copyToClipboard(const QImage &image, QClipboard *clipboard)
{
    if (!clipboard) return false;
    const auto png = ImagePNGWriter::pngData(image);
    if (!png) return false;
    auto *item = new QMimeData;
    item->setData(QStringLiteral("image/png"), *png);
    QByteArray tiff;
    QBuffer buffer(&tiff);
    if (buffer.open(QIODevice::WriteOnly) && QImageWriter(&buffer, "tiff").write(image))
        item->setData(QStringLiteral("image/tiff"), tiff);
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

std::expected<void, SaveError> overwrite(const QImage &image, const QString &destination)
{
    if (image.isNull()) return std::unexpected(SaveError::encodeFailed);
    const QByteArray format = outputFormat(destination);
    const QFileInfo info(destination);
    const QString temporary =
        info.dir().filePath(QLatin1Char('.') + info.fileName() + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces));
    const QByteArray temporaryName = QFile::encodeName(temporary);
    const QByteArray destinationName = QFile::encodeName(destination);

    const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(SaveError::writeFailed);
    const auto fail = [&](SaveError error) {
        ::unlink(temporaryName.constData());
        return std::unexpected(error);
    };

    // The replacement takes the permission bits of the file it replaces, or
    // those of any new file of the user's.
    struct stat existing {};
    const bool exists = ::stat(destinationName.constData(), &existing) == 0;
    const mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~currentUmask());

    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(SaveError::writeFailed);
    }
    QImageWriter writer(&file, format);
    // As for captures: zlib level 3 compresses screen content nearly as well
    // as the default in a fraction of the time.
    if (format == "png") writer.setQuality(70);
    if (!writer.write(image)) {
        const bool encodeError = writer.error() != QImageWriter::DeviceError;
        file.close();
        return fail(encodeError ? SaveError::encodeFailed : SaveError::writeFailed);
    }
    const bool flushed = file.flush() && ::fsync(fd) == 0 && ::fchmod(fd, mode) == 0;
    file.close();
    if (!flushed) return fail(SaveError::writeFailed);
    if (::rename(temporaryName.constData(), destinationName.constData()) != 0) return fail(SaveError::writeFailed);
    return {};
}

QString saveCopy(const QString &source, const QDateTime &moment)
{
    const QString base = FilenameTemplate::editedBaseName(source, QStringLiteral("Vellumark-capture"));
    const QString extension = preferredExtension(outputFormat(source));
    // Only the suffix is a pattern: braces in the file's own name stay as written.
    const QString suffix = FilenameTemplate::expand(QStringLiteral("-edited-{HHmmss}.") + extension, moment, std::nullopt);
    const QString name = FilenameTemplate::sanitizedFileName(base + suffix);
    return uniqueFileURL(QFileInfo(source).dir().filePath(name));
}

}  // namespace ImageEditorSaving
