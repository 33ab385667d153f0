#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>

namespace trash {

std::expected<void, FileError> moveToTrash(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return std::unexpected(fileops::fromErrno(errno));
    // Without the user's data folder Qt builds the home Trash from an empty
    // path and "trashes" into files/ and info/ of the current folder: make
    // sure the folder is there first, and refuse when it can't be.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome)) return std::unexpected(FileError::failed);
    if (auto made = fileops::ensureDirectory(dataHome); !made) return std::unexpected(made.error());
    // QFile::moveToTrash renames into the Trash of the same volume and fails
    // rather than copying and deleting across volumes.
    if (QFile::moveToTrash(path)) return {};
    return std::unexpected(FileError::failed);
}

}  // namespace trash
