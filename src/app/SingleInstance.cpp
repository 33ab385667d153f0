#include "app/SingleInstance.h"

#include "platform/FileOps.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kMaxMessage = 64 * 1024;
constexpr int kMaxArguments = 64;
}  // namespace

SingleInstance::SingleInstance(QObject *parent) : QObject(parent) {}
SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketDirectory()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString base = runtime;
    if (base.isEmpty()) {
        auto tmp = fileops::privateTemporaryDirectory();
        if (!tmp) return {};
        base = *tmp;
    }
    const QString dir = base + QStringLiteral("/vellumark");
    const QByteArray native = QFile::encodeName(dir);
    ::mkdir(native.constData(), 0700);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return {};
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0) return {};
    return dir;
}

SingleInstance::Role SingleInstance::claim(const QStringList &arguments)
{
    const QString dir = socketDirectory();
    if (dir.isEmpty()) return Role::failed;
    m_path = dir + QStringLiteral("/instance.sock");

    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (socket.waitForConnected(1000)) {
        QJsonArray list;
        for (const QString &a : arguments.mid(0, kMaxArguments)) list.append(a);
        socket.write(QJsonDocument(list).toJson(QJsonDocument::Compact) + '\n');
        socket.flush();
        // Wait for the primary to read it, so the launcher's exit means "delivered".
        socket.waitForReadyRead(3000);
        socket.disconnectFromServer();
        return Role::forwarded;
    }
    QLocalServer::removeServer(m_path);  // a stale socket from a crashed run
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        qCCritical(lcApp, "Cannot listen on %s: %s", qPrintable(m_path), qPrintable(m_server->errorString()));
        return Role::failed;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return Role::primary;
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket *client = m_server->nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QLocalSocket::readyRead, this, [this, client] {
            if (client->bytesAvailable() > kMaxMessage) {
                client->abort();
                return;
            }
            if (!client->canReadLine()) return;
            const QByteArray line = client->readLine(kMaxMessage);
            const QJsonDocument doc = QJsonDocument::fromJson(line);
            QStringList args;
            if (doc.isArray())
                for (const auto &v : doc.array())
                    if (v.isString()) args << v.toString();
            client->write("ok\n");
            client->flush();
            emit argumentsReceived(args);
        });
    }
}
