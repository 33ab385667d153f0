#pragma once
#include "media/ClipProject.h"
#include "media/SubtitleProject.h"
#include "media/WebcamPiPEditProject.h"

#include <QString>
#include <QUuid>
#include <optional>

// What the clip editor edits: one video, its edit, and the camera bubble
// project and captions saved beside it.
struct ClipEditorSession {
    QUuid id;
    QString sourceURL;
    ClipProject project;
    std::optional<WebcamPiPEditProject> pipEdit;
    std::optional<SubtitleProject> subtitles;

    bool operator==(const ClipEditorSession &) const = default;

    // Reads both sidecars. A captions file that exists but can't be read is
    // moved aside ("<name>.unreadable-<stamp>") so that nothing the editor
    // writes or deletes later can lose it.
    static ClipEditorSession open(const QString &sourcePath, int frameRate, double duration);

    bool canEditPiP() const;
    // Writes the captions back (or removes the file when none are left).
    // A failed write keeps the captions in memory and the old file as it was.
    void persistSubtitles();
};
