/*
 * Opens the module an export needs, the media module for video or the GIF module for GIFs, and
 * passes the request on together with a segmenter. A module that can't be opened becomes a
 * SystemError under one private domain, by which mediaUnavailableText later recognises the failure
 * and gets the sentence back.
 */
#include "media/ClipExporter.h"

#include "media/ClipMediaAccess.h"
#include "media/WebcamPiPSegmentation.h"
#include "modules/gif/api/GifModuleApi.h"
#include "modules/media/api/ClipMedia.h"

namespace ClipExporter {
namespace {

// Errors of this domain carry the sentence the user reads.
const QString kMediaUnavailableDomain = QStringLiteral("Vellumark.MediaModule");

QString featureOf(const ClipExportRequest &request) { return QStringLiteral("Save as ") + menuLabel(request.format); }

// This thread's engine when the bubble's background is treated.
PersonSegmenter *segmenterOf(const ClipExportRequest &request)
{
    // Without a pipEdit there is no style to ask about, so the export gets a null segmenter.
    return request.pipEdit ? WebcamPiPCompositor::segmenterFor(request.pipEdit->baseStyle()) : nullptr;
}

}  // namespace

std::expected<void, AnyCaptureError> exportVideo(const ClipExportRequest &request, const ClipExportProgress &onProgress,
                                                 const std::atomic<bool> *cancel)
{
    QString why;
    const ClipMedia *media = clipMedia(featureOf(request), &why);
    if (!media) return std::unexpected(mediaUnavailableError(why));
    return media->exportVideo(request, segmenterOf(request), onProgress, cancel);
}

std::expected<void, AnyCaptureError> exportGIF(const ClipExportRequest &request, const std::atomic<bool> *cancel)
{
    modules::ModuleFailure why;
    const GifModuleApi *gif = gifModule.api(&why);
    // A GIF module that can't be opened is reported under the same domain as the media module, so
    // mediaUnavailableText answers for both.
    if (!gif) return std::unexpected(mediaUnavailableError(why.sentenceFor(featureOf(request))));
    return gif->exportGIF(request, segmenterOf(request), cancel);
}

AnyCaptureError mediaUnavailableError(const QString &sentence)
{
    return SystemError{kMediaUnavailableDomain, 1, sentence, sentence};
}

std::optional<QString> mediaUnavailableText(const AnyCaptureError &error)
{
    const auto *system = std::get_if<SystemError>(&error);
    // The error may hold another alternative or a SystemError of another domain; both give
    // nullopt, so callers can pass in whatever error they have.
    if (!system || system->domain != kMediaUnavailableDomain) return std::nullopt;
    return system->localizedDescription;
}

}  // namespace ClipExporter
