/*
 * Holds an export in a hidden file beside its destination and swaps it in only once it is
 * complete. create() reserves a fresh name, the export fills the file by its path, and deliver()
 * checks, syncs and renames it. m_done marks that nothing is left to remove; otherwise the
 * destructor deletes the file through discard(). The free functions note the first failing file
 * step and turn its code into the error that is reported.
 */
#include "modules/media/clips/ExportTemporaryFile.h"
#include "modules/media/common/MediaError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

bool verifyExportedFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 1000;
}

ExportTemporaryFile::ExportTemporaryFile(QString path, QString destination)
    : m_path(std::move(path)), m_destination(std::move(destination))
{
}

ExportTemporaryFile::ExportTemporaryFile(ExportTemporaryFile &&other) noexcept
    : m_path(std::move(other.m_path)), m_destination(std::move(other.m_destination)), m_done(other.m_done)
{
    // The moved-from object must not unlink the file that now belongs to this one.
    other.m_done = true;
}

ExportTemporaryFile::~ExportTemporaryFile() { discard(); }

std::expected<ExportTemporaryFile, FileError> ExportTemporaryFile::create(const QString &destination)
{
    const QFileInfo info(destination);
    // The naming the start-up sweep knows (see fileops::sweepTemporaryFiles).
    const QString prefix = info.dir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".vellumark-tmp-"));
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString path = prefix;
        for (int i = 0; i < 6; ++i) path += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(62)]);
        const QByteArray native = QFile::encodeName(path);
        // 0666 less the umask: an export is the user's file like a screenshot.
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return ExportTemporaryFile(path, destination);
        }
        // Only a name already taken leads to another draw; any other error ends the search at
        // once.
        if (errno != EEXIST) return std::unexpected(fileops::fromErrno(errno));
    }
    return std::unexpected(FileError::exists);
}

std::expected<void, int> ExportTemporaryFile::deliver()
{
    if (m_done || !verifyExportedFile(m_path)) return std::unexpected(0);
    const QByteArray from = QFile::encodeName(m_path), to = QFile::encodeName(m_destination);
    // On disk before it replaces anything: a full disk or a crash must not
    // swap a good file for a partly written one.
    const int fd = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::unexpected(AVERROR(errno));
    // errno is saved before close(), which may overwrite it.
    const int synced = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (synced) return std::unexpected(AVERROR(synced));
    // Both names are in one directory, so the rename replaces the destination in one step. On
    // failure m_done stays false and the destructor still removes the temporary file.
    if (::rename(from.constData(), to.constData()) != 0) return std::unexpected(AVERROR(errno));
    m_done = true;
    return {};
}

AnyCaptureError exportWriteFailure(int averror)
{
    if (averror >= 0) return RecordingError::writerFailed;
    return mediaError(averror, QStringLiteral("Couldn’t write the exported file"));
}

AnyCaptureError exportWriteFailure(FileError error)
{
    return exportWriteFailure(error == FileError::noSpace ? AVERROR(ENOSPC) : 0);
}

void ExportTemporaryFile::discard()
{
    if (m_done) return;
    m_done = true;
    ::unlink(QFile::encodeName(m_path).constData());
}

bool noteFileStep(const AVFormatContext *format, int result, int &firstError)
{
    if (result >= 0) return true;
    // If the muxer returns a general error while pb->error holds AVERROR(ENOSPC), the latter is
    // noted. A later failure doesn't overwrite it.
    const int cause = format && format->pb && format->pb->error < 0 ? format->pb->error : result;
    if (firstError == 0) firstError = cause;
    return false;
}
