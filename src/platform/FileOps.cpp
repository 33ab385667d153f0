#include "platform/FileOps.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

QString fileErrorText(FileError e)
{
    switch (e) {
    case FileError::exists: return QStringLiteral("The file already exists.");
    case FileError::notFound: return QStringLiteral("No such file or folder.");
    case FileError::permissionDenied: return QStringLiteral("Permission denied.");
    case FileError::noSpace: return QStringLiteral("No space left on the device.");
    case FileError::notAFolder: return QStringLiteral("A file is in the way of the folder.");
    case FileError::unsafe: return QStringLiteral("The folder is not private to this user.");
    case FileError::failed: break;
    }
    return QStringLiteral("The file operation failed.");
}

namespace fileops {

FileError fromErrno(int err)
{
    switch (err) {
    case EEXIST: return FileError::exists;
    case ENOENT: return FileError::notFound;
    case EACCES:
    case EPERM:
    case EROFS: return FileError::permissionDenied;
    case ENOSPC:
    case EDQUOT: return FileError::noSpace;
    case ENOTDIR: return FileError::notAFolder;
    default: return FileError::failed;
    }
}

std::expected<void, FileError> ensureDirectory(const QString &path)
{
    QFileInfo info(path);
    if (info.isDir()) return {};
    if (info.exists()) return std::unexpected(FileError::notAFolder);
    // Walk down from the first existing ancestor so the real errno is known.
    const QStringList parts = QDir::cleanPath(QDir(path).absolutePath()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current;
    for (const QString &part : parts) {
        current += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(current);
        if (::mkdir(native.constData(), 0755) == 0) continue;
        const int err = errno;
        if (err == EEXIST) {
            struct stat st {};
            if (::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
            return std::unexpected(FileError::notAFolder);
        }
        return std::unexpected(fromErrno(err));
    }
    return {};
}

QString numberedPath(const QString &path, int n)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    return info.dir().filePath(stem + QLatin1Char('-') + QString::number(n) + ext);
}

std::expected<void, FileError> writeAtomically(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        const QFileInfo dir(QFileInfo(path).absolutePath());
        if (!dir.exists()) return std::unexpected(FileError::notFound);
        return std::unexpected(dir.isWritable() ? FileError::failed : FileError::permissionDenied);
    }
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return std::unexpected(FileError::noSpace);
    }
    if (!file.commit()) return std::unexpected(FileError::failed);
    return {};
}

std::expected<QString, FileError> writeNewFile(const QString &desiredPath, const std::function<bool(QIODevice &)> &write)
{
    // Reserve a name nobody else can take in between.
    QString target;
    for (int n = 1; n <= 10000 && target.isEmpty(); ++n) {
        const QString candidate = n == 1 ? desiredPath : numberedPath(desiredPath, n);
        const int fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            target = candidate;
            break;
        }
        if (errno != EEXIST) return std::unexpected(fromErrno(errno));
    }
    if (target.isEmpty()) return std::unexpected(FileError::exists);

    // The content goes to a hidden temporary file beside the reserved name and
    // is renamed over it, so the name never shows a half-written file. A new
    // file replaces nothing, so it is not synced to disk: that keeps a
    // screenshot as quick to save as any other program's.
    const QFileInfo info(target);
    QByteArray tmpl = QFile::encodeName(info.dir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".XXXXXX")));
    const int tfd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (tfd < 0) {
        const FileError err = fromErrno(errno);
        QFile::remove(target);
        return std::unexpected(err);
    }
    // Same permissions as any new file of the user's (the reserved name got them).
    struct stat reserved {};
    if (::stat(QFile::encodeName(target).constData(), &reserved) == 0) ::fchmod(tfd, reserved.st_mode & 0777);
    QFile file;
    bool ok = file.open(tfd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) && write(file) && file.flush();
    const FileError error = file.error() == QFileDevice::ResourceError ? FileError::noSpace : FileError::failed;
    file.close();
    ok = ok && ::rename(tmpl.constData(), QFile::encodeName(target).constData()) == 0;
    if (!ok) {
        ::unlink(tmpl.constData());
        QFile::remove(target);
        return std::unexpected(error);
    }
    return target;
}

std::expected<QString, FileError> moveAside(const QString &path)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString aside = path + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
        return std::unexpected(fromErrno(errno));
    return aside;
}

bool setCompanionMarker(const QString &path)
{
    const char one = 1;
    return ::setxattr(QFile::encodeName(path).constData(), kCompanionAttribute, &one, 1, 0) == 0;
}

bool hasCompanionMarker(const QString &path)
{
    char value = 0;
    return ::lgetxattr(QFile::encodeName(path).constData(), kCompanionAttribute, &value, 1) >= 0;
}

std::expected<QString, FileError> privateTemporaryDirectory()
{
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.cache");
    if (auto ok = ensureDirectory(base); !ok) return std::unexpected(ok.error());
    const QString dir = base + QStringLiteral("/vellumark-tmp");
    const QByteArray native = QFile::encodeName(dir);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return std::unexpected(fromErrno(errno));
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) return std::unexpected(fromErrno(errno));
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return std::unexpected(FileError::unsafe);
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0) return std::unexpected(FileError::unsafe);
    return dir;
}

}  // namespace fileops
