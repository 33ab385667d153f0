/*
 * Creates an empty marked file beside the destination, lets the export fill it by path, and then
 * either renames it into place or removes it. m_done records that the file is no longer this
 * object's to remove: deliver(), discard() and a move away all set it, and the destructor relies
 * on it.
 */
#include "media/ExportTemporaryFile.h"

#include "history/CompanionFiles.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

bool verifyExportedFile(const QString &path)
{
    const QFileInfo info(path);
    // Exactly 1000 bytes still fails; 1001 passes.
    return info.isFile() && info.size() > 1000;
}

ExportTemporaryFile::ExportTemporaryFile(QString path, QString destination)
    : m_path(std::move(path)), m_destination(std::move(destination))
{
}

ExportTemporaryFile::ExportTemporaryFile(ExportTemporaryFile &&other) noexcept
    : m_path(std::move(other.m_path)), m_destination(std::move(other.m_destination)), m_done(other.m_done)
{
    // The moved-from object must not unlink the file when it is destroyed, since the new object
    // now owns the path.
    other.m_done = true;
}

ExportTemporaryFile::~ExportTemporaryFile() { discard(); }

std::expected<ExportTemporaryFile, FileError> ExportTemporaryFile::create(const QString &destination)
{
    const QString path = companionfiles::pipVideoURL(destination);
    const QByteArray native = QFile::encodeName(path);
    ::unlink(native.constData());  // a left-over of an earlier export
    // O_EXCL makes the open fail if something has taken the name again since the unlink, instead
    // of writing into it.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return std::unexpected(fileops::fromErrno(errno));
    ::close(fd);
    fileops::setCompanionMarker(path);
    return ExportTemporaryFile(path, destination);
}

bool ExportTemporaryFile::deliver()
{
    // Each failure in here leaves m_done false, so the temporary file is still removed by
    // discard() or the destructor, and the destination is untouched.
    if (m_done || !verifyExportedFile(m_path)) return false;
    const QByteArray from = QFile::encodeName(m_path), to = QFile::encodeName(m_destination);
    // On disk before it replaces anything: a full disk or a crash must not
    // swap a good file for a partly written one.
    const int fd = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced) return false;
    // The rename swaps the file in as one step, so the destination name refers to either the old
    // file or the complete new one. The companion marker travels with the file and is taken off
    // afterwards.
    if (::rename(from.constData(), to.constData()) != 0) return false;
    ::removexattr(to.constData(), fileops::kCompanionAttribute);
    m_done = true;
    return true;
}

void ExportTemporaryFile::discard()
{
    if (m_done) return;
    m_done = true;
    ::unlink(QFile::encodeName(m_path).constData());
}
