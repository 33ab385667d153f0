/*
 * Exports a clip's sound through the media module, either to a destination the caller names or to
 * a fresh private file for speech recognition. Failures travel as plain ExportError values without
 * text; narrationExportFailureText turns them into sentences afterwards.
 */
#include "media/NarrationExport.h"

#include "shared/CaptureErrors.h"
#include "media/ClipMediaAccess.h"
#include "modules/media/api/ClipMedia.h"
#include "shared/FileOps.h"

#include <QDir>
#include <QUuid>

namespace {
const QString kFeature = QStringLiteral("Export audio");
}  // namespace

namespace ClipAudioExporter {

std::expected<void, ExportError> exportM4A(const QString &source, const QString &destination, const ClipProject &project,
                                           const std::function<void(double)> &onProgress, const std::atomic<bool> *cancel)
{
    // No `why` is asked for, since the error value can't carry a sentence; the failure text looks
    // the reason up again later.
    const ClipMedia *media = clipMedia(kFeature);
    if (!media) return std::unexpected(ExportError::mediaUnavailable);
    return media->exportM4A(source, destination, project, onProgress, cancel);
}

QString speechAudioFolder()
{
    const auto base = fileops::privateTemporaryDirectory();
    // An empty string stands for a missing private temporary folder, and exportSpeechAudio tests
    // for it before it builds a path.
    return base ? QDir(*base).filePath(QStringLiteral("Vellumark")) : QString();
}

std::expected<QString, ExportError> exportSpeechAudio(const QString &source, const ClipProject &project,
                                                      const std::atomic<bool> *cancel)
{
    const QString folder = speechAudioFolder();
    if (folder.isEmpty() || !fileops::ensureDirectory(folder)) return std::unexpected(ExportError::exportFailed);
    // A new UUID for each call keeps two runs from writing to the same file.
    const QString file = QDir(folder).filePath(QStringLiteral("vellumark-asr-") +
                                               QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                                               QStringLiteral(".m4a"));
    auto written = exportM4A(source, file, project, {}, cancel);
    // The error is passed on unchanged, so that a cancelled export can still be told from a failed
    // one.
    if (!written) return std::unexpected(written.error());
    return file;
}

}  // namespace ClipAudioExporter

QString narrationExportFailureText(ClipAudioExporter::ExportError error)
{
    using ClipAudioExporter::ExportError;
    switch (error) {
    case ExportError::noAudioTrack: return QStringLiteral("This clip has no audio track to export");
    case ExportError::tooShort: return QStringLiteral("Trimmed range is too short");
    case ExportError::cancelled: return QStringLiteral("Export audio cancelled");
    case ExportError::diskFull: return diskFullText(QStringLiteral("couldn’t export audio. Free some space, then try again."));
    case ExportError::mediaUnavailable:
        // The sentence is empty unless the module was tried and failed to open; the general text
        // below then serves instead.
        if (const QString why = clipMediaUnavailableSentence(kFeature); !why.isEmpty()) return why;
        break;
    case ExportError::exportFailed: break;
    }
    return QStringLiteral("Couldn’t export audio");
}
