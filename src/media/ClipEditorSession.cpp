/*
 * Gathers a video's edit state from the files beside it and writes its captions back. open()
 * builds the session, and openForEditing() does so only once clipMedia() succeeds. Captions are
 * normalised both on reading and before saving.
 */
#include "media/ClipEditorSession.h"

#include "shared/CompanionFiles.h"
#include "media/ClipMediaAccess.h"
#include "shared/FileOps.h"

#include <QFileInfo>

namespace {

constexpr qint64 kLargestCaptions = 64 * 1024 * 1024;

std::optional<SubtitleProject> readCaptions(const QString &videoPath)
{
    const QString path = SubtitleProject::sidecarURL(videoPath);
    const auto bytes = fileops::readRegularFile(path, {.maxBytes = kLargestCaptions});
    if (!bytes) {
        // Only our own regular file is kept aside; a folder or a FIFO under
        // that name isn't ours to move.
        if (bytes.error() != FileError::notFound && bytes.error() != FileError::notRegular) fileops::moveAside(path);
        return std::nullopt;
    }
    auto project = SubtitleProject::fromJsonBytes(*bytes);
    if (!project) {
        // The file was read but didn't parse; moving it keeps a later save from replacing it.
        fileops::moveAside(path);
        return std::nullopt;
    }
    project->normalize();
    return project;
}

}  // namespace

ClipEditorSession ClipEditorSession::open(const QString &sourcePath, int frameRate, double duration)
{
    ClipEditorSession s;
    // A fresh id each time, so opening the same video twice gives sessions that compare unequal.
    s.id = QUuid::createUuid();
    s.sourceURL = sourcePath;
    s.project = ClipProject::make(sourcePath, frameRate, duration);
    s.pipEdit = WebcamPiPEditProject::load(sourcePath);
    s.subtitles = readCaptions(sourcePath);
    s.webcamMovieFound = QFileInfo(companionfiles::webcamSidecarURL(sourcePath)).isFile();
    return s;
}

std::expected<ClipEditorSession, QString> ClipEditorSession::openForEditing(const QString &sourcePath, int frameRate,
                                                                           double duration)
{
    QString why;
    // Checked first, so a failure returns before any sidecar is read or moved aside.
    if (!clipMedia(QStringLiteral("The clip editor"), &why)) return std::unexpected(why);
    return open(sourcePath, frameRate, duration);
}

// The in-memory test comes first and spares the disk when no bubble project was loaded.
bool ClipEditorSession::canEditPiP() const { return pipEdit.has_value() && WebcamPiPEditProject::canEdit(sourceURL); }

bool ClipEditorSession::persistSubtitles()
{
    if (subtitles) {
        // Normalised as a copy, because normalising may leave no cues, and then the sidecar is
        // removed instead of saved.
        SubtitleProject normalised = *subtitles;
        normalised.normalize();
        if (!normalised.cues.empty()) {
            subtitles = normalised;
            return subtitles->saveSidecar(sourceURL).has_value();
        }
        subtitles.reset();
    }
    SubtitleProject::deleteSidecar(sourceURL);
    // Success means that no file is left, so having had none to delete also returns true.
    return !QFileInfo::exists(SubtitleProject::sidecarURL(sourceURL));
}
