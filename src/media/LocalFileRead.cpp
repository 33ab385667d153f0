/*
 * Opens the path, checks the open descriptor's type and size, then reads until the size seen by
 * fstat is reached or the file ends. Symbolic links are followed, and an empty file gives an empty
 * array, not an error.
 */
#include "media/LocalFileRead.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::expected<QByteArray, LocalReadError> readRegularFile(const QString &path, qint64 maxBytes)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::unexpected(errno == ENOENT ? LocalReadError::missing : LocalReadError::unreadable);
    struct Closer {
        int fd;
        // Closes the descriptor on each return below, the failures included.
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Asking the descriptor and not the path means that the checks hold for the very file that is
    // read, even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) return std::unexpected(LocalReadError::unreadable);
    if (!S_ISREG(st.st_mode)) return std::unexpected(LocalReadError::notRegular);
    if (st.st_size > maxBytes) return std::unexpected(LocalReadError::tooLarge);
    QByteArray data;
    data.resize(qsizetype(st.st_size));
    qsizetype done = 0;
    while (done < data.size()) {
        // A read may return less than asked: if 4096 of 10000 bytes arrive, the next pass asks for
        // 5904 at offset 4096.
        const ssize_t n = ::read(fd, data.data() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(LocalReadError::unreadable);
        if (n == 0) break;  // the file shrank while we read it
        done += n;
    }
    data.truncate(done);
    return data;
}
