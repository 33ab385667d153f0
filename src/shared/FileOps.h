#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <expected>
#include <functional>
#include <memory>
#include <utility>

class QFile;
class QIODevice;

enum class FileError {
    exists,            // the name is taken
    notFound,          // no such file or folder
    permissionDenied,  // EACCES / EPERM / read-only
    noSpace,           // ENOSPC / EDQUOT
    notAFolder,        // a file blocks the path
    unsafe,            // a folder owned by someone else, or open to others
    failed,            // anything else
    notRegular,        // a device, a pipe, a socket or a folder where a file was expected
    tooLarge,          // larger than the reader accepts
    link,              // a symbolic link where our own file was expected: never followed
};

QString fileErrorText(FileError e);

namespace fileops {

// Creates the folder and its missing parents; an existing folder is fine.
std::expected<void, FileError> ensureDirectory(const QString &path);

// The name of the n-th alternative of a path: "shot.png", 2 -> "shot-2.png";
// the counter stands before the last extension.
QString numberedPath(const QString &path, int n);

// The permissions writeAtomically gives what it writes.
struct AtomicWriteOptions {
    // Our own records: a replaced file keeps its permission bits, a new one is
    // 0644. A user's document (an edited picture) is the user's file as it
    // was: a replaced file keeps its whole mode, set-id and sticky bits too,
    // and a new one gets what any new file of the user's gets (the umask
    // applies).
    bool userDocument = false;
};

// Writes bytes to `path` through a temporary file in the same folder and a
// rename, so readers see the old or the new file, never half of one. Every
// write, the sync to disk and the close are checked first: on a full disk the
// old file stays untouched and noSpace is returned.
std::expected<void, FileError> writeAtomically(const QString &path, const QByteArray &data,
                                               const AtomicWriteOptions &options = {});

// Creates a new file near `desiredPath` without ever replacing one: the
// content is written to a hidden temporary file beside it, then linked to the
// first free name ("-2", "-3", … up to "-10000", then an upper-case unique
// identifier with the extension). On failure nothing is left behind; a crash
// leaves at most the hidden file, which sweepTemporaryFiles removes. Returns
// the final path.
std::expected<QString, FileError> writeNewFile(const QString &desiredPath,
                                               const std::function<bool(QIODevice &)> &write);

// Removes the hidden temporary files writeAtomically and writeNewFile leave
// in a folder when the process dies mid-write, those last changed before
// `before`. Call it once this instance is the only one, with its start time:
// writes of this run are newer and stay. Returns how many went.
int sweepTemporaryFiles(const QString &folder, const QDateTime &before);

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

// How a file from outside is opened for reading.
struct ReadLimits {
    qint64 maxBytes = 256ll << 20;  // a larger file counts as unreadable
    // Our own records (history, preferences) are never read through a link
    // in their last component; the user's files may be links.
    bool followLink = true;
};

// An open file descriptor, closed when it goes.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : m_fd(fd) {}
    FileHandle(FileHandle &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileHandle &operator=(FileHandle &&other) noexcept;
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    ~FileHandle();
    int fd() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd = -1;
};

// Opens a regular file for reading without ever blocking: a pipe, a device or
// a socket under the name is refused (notRegular) instead of hanging the
// reader, and so is a file over the size limit (tooLarge).
std::expected<FileHandle, FileError> openRegularFile(const QString &path, const ReadLimits &limits = {});

// openRegularFile as a device for Qt readers (QImageReader and the like);
// the device owns the descriptor.
std::expected<std::unique_ptr<QFile>, FileError> openRegularFileDevice(const QString &path, const ReadLimits &limits = {});

// The whole content of a regular file, read through openRegularFile.
std::expected<QByteArray, FileError> readRegularFile(const QString &path, const ReadLimits &limits = {});

}  // namespace fileops
