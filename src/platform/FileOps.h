#pragma once
#include <QByteArray>
#include <QString>
#include <expected>
#include <functional>

class QIODevice;

enum class FileError {
    exists,            // the name is taken
    notFound,          // no such file or folder
    permissionDenied,  // EACCES / EPERM / read-only
    noSpace,           // ENOSPC / EDQUOT
    notAFolder,        // a file blocks the path
    unsafe,            // a symlink or a folder owned by someone else
    failed,            // anything else
};

QString fileErrorText(FileError e);

namespace fileops {

// Creates the folder and its missing parents; an existing folder is fine.
std::expected<void, FileError> ensureDirectory(const QString &path);

// The name of the n-th alternative of a path: "shot.png", 2 -> "shot-2.png";
// the counter stands before the last extension.
QString numberedPath(const QString &path, int n);

// Writes bytes to `path` through a temporary file in the same folder and a
// rename, so readers see the old or the new file, never half of one.
std::expected<void, FileError> writeAtomically(const QString &path, const QByteArray &data);

// Creates a new file near `desiredPath` without ever replacing one: the name
// is reserved exclusively (moving on to "-2", "-3", … as long as names are
// taken), the content is written to a temporary file beside it and renamed
// into place. On failure nothing is left behind. Returns the final path.
std::expected<QString, FileError> writeNewFile(const QString &desiredPath,
                                               const std::function<bool(QIODevice &)> &write);

// Moves an unreadable file aside as "<name>.unreadable-<UTC stamp>" so that
// nothing overwrites it; returns the new path.
std::expected<QString, FileError> moveAside(const QString &path);

// The companion marker: extended attribute with the one-byte value 1.
inline constexpr const char *kCompanionAttribute = "user.com.corvanta.vellumark.companion";
bool setCompanionMarker(const QString &path);
bool hasCompanionMarker(const QString &path);

// The user's private temporary folder (mode 0700, owned by the user, never a
// symlink), created on first use: $XDG_CACHE_HOME/vellumark-tmp.
std::expected<QString, FileError> privateTemporaryDirectory();

FileError fromErrno(int err);

}  // namespace fileops
