/*
 * Stores a clip's captions as JSON at a path worked out from the video's path, so saving and
 * deleting reach the same file.
 */
#include "shared/CompanionFiles.h"
#include "shared/SubtitleProject.h"

#include <QFile>

QString SubtitleProject::sidecarURL(const QString &videoPath) { return companionfiles::subtitlesSidecarURL(videoPath); }

std::expected<void, FileError> SubtitleProject::saveSidecar(const QString &videoPath) const
{
    SubtitleProject copy = *this;
    copy.normalize();
    const auto bytes = copy.toJsonBytes();
    // Leaving here, before anything is written, keeps an earlier sidecar as it was.
    if (!bytes) return std::unexpected(FileError::failed);
    const QString path = sidecarURL(videoPath);
    if (auto written = fileops::writeAtomically(path, *bytes); !written) return written;
    fileops::setCompanionMarker(path);
    return {};
}

void SubtitleProject::deleteSidecar(const QString &videoPath) { QFile::remove(sidecarURL(videoPath)); }
