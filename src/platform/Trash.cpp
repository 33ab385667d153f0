#include "platform/Trash.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace trash {

std::expected<void, FileError> moveToTrash(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return std::unexpected(fileops::fromErrno(errno));
    // QFile::moveToTrash renames into the Trash of the same volume and fails
    // rather than copying and deleting across volumes.
    if (QFile::moveToTrash(path)) return {};
    return std::unexpected(FileError::failed);
}

}  // namespace trash
