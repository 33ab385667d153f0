#include "media/ClipExporter.h"

#include "media/ClipMediaAccess.h"
#include "modules/media/api/ClipMedia.h"

namespace ClipExporter {
namespace {

// Errors of this domain carry the sentence the user reads.
const QString kMediaUnavailableDomain = QStringLiteral("Vellumark.MediaModule");

QString featureOf(const ClipExportRequest &request) { return QStringLiteral("Save as ") + menuLabel(request.format); }

}  // namespace

std::expected<void, AnyCaptureError> exportVideo(const ClipExportRequest &request, const ClipExportProgress &onProgress,
                                                 const std::atomic<bool> *cancel)
{
    QString why;
    const ClipMedia *media = clipMedia(featureOf(request), &why);
    if (!media) return std::unexpected(mediaUnavailableError(why));
    return media->exportVideo(request, onProgress, cancel);
}

std::expected<void, AnyCaptureError> exportGIF(const ClipExportRequest &request, const std::atomic<bool> *cancel)
{
    QString why;
    const ClipMedia *media = clipMedia(featureOf(request), &why);
    if (!media) return std::unexpected(mediaUnavailableError(why));
    return media->exportGIF(request, cancel);
}

AnyCaptureError mediaUnavailableError(const QString &sentence)
{
    return SystemError{kMediaUnavailableDomain, 1, sentence, sentence};
}

std::optional<QString> mediaUnavailableText(const AnyCaptureError &error)
{
    const auto *system = std::get_if<SystemError>(&error);
    if (!system || system->domain != kMediaUnavailableDomain) return std::nullopt;
    return system->localizedDescription;
}

}  // namespace ClipExporter
