#pragma once
#include "history/HistoryItem.h"
#include "shared/FileOps.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>

// The file operations of the clean-up pass: naming a capture's companion
// files, moving expired captures to the Trash, finding stale companions and
// temporary files, and deleting with a byte count. Stateless; the caller
// decides what to scan and what to protect. The finders only list; nothing
// is removed until their result is handed to deleteFiles or trashFiles.
// No finder lists a hidden file or a file younger than the minimum age, and
// none follows a symbolic link.
namespace CaptureHousekeeping {

// The five companion files of a capture (see companionfiles).
QStringList companionFileURLs(const QString &capturePath);

using TrashAction = std::function<std::expected<void, FileError>(const QString &path)>;
struct TrashOutcome {
    int64_t moved = 0;
    // Files that exist (or may exist) but could not be moved. They stay where
    // they are; nothing is deleted in their place.
    QStringList notMoved;
};
// Moves each distinct existing path to the Trash.
TrashOutcome trashFiles(const QStringList &paths, const TrashAction &action = {});

struct ExpiredTrashOutcome {
    int64_t moved = 0;
    // Items whose capture could not be moved: the capture and its companions
    // stay where they are, and the item belongs back in the history.
    QList<HistoryItem> kept;
};
// Moves each expired item's capture to the Trash, then its companions.
ExpiredTrashOutcome trashExpiredCaptures(const QList<HistoryItem> &items, const TrashAction &action = {});

// The companions left by items whose capture vanished: only regular files
// (never a folder, never a link) beside where the capture was that carry the
// companion marker. They go to the Trash, never deleted for good.
TrashOutcome trashOrphanedCompanions(const QList<HistoryItem> &items, const TrashAction &action = {});

struct DeleteOutcome {
    int64_t count = 0;
    int64_t bytes = 0;
};
// Removes each distinct existing path for good (a folder with its contents,
// symbolic links themselves and never what they point to). Only for what the
// finders list: capture folders yield files only, the private temporary
// folder may yield our own working folders.
DeleteOutcome deleteFiles(const QStringList &paths);

// Whether the item's modification time is strictly earlier than the cutoff;
// no when it can't be read.
bool isOlderThan(const QString &path, const QDateTime &cutoff);

// A folder only the application writes: every plain entry older than the
// minimum age, except "history.json", folders and protected paths.
QStringList expiredCaptureFiles(const QString &folder, const QSet<QString> &protectedPaths, const QDateTime &now,
                                int64_t minimumAgeSeconds);

// The stem of the capture a companion file belongs to, or none for a name
// of no companion form ("Rec-Webcam.MP4" -> "Rec").
std::optional<QString> companionStem(const QString &fileName);
// Whether a file of that stem, other than a companion project file, is among
// the names: any extension, any case. A file we can't rule out as the
// capture keeps its companions.
bool stemHasCapture(const QString &stem, const QSet<QString> &names);

// Companion files that carry the companion marker, whose capture is gone
// from the folder and that are older than the minimum age. A folder that
// can't be listed completely yields nothing.
QStringList expiredCompanionFiles(const QString &folder, const QDateTime &now, int64_t minimumAgeSeconds);

// Files (not folders) in the folder, or anywhere below it when recursive,
// modified before the cutoff.
QStringList expiredFilesInFolder(const QString &folder, const QDateTime &cutoff, bool recursive);

// Old files below the temporary folder's "Vellumark" subfolder, then old
// "vellumark-asr-" entries lying directly in the temporary folder.
QStringList expiredTemporaryFiles(const QDateTime &now, const QString &temporaryFolder, int64_t minimumAgeSeconds);

// The temporary folder the application uses: the user's private one.
std::expected<QString, FileError> temporaryFolder();

}  // namespace CaptureHousekeeping
