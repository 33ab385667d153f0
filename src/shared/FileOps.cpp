#include "shared/FileOps.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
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
    case FileError::notRegular: return QStringLiteral("Not a regular file.");
    case FileError::tooLarge: return QStringLiteral("The file is too large.");
    case FileError::link: return QStringLiteral("It is a link to another file, which Vellumark doesn’t follow.");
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
    case ELOOP: return FileError::link;  // O_NOFOLLOW met a link
    case ENXIO:
    case EISDIR: return FileError::notRegular;
    case EFBIG: return FileError::tooLarge;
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

namespace {

// Hidden temporary files of ours beside their final name; a crash can leave
// one behind, and sweepTemporaryFiles recognises them by this pattern.
constexpr QLatin1StringView kTemporaryInfix(".vellumark-tmp-");

struct TemporaryFile {
    QByteArray path;
    int fd = -1;
};

// A new hidden file beside `finalPath`. Without `keepMode` it gets the
// permissions any new file of the user's gets (the umask applies); with it,
// it stays private until the caller gives it that mode after writing.
std::expected<TemporaryFile, FileError> createTemporaryBeside(const QString &finalPath, std::optional<mode_t> keepMode)
{
    const QFileInfo info(finalPath);
    const QString prefix = info.dir().filePath(QLatin1Char('.') + info.fileName() + kTemporaryInfix);
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString suffix;
        for (int i = 0; i < 6; ++i) suffix += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(62)]);
        TemporaryFile tmp;
        tmp.path = QFile::encodeName(prefix + suffix);
        tmp.fd = ::open(tmp.path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, keepMode ? 0600 : 0666);
        if (tmp.fd >= 0) return tmp;
        if (errno != EEXIST) return std::unexpected(fromErrno(errno));
    }
    return std::unexpected(FileError::exists);
}

// Every byte or an error: a short write on a full disk is a failure, not a success.
bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(std::min<qint64>(size, 1 << 30)));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Writes to a descriptor without buffering of its own, so every failure is
// seen at the write that met it.
class DescriptorDevice : public QIODevice {
public:
    explicit DescriptorDevice(int fd) : m_fd(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    int failure() const { return m_errno; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (m_errno) return -1;
        if (!writeAll(m_fd, data, size)) {
            m_errno = errno ? errno : EIO;
            return -1;
        }
        return size;
    }

private:
    int m_fd;
    int m_errno = 0;
};

void syncFolderOf(const QString &path)
{
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    ::fsync(dir);
    ::close(dir);
}

}  // namespace

