#pragma once
// A small tmpfs mounted over a folder, for tests of what happens when the
// disk is full. It is mounted in the test program's own mount namespace (see
// TestNamespaces.h), for root and users alike, and seen by the program's
// children; where it can't be mounted, skipReason() says why, and the test
// fails with that reason.
#include "common/TestNamespaces.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

class SmallDisk {
public:
    SmallDisk(const QString &folder, qint64 bytes) : m_folder(folder)
    {
        QDir().mkpath(folder);
        if (!testnamespaces::privateMounts()) {
            m_reason = QStringLiteral("no small disk over %1: the test program %2")
                           .arg(folder, testnamespaces::unavailableReason());
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0)
            m_mounted = true;
        else
            m_reason = QStringLiteral("cannot mount a tmpfs over %1 (%2)")
                           .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    }
    ~SmallDisk()
    {
        if (m_mounted) ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString skipReason() const { return m_reason; }

    // Fills every free byte with a file of its own; true once the disk is full.
    bool fill()
    {
        const int fd = ::open(QFile::encodeName(fillerPath()).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        static const QByteArray block(4096, 'f');
        ssize_t n;
        while ((n = ::write(fd, block.constData(), block.size())) > 0) {}
        const int err = errno;
        // A last partial block: fill to the byte.
        while (::write(fd, block.constData(), 1) > 0) {}
        ::close(fd);
        return n < 0 && err == ENOSPC;
    }
    // Gives the space back.
    void release() { QFile::remove(fillerPath()); }

private:
    QString fillerPath() const { return m_folder + QStringLiteral("/.filler"); }
    QString m_folder;
    bool m_mounted = false;
    QString m_reason;
};
