/*
 * Turns a captured image into a PNG file in the chosen folder, in the order folder, encoding,
 * name, write, and stops at the first step that fails. writeCaptureImage() logs the cause and
 * returns it, saveCaptureImage() reduces it to one error, and captureSaveFailureText() words it
 * for the user.
 */
#include "app/flows/CaptureSaving.h"

#include "capture/CaptureFolders.h"
#include "history/FileFailureCause.h"
#include "imageeditor/ImagePNGWriter.h"
#include "platform/Log.h"

#include <QDir>

std::expected<QString, FileError> writeCaptureImage(const QImage &image, const QString &folder,
                                                    const FilenameTemplate &pattern, const QDateTime &moment,
                                                    const std::optional<StillTokenValues> &still)
{
    if (auto made = ensureDirectory(folder); !made) {
        qCCritical(lcApp, "Cannot create the captures folder %s: %s", qPrintable(folder),
                   qPrintable(fileErrorText(made.error())));
        return std::unexpected(made.error());
    }
    const auto bytes = ImagePNGWriter::pngData(image);
    if (!bytes) {
        qCCritical(lcApp, "Cannot encode the capture as PNG");
        return std::unexpected(FileError::failed);
    }
    // Cleaned after the expansion, so that characters brought in by the token values are covered
    // as well.
    const QString name = FilenameTemplate::sanitizedFileName(pattern.expand(moment, still));
    // Encoded first, so that a failed write is the disk's and says why.
    auto written = fileops::writeNewFile(QDir(folder).filePath(name), [&](QIODevice &device) {
        // A short write counts as a failure: 4096 bytes taken out of 10000 gives false, as does
        // the -1 of a device error.
        return device.write(*bytes) == bytes->size();
    });
    if (!written) {
        qCCritical(lcApp, "Cannot write the capture into %s: %s", qPrintable(folder),
                   qPrintable(fileErrorText(written.error())));
        return std::unexpected(written.error());
    }
    // The path really used, which differs from the expanded name when that one was already taken.
    return *written;
}

std::expected<QString, StillCaptureError> saveCaptureImage(const QImage &image, const QString &folder,
                                                           const FilenameTemplate &pattern, const QDateTime &moment,
                                                           const std::optional<StillTokenValues> &still)
{
    auto written = writeCaptureImage(image, folder, pattern, moment, still);
    // The exact cause is lost to the caller here, though writeCaptureImage() has already logged
    // it.
    if (!written) return std::unexpected(StillCaptureError::saveFailed);
    return *written;
}

QString captureSaveFailureText(FileError error)
{
    // Only causes with a remedy get their own sentence: a full disk asks for space, a refused
    // folder for another one. The rest share the general saveFailed message.
    switch (error) {
    case FileError::noSpace:
        return QStringLiteral("Couldn’t save the capture: ") + fileFailureCause(error) +
               QStringLiteral(". Free some space, then try again.");
    case FileError::permissionDenied:
    case FileError::unsafe:
    case FileError::link:
        return QStringLiteral("Couldn’t save the capture: ") + fileFailureCause(error) +
               QStringLiteral(". Choose another save folder, then try again.");
    default:
        // The folder itself is the likely cause; the sentence says so.
        return captureErrorMessage(StillCaptureError::saveFailed);
    }
}
