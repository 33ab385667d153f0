#pragma once
#include "shared/ClipProject.h"
#include "shared/SubtitleProject.h"
#include "shared/WebcamPiPEditProject.h"

#include <QString>
#include <QUuid>
#include <expected>
#include <optional>

// What the clip editor edits: one video, its edit, and the camera bubble
// project and captions saved beside it.
struct ClipEditorSession {
    QUuid id;
    QString sourceURL;
    ClipProject project;
    std::optional<WebcamPiPEditProject> pipEdit;
    std::optional<SubtitleProject> subtitles;
    // The camera movie lay beside the source when the sidecars were read:
    // the editor asks this instead of the disk while it is on screen.
    bool webcamMovieFound = false;

    bool operator==(const ClipEditorSession &) const = default;

    // Reads both sidecars and looks for the camera movie; may be slow on a
    // slow disk, so the editor calls it off the GUI thread. A captions file that exists but can't be read is
    // moved aside ("<name>.unreadable-<stamp>") so that nothing the editor
    // writes or deletes later can lose it.
    static ClipEditorSession open(const QString &sourcePath, int frameRate, double duration);
    // The same once the media module the editor plays and exports through is
    // open (opening it when needed, so on a worker too); without it, the
    // sentence that tells the user why the editor can't open.
    static std::expected<ClipEditorSession, QString> openForEditing(const QString &sourcePath, int frameRate,
                                                                    double duration);

    // Looks at the disk again: the sidecar and the camera movie both there.
    bool canEditPiP() const;
    // Writes the captions back (or removes the file when none are left).
    // A failed write keeps the captions in memory and the old file as it
    // was, and returns false.
    bool persistSubtitles();
};
