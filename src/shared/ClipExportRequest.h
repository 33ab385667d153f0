#pragma once
#include "shared/ClipExportFormat.h"
#include "shared/ClipProject.h"
#include "shared/SubtitleProject.h"
#include "shared/WebcamPiPEditProject.h"

#include <QString>
#include <functional>
#include <optional>

// Everything one export needs, copied out of the clip editor's session.
struct ClipExportRequest {
    QString source;
    QString destination;
    ClipProject project;
    ClipExportFormat format = ClipExportFormat::mp4;
    std::optional<WebcamPiPEditProject> pipEdit;
    SubtitleProject subtitles;
    bool burnInSubtitles = false;
};

// Progress from 0 to 1, called on the exporting thread.
using ClipExportProgress = std::function<void(double)>;
