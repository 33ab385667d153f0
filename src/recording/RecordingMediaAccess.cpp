#include "recording/RecordingMediaAccess.h"

#include "modules/camera/api/CameraModuleApi.h"
#include "modules/media/api/MediaModuleApi.h"
#include "modules/media/api/RecordingMedia.h"
#include "platform/Log.h"

namespace {

AnyCaptureError unavailable(const modules::ModuleFailure &why, const QString &feature)
{
    // Worded for the user as it stands: no domain the message rules reword.
    SystemError e;
    e.domain = QStringLiteral("VellumarkModuleErrorDomain");
    e.code = static_cast<int>(why.kind);
    e.localizedDescription = why.sentenceFor(feature);
    e.description = QStringLiteral("Error Domain=%1 Code=%2 \"%3\"").arg(e.domain).arg(e.code).arg(e.localizedDescription);
    // The loader's own words are for the log: read by the message rules,
    // they could pass for something else ("Permission denied").
    qCWarning(lcRecording, "the module %s could not be opened: %s", qUtf8Printable(why.moduleFile),
              qUtf8Printable(why.detail));
    return AnyCaptureError(e);
}

}  // namespace

std::expected<const RecordingMedia *, AnyCaptureError> recordingMedia(const QString &feature)
{
    modules::ModuleFailure why;
    if (const MediaModuleApi *api = mediaModule.api(&why)) return &api->recording();
    return std::unexpected(unavailable(why, feature));
}

std::expected<const CameraModuleApi *, AnyCaptureError> cameraModuleApi(const QString &feature)
{
    modules::ModuleFailure why;
    if (const CameraModuleApi *api = cameraModule.api(&why)) return api;
    return std::unexpected(unavailable(why, feature));
}
