/*
 * Lists, trashes and deletes the files of captures, keeping no state between calls. The finders
 * share one path: openFolder gives a descriptor, listFolder consumes it and looks at the entries
 * without following links, and olderThan compares modification times with the cutoff. They return
 * plain paths, which trashFiles and deleteFiles look at again, since the disk may have changed
 * meanwhile. A folder whose listing fails adds nothing, so doubt keeps files. For companions,
 * companionStem tells which stem a file needs and ownerKey which stem a name supplies.
 */
#include "history/CaptureHousekeeping.h"

#include "shared/CompanionFiles.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <array>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CaptureHousekeeping {

namespace {

// The export's temporary files are named "-pipvideo" + the destination's
// extension, so every format the export writes is listed.
const std::array<QLatin1String, 7> kCompanionSuffixes = {
    QLatin1String("-webcam.mp4"),   QLatin1String("-pip.json"),     QLatin1String("-subs.json"),
    QLatin1String("-pipvideo.mp4"), QLatin1String("-pipvideo.mov"), QLatin1String("-pipvideo.m4v"),
    QLatin1String("-pipvideo.gif")};
// Kept apart from the suffixes because ownerKey also has to recognise it.
const QLatin1String kProjectExtension(".vellumark");

// Check statted before using st: after a failed look its time may still be zero, which would pass
// for a very old file.
struct Entry {
    QString name;
    bool statted = false;
    struct stat st {};
    bool isFolder() const { return statted && S_ISDIR(st.st_mode); }
};

// Whole nanoseconds keep the comparison exact: 2 s and 5 ns give 2000000005.
int64_t nanoseconds(const struct timespec &t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

bool olderThan(const struct stat &st, const QDateTime &cutoff)
{
    // Strictly earlier: with a cutoff of 5000 ms, a file from 4.999999999 s is older, one from
    // exactly 5 s is not.
    return nanoseconds(st.st_mtim) < cutoff.toMSecsSinceEpoch() * 1000000;
}

bool isHidden(const char *name) { return name[0] == '.'; }

// The non-hidden entries of an open folder, each looked at without following
// links. None when the listing broke off: a partial list could hide the file
// that owns a companion.
std::optional<QList<Entry>> listFolder(int fd)
{
    // From here the stream owns the descriptor and closedir closes it, so callers must not close
    // or reuse the one they passed in.
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    QList<Entry> entries;
    for (;;) {
        // readdir returns null both at the end and on an error; only errno tells them apart, and
        // the fstatat below may have left a value in it.
        errno = 0;
        const dirent *d = ::readdir(dir);
        if (!d) break;
        if (isHidden(d->d_name)) continue;
        Entry e;
        e.name = QFile::decodeName(d->d_name);
        e.statted = ::fstatat(::dirfd(dir), d->d_name, &e.st, AT_SYMLINK_NOFOLLOW) == 0;
        entries.append(std::move(e));
    }
    // Read before closedir, which may change errno.
    const bool broken = errno != 0;
    ::closedir(dir);
    if (broken) return std::nullopt;
    return entries;
}

// O_DIRECTORY refuses anything but a folder. Without followLink a symbolic link as the last path
// component is refused too; links earlier in the path are still followed.
int openFolder(const QString &path, bool followLink)
{
    return ::open(QFile::encodeName(path).constData(),
                  O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
}

// Cleaned so that paths can be compared as text, as expiredCaptureFiles does with its protected
// paths.
QString joined(const QString &folder, const QString &name) { return QDir::cleanPath(folder + QLatin1Char('/') + name); }

// At 12:00:00 a minimum age of 3600 puts the cutoff at 11:00:00.
QDateTime cutoffFor(const QDateTime &now, int64_t minimumAgeSeconds) { return now.addSecs(-minimumAgeSeconds); }

// The stem every name counts as a possible capture under, case-folded. A
// ".vellumark" project file is itself a companion and owns nothing.
std::optional<QString> ownerKey(const QString &name)
{
    if (name.endsWith(kProjectExtension, Qt::CaseInsensitive)) return std::nullopt;
    return companionfiles::stem(name).toCaseFolded();
}

// Consumes fd through listFolder. A subfolder that can't be opened or listed is passed over while
// its siblings are still searched. Folders themselves are never added, and a symbolic link counts
// as a file with its own time.
void collectExpired(int fd, const QString &folder, const QDateTime &cutoff, bool recursive, QStringList &out)
{
    const auto entries = listFolder(fd);
    if (!entries) return;
    for (const Entry &e : *entries) {
        if (!e.statted) continue;
        const QString path = joined(folder, e.name);
        if (S_ISDIR(e.st.st_mode)) {
            if (!recursive) continue;
            const int sub = openFolder(path, false);
            if (sub >= 0) collectExpired(sub, path, cutoff, true, out);
            continue;
        }
        if (olderThan(e.st, cutoff)) out.append(path);
    }
}

int removeOne(const char *path, const struct stat *, int type, struct FTW *)
{
    // With FTW_DEPTH a folder arrives as FTW_DP after its contents, when rmdir can succeed. A
    // failure returns non-zero, which ends the walk.
    return type == FTW_DP ? ::rmdir(path) : ::unlink(path);
}

bool removeTree(const QString &path, const struct stat &st)
{
    const QByteArray native = QFile::encodeName(path);
    if (!S_ISDIR(st.st_mode)) return ::unlink(native.constData()) == 0;
    // Depth first, physical walk: links are removed, never followed.
    ::nftw(native.constData(), removeOne, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
    // Success means the path is really gone, whatever the walk reported. A folder left half
    // emptied, or one holding another mounted file system, counts as not removed.
    struct stat after {};
    return ::lstat(native.constData(), &after) != 0 && errno == ENOENT;
}

}  // namespace

QStringList companionFileURLs(const QString &capturePath) { return companionfiles::companionFileURLs(capturePath); }

TrashOutcome trashFiles(const QStringList &paths, const TrashAction &action)
{
    TrashOutcome outcome;
    QSet<QString> seen;
    for (const QString &path : paths) {
        if (seen.contains(path)) continue;
        seen.insert(path);
        struct stat st {};
        // A path that is already gone is neither moved nor failed. Any other lstat error still
        // goes on to the move, so that a file which may exist ends up in notMoved if that fails.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT) continue;
        const auto moved = action ? action(path) : trash::moveToTrash(path);
        if (moved) ++outcome.moved;
        else outcome.notMoved.append(path);
    }
    return outcome;
}

ExpiredTrashOutcome trashExpiredCaptures(const QList<HistoryItem> &items, const TrashAction &action)
{
    ExpiredTrashOutcome outcome;
    for (const HistoryItem &item : items) {
        if (!item.fileURL) continue;
        // The capture goes first: if it can't be moved, its companions must stay beside it. A
        // capture already gone leaves notMoved empty, so its companions are still trashed.
        const TrashOutcome capture = trashFiles({*item.fileURL}, action);
        outcome.moved += capture.moved;
        if (!capture.notMoved.isEmpty()) {
            outcome.kept.append(item);
            continue;
        }
        outcome.moved += trashFiles(companionFileURLs(*item.fileURL), action).moved;
    }
    return outcome;
}

// Doesn't check that the captures are gone; the caller must pass only items for which that holds,
// or a live capture loses its companions.
TrashOutcome trashOrphanedCompanions(const QList<HistoryItem> &items, const TrashAction &action)
{
    QStringList companions;
    for (const HistoryItem &item : items) {
        if (!item.fileURL) continue;
        for (const QString &path : companionFileURLs(*item.fileURL)) {
            struct stat st {};
            if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            // A file of the user's that happens to share the name stays.
            if (!fileops::hasCompanionMarker(path)) continue;
            companions.append(path);
        }
    }
    return trashFiles(companions, action);
}

DeleteOutcome deleteFiles(const QStringList &paths)
{
    DeleteOutcome outcome;
    QSet<QString> seen;
    for (const QString &path : paths) {
        if (seen.contains(path)) continue;
        seen.insert(path);
        // Read before the removal, because the size can't be asked for afterwards.
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) continue;
        if (!removeTree(path, st)) continue;
        ++outcome.count;
        outcome.bytes += st.st_size;
    }
    return outcome;
}

bool isOlderThan(const QString &path, const QDateTime &cutoff)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
    return olderThan(st, cutoff);
}

QStringList expiredCaptureFiles(const QString &folder, const QSet<QString> &protectedPaths, const QDateTime &now,
                                int64_t minimumAgeSeconds)
{
    const QDateTime cutoff = cutoffFor(now, minimumAgeSeconds);
    const int fd = openFolder(folder, true);
    if (fd < 0) return {};
    const auto entries = listFolder(fd);
    if (!entries) return {};
    // Cleaned like the paths from joined, since the match is by text: "/a/b/../c.png" has to
    // become "/a/c.png" to protect that file.
    QSet<QString> guarded;
    for (const QString &p : protectedPaths) guarded.insert(QDir::cleanPath(p));
    QStringList out;
    for (const Entry &e : *entries) {
        if (e.name == QLatin1String("history.json") || !e.statted || e.isFolder()) continue;
        const QString path = joined(folder, e.name);
        if (guarded.contains(path)) continue;
        if (olderThan(e.st, cutoff)) out.append(path);
    }
    return out;
}

// Suffixes match in any case, but the stem keeps its own: "Clip-pipvideo.mov" has 17 characters,
// less 13 for the suffix, giving "Clip". Callers fold the case before comparing. A bare
// "-pip.json" gives an empty stem, not none.
std::optional<QString> companionStem(const QString &fileName)
{
    for (const QLatin1String &suffix : kCompanionSuffixes)
        if (fileName.endsWith(suffix, Qt::CaseInsensitive)) return fileName.left(fileName.size() - suffix.size());
    if (fileName.endsWith(kProjectExtension, Qt::CaseInsensitive))
        return fileName.left(fileName.size() - kProjectExtension.size());
    return std::nullopt;
}

bool stemHasCapture(const QString &stem, const QSet<QString> &names)
{
    const QString key = stem.toCaseFolded();
    // A project file has no key, and an empty optional never equals a text, so it can't match even
    // an empty stem.
    for (const QString &name : names)
        if (ownerKey(name) == key) return true;
    return false;
}

QStringList expiredCompanionFiles(const QString &folder, const QDateTime &now, int64_t minimumAgeSeconds)
{
    const QDateTime cutoff = cutoffFor(now, minimumAgeSeconds);
    const int fd = openFolder(folder, true);
    if (fd < 0) return {};
    const auto entries = listFolder(fd);
    if (!entries) return {};

    // How many entries could be the capture of each stem.
    QHash<QString, int> owners;
    // Counts folders and entries that couldn't be looked at as well: whatever might be the capture
    // keeps its companions.
    for (const Entry &e : *entries)
        if (const auto key = ownerKey(e.name)) ++owners[*key];

    QStringList out;
    for (const Entry &e : *entries) {
        const auto stem = companionStem(e.name);
        if (!stem || !e.statted || e.isFolder()) continue;
        const QString path = joined(folder, e.name);
        // The name alone isn't enough, as a user's own file may end the same way; without the
        // marker it stays.
        if (!fileops::hasCompanionMarker(path)) continue;
        if (owners.value(stem->toCaseFolded()) > 0) continue;
        if (!olderThan(e.st, cutoff)) continue;
        out.append(path);
        // Going away, it no longer counts as the capture of anything.
        if (const auto key = ownerKey(e.name)) --owners[*key];
    }
    return out;
}

// A folder that is itself a symbolic link yields nothing, unlike the capture folders, which may be
// reached through one.
QStringList expiredFilesInFolder(const QString &folder, const QDateTime &cutoff, bool recursive)
{
    const int fd = openFolder(folder, false);
    if (fd < 0) return {};
    QStringList out;
    collectExpired(fd, QDir::cleanPath(folder), cutoff, recursive, out);
    return out;
}

QStringList expiredTemporaryFiles(const QDateTime &now, const QString &temporaryFolder, int64_t minimumAgeSeconds)
{
    const QDateTime cutoff = cutoffFor(now, minimumAgeSeconds);
    QStringList out = expiredFilesInFolder(joined(temporaryFolder, QStringLiteral("Vellumark")), cutoff, true);
    // The two searches are independent: if the temporary folder can't be opened or listed here,
    // what the subfolder yielded is still returned.
    const int fd = openFolder(temporaryFolder, false);
    if (fd < 0) return out;
    const auto entries = listFolder(fd);
    if (!entries) return out;
    for (const Entry &e : *entries) {
        if (!e.name.startsWith(QLatin1String("vellumark-asr-"), Qt::CaseInsensitive)) continue;
        // Folders are not excluded here, and one is judged by its own modification time, not by
        // that of its contents.
        if (e.statted && olderThan(e.st, cutoff)) out.append(joined(temporaryFolder, e.name));
    }
    return out;
}

// An error goes to the caller unchanged; no other folder is tried here.
std::expected<QString, FileError> temporaryFolder() { return fileops::privateTemporaryDirectory(); }

}  // namespace CaptureHousekeeping
