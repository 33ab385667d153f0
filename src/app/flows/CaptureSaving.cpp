#include "app/flows/CaptureSaving.h"

#include "capture/CaptureFolders.h"
#include "imageeditor/ImagePNGWriter.h"
#include "platform/Log.h"

#include <QDir>

std::expected<QString, StillCaptureError> saveCaptureImage(const QImage &image, const QString &folder,
                                                           const FilenameTemplate &pattern, const QDateTime &moment,
                                                           const std::optional<StillTokenValues> &still)
{
    if (auto made = ensureDirectory(folder); !made) {
        qCCritical(lcApp, "Cannot create the captures folder %s: %s", qPrintable(folder),
                   qPrintable(fileErrorText(made.error())));
        return std::unexpected(StillCaptureError::saveFailed);
    }
    const QString name = FilenameTemplate::sanitizedFileName(pattern.expand(moment, still));
    auto written = ImagePNGWriter::writeNew(image, QDir(folder).filePath(name));
    if (!written) {
        qCCritical(lcApp, "Cannot write the capture into %s", qPrintable(folder));
        return std::unexpected(StillCaptureError::saveFailed);
    }
    return *written;
}