std::expected<void, FileError> writeAtomically(const QString &path, const QByteArray &data, const AtomicWriteOptions &options)
{
    // The replacement keeps the permissions of the file it replaces.
    std::optional<mode_t> mode;
    struct stat old {};
    if (::stat(QFile::encodeName(path).constData(), &old) == 0) mode = old.st_mode & (options.userDocument ? 07777 : 0777);
    else if (!options.userDocument) mode = 0644;
    auto tmp = createTemporaryBeside(path, mode);
    if (!tmp) {
        const QFileInfo dir(QFileInfo(path).absolutePath());
        if (!dir.exists()) return std::unexpected(FileError::notFound);
        return std::unexpected(tmp.error());
    }
    // Every write, the sync and the close are checked before the rename: on a
    // full disk the old file stays as it was.
    bool ok = writeAll(tmp->fd, data.constData(), data.size());
    // The mode only after the data: a write by anyone but root takes set-id bits away.
    if (ok && mode) ::fchmod(tmp->fd, *mode);
    ok = ok && ::fsync(tmp->fd) == 0;
    int err = ok ? 0 : errno;
    if (::close(tmp->fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(tmp->path.constData(), QFile::encodeName(path).constData()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp->path.constData());
        return std::unexpected(fromErrno(err));
    }
    syncFolderOf(path);
    return {};
}

std::expected<QString, FileError> writeNewFile(const QString &desiredPath, const std::function<bool(QIODevice &)> &write)
{
    // The content goes to a hidden temporary file first; only a complete file
    // ever gets a visible name, so a crash or a full disk never leaves an
    // empty or partial file under it. A new file replaces nothing, so it is
    // not synced to disk: that keeps a screenshot as quick to save as any
    // other program's.
    auto tmp = createTemporaryBeside(desiredPath, std::nullopt);
    if (!tmp) return std::unexpected(tmp.error());
    auto discard = [&](FileError error) {
        ::unlink(tmp->path.constData());
        return std::unexpected(error);
    };
    int err = 0;
    {
        DescriptorDevice device(tmp->fd);
        if (!write(device)) err = device.failure() ? device.failure() : -1;
    }
    if (err == 0 && ::close(tmp->fd) != 0) err = errno;
    else if (err != 0) ::close(tmp->fd);
    if (err != 0) return discard(err > 0 ? fromErrno(err) : FileError::failed);

    // The finished file is linked to the first free name; an existing file is
    // never replaced. After "-10000" a unique identifier names it.
    const QFileInfo info(desiredPath);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    for (int n = 1; n <= 10001; ++n) {
        const QString candidate = n == 1       ? desiredPath
                                  : n <= 10000 ? numberedPath(desiredPath, n)
                                               : info.dir().filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + ext);
        const QByteArray target = QFile::encodeName(candidate);
        int linked = ::link(tmp->path.constData(), target.constData());
        if (linked != 0 && (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK))
            // A file system without hard links: a rename that refuses to replace.
            linked = ::renameat2(AT_FDCWD, tmp->path.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
        if (linked == 0) {
            ::unlink(tmp->path.constData());  // gone already after a rename
            return candidate;
        }
        if (errno != EEXIST) return discard(fromErrno(errno));
    }
    return discard(FileError::exists);
}

int sweepTemporaryFiles(const QString &folder, const QDateTime &before)
{
    const qint64 cutoff = before.toMSecsSinceEpoch();
    QDir dir(folder);
    if (!dir.exists()) return 0;
    int removed = 0;
    const QStringList names = dir.entryList({QStringLiteral(".*") + kTemporaryInfix + QStringLiteral("??????")},
                                            QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : names) {
        struct stat st {};
        const QByteArray native = QFile::encodeName(dir.filePath(name));
        // Only our own regular files; never anything a link points at.
        if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) continue;
        if (qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000 >= cutoff) continue;
        if (::unlink(native.constData()) == 0) ++removed;
    }
    return removed;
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

FileHandle &FileHandle::operator=(FileHandle &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

FileHandle::~FileHandle()
{
    if (m_fd >= 0) ::close(m_fd);
}

std::expected<FileHandle, FileError> openRegularFile(const QString &path, const ReadLimits &limits)
{
    // O_NONBLOCK: opening a FIFO with no writer would otherwise wait forever.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (!limits.followLink) flags |= O_NOFOLLOW;
    FileHandle file(::open(QFile::encodeName(path).constData(), flags));
    if (file.fd() < 0) return std::unexpected(fromErrno(errno));
    struct stat st {};
    if (::fstat(file.fd(), &st) != 0) return std::unexpected(fromErrno(errno));
    if (!S_ISREG(st.st_mode)) return std::unexpected(FileError::notRegular);
    if (st.st_size > limits.maxBytes) return std::unexpected(FileError::tooLarge);
    // Reads of a regular file never block; the flag only mattered for the open.
    ::fcntl(file.fd(), F_SETFL, ::fcntl(file.fd(), F_GETFL) & ~O_NONBLOCK);
    return file;
}

std::expected<std::unique_ptr<QFile>, FileError> openRegularFileDevice(const QString &path, const ReadLimits &limits)
{
    auto handle = openRegularFile(path, limits);
    if (!handle) return std::unexpected(handle.error());
    auto file = std::make_unique<QFile>(path);
    if (!file->open(handle->fd(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return std::unexpected(FileError::failed);
    handle->release();
    return file;
}

std::expected<QByteArray, FileError> readRegularFile(const QString &path, const ReadLimits &limits)
{
    auto file = openRegularFile(path, limits);
    if (!file) return std::unexpected(file.error());
    QByteArray data;
    // The size may change while reading: the limit holds for what is read, too.
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file->fd(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(fromErrno(errno));
        }
        if (n == 0) break;
        if (data.size() + n > limits.maxBytes) return std::unexpected(FileError::tooLarge);
        data.append(buffer, n);
    }
    return data;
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
