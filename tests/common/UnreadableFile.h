#pragma once
// A file made unreadable where it lies, for tests of a library that is
// installed but can't be read: an empty file without any permission is
// bind-mounted over it in the test program's own mount namespace (see
// TestNamespaces.h), seen by the program's children, and taken away again
// with this object. Where that can't be done, skipReason() says why, and the
// test fails with that reason.
#include "common/TestNamespaces.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

class UnreadableFile {
public:
    explicit UnreadableFile(const QString &path) : m_path(QFileInfo(path).canonicalFilePath())
    {
        if (m_path.isEmpty()) {
            m_reason = QStringLiteral("%1 doesn't exist").arg(path);
            return;
        }
        if (!testnamespaces::privateMounts() || !testnamespaces::permissionsBite()) {
            m_reason = QStringLiteral("can't hide %1: the test program %2").arg(path, testnamespaces::unavailableReason());
            return;
        }
        const QString empty = m_dir.filePath(QStringLiteral("unreadable"));
        QFile f(empty);
        if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(QFileDevice::Permissions())) {
            m_reason = QStringLiteral("can't make an unreadable file in %1").arg(m_dir.path());
            return;
        }
        f.close();
        if (::mount(QFile::encodeName(empty).constData(), QFile::encodeName(m_path).constData(), nullptr, MS_BIND,
                    nullptr) == 0)
            m_mounted = true;
        else
            m_reason = QStringLiteral("can't mount over %1 (%2)").arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    ~UnreadableFile() { restore(); }
    UnreadableFile(const UnreadableFile &) = delete;
    UnreadableFile &operator=(const UnreadableFile &) = delete;

    bool hidden() const { return m_mounted; }
    QString skipReason() const { return m_reason; }
    // Readable again from now on.
    void restore()
    {
        if (m_mounted) ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
        m_mounted = false;
    }

private:
    QString m_path;
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_reason;
};
