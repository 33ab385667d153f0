/*
 * Lets one process per user take an exclusive file lock and passes the arguments of later launches
 * to it over a local socket. claim() settles the role: whoever gets the lock listens, at once or
 * through a later listen(), and whoever doesn't goes through forward(). A message is one line of
 * JSON, a list of strings, answered by one line of text, which forward() turns into a role and a
 * refusal reason. The lock descriptor and the server share a lifetime: the socket is created,
 * removed and replaced only while the lock is held.
 */
#include "app/shell/SingleInstance.h"

#include "shared/FileOps.h"
#include "platform/Log.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>

#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kMaxMessage = 64 * 1024;
// A list of 64 strings passes, one of 65 is refused.
constexpr int kMaxArguments = 64;
// How long a launch waits for a primary that holds the lock to start
// listening (it is starting, which on a busy machine takes a while), and for
// its answer once connected (it answers from its event loop at once).
constexpr int kPrimaryStartMs = 30000;
constexpr int kAnswerMs = 5000;

// The primary's one-line answer: "ok", or "refused <reason>".
QByteArray answerFor(const QByteArray &line, QStringList *arguments)
{
    // Strings are appended as they are checked, so ["a", 1] leaves "a" in the list although the
    // answer is a refusal. The caller must use the list only after "ok".
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return QByteArrayLiteral("refused the message is not a list of arguments\n");
    const QJsonArray list = doc.array();
    if (list.size() > kMaxArguments) return QByteArrayLiteral("refused too many arguments\n");
    for (const auto &v : list) {
        if (!v.isString()) return QByteArrayLiteral("refused an argument is not text\n");
        *arguments << v.toString();
    }
    return QByteArrayLiteral("ok\n");
}
}  // namespace

SingleInstance::SingleInstance(QObject *parent) : QObject(parent) {}

SingleInstance::~SingleInstance()
{
    // The server is deleted here and not left to its QObject parent: children are destroyed after
    // this body has run, when the lock would already be released.
    if (m_server) {
        m_server->close();  // removes the socket file while the lock is still held
        delete m_server;
        m_server = nullptr;
    }
    if (m_lockFd >= 0) ::close(m_lockFd);
}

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
    // The result of mkdir is ignored because the folder usually exists already; the checks below
    // decide. lstat doesn't follow links, so a symbolic link under this name fails the directory
    // test, as does a folder of another user.
    const QByteArray native = QFile::encodeName(dir);
    ::mkdir(native.constData(), 0700);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return {};
    // Any group or other permission bit is taken away: 0755 & 077 is 055, so the mode becomes
    // 0700. If that fails, there is no folder and claim() fails.
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0) return {};
    return dir;
}

SingleInstance::Role SingleInstance::claim(const QStringList &arguments, Claim how)
{
    const QString dir = socketDirectory();
    if (dir.isEmpty()) {
        m_refusal = QStringLiteral("no private folder for the instance socket");
        return Role::failed;
    }
    m_path = dir + QStringLiteral("/instance.sock");
    const QByteArray lockPath = QFile::encodeName(dir + QStringLiteral("/instance.lock"));
    // The lock lives as long as this open file does. O_CLOEXEC keeps programs started from here
    // from inheriting the descriptor and holding the lock after this process has ended.
    m_lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_lockFd < 0) {
        m_refusal = QStringLiteral("cannot open the instance lock: ") + QString::fromLocal8Bit(strerror(errno));
        return Role::failed;
    }
    int locked;
    // LOCK_NB makes a held lock fail at once instead of blocking; only an interrupting signal
    // leads to another try.
    do locked = ::flock(m_lockFd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        // Another process is the primary, or is becoming it.
        ::close(m_lockFd);
        m_lockFd = -1;
        return forward(arguments);
    }
    // Getting the lock proves that no primary runs. It is given back at once so that another
    // launch can become the primary.
    if (how == Claim::forwardOnly) {
        ::close(m_lockFd);
        m_lockFd = -1;
        return Role::notRunning;
    }
    // The lock is ours: a socket left here belongs to a run that crashed.
    QLocalServer::removeServer(m_path);
    if (how == Claim::primaryListeningLater || listen()) return Role::primary;
    return Role::failed;
}

// Needs the lock that claim() leaves held for a primary, and the path set there. Calling it again
// while listening changes nothing.
bool SingleInstance::listen()
{
    if (m_lockFd < 0) return false;
    if (m_server) return true;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        m_refusal = QStringLiteral("cannot listen on ") + m_path + QStringLiteral(": ") + m_server->errorString();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return true;
}

SingleInstance::Role SingleInstance::forward(const QStringList &arguments)
{
    QJsonArray list;
    for (const QString &a : arguments) list.append(a);
    // Compact JSON escapes line breaks inside the strings, so the one raw newline is the end of
    // the message.
    const QByteArray message = QJsonDocument(list).toJson(QJsonDocument::Compact) + '\n';

    // The primary may have just taken the lock and not yet be listening.
    QLocalSocket socket;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        socket.connectToServer(m_path);
        if (socket.waitForConnected(1000)) break;
        // Tested only after a failed attempt, so at least one connection is tried however short
        // the limit.
        if (waited.elapsed() > kPrimaryStartMs) {
            m_refusal = QStringLiteral("the running instance did not answer");
            return Role::noAnswer;
        }
        // A missing socket file makes the attempt fail at once; without this pause the loop would
        // spin while the primary starts.
        QThread::msleep(20);
    }
    socket.write(message);
    socket.flush();
    // Wait for the primary's answer, so the launcher's exit means "delivered".
    QByteArray answer;
    QElapsedTimer answering;
    answering.start();
    while (!answer.contains('\n') && answering.elapsed() < kAnswerMs) {
        // The floor of 1 matters because a negative timeout means waiting without end: at 5001 ms
        // elapsed the difference would be -1. A timeout while still connected goes round again and
        // ends on the loop's own test.
        if (!socket.waitForReadyRead(int(std::max<qint64>(1, kAnswerMs - answering.elapsed()))) &&
            socket.state() != QLocalSocket::ConnectedState)
            break;
        answer += socket.readAll();
    }
    socket.disconnectFromServer();
    if (!answer.contains('\n')) {
        m_refusal = QStringLiteral("the running instance did not answer");
        return Role::noAnswer;
    }
    const QByteArray line = answer.left(answer.indexOf('\n')).trimmed();
    if (line == "ok") return Role::forwarded;
    // The prefix "refused " is 8 characters long, so "refused too many arguments" leaves "too many
    // arguments" as the reason.
    m_refusal = line.startsWith("refused ") ? QString::fromUtf8(line.mid(8)).left(200)
                                            : QStringLiteral("the running instance did not accept the arguments");
    return Role::refused;
}

void SingleInstance::acceptConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied. Each socket
    // then answers one message from its own readyRead handler and deletes itself once
    // disconnected.
    while (QLocalSocket *client = m_server->nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QLocalSocket::readyRead, this, [this, client] {
            // A message can arrive in pieces, so an incomplete line is left in the buffer until
            // more comes. Past the size limit it is refused, which bounds what a client can make
            // the primary hold.
            if (!client->canReadLine()) {
                if (client->bytesAvailable() > kMaxMessage) {
                    client->write("refused the message is too long\n");
                    client->flush();
                    client->disconnectFromServer();
                }
                return;
            }
            const QByteArray line = client->readLine();
            QStringList args;
            QByteArray answer = line.size() > kMaxMessage ? QByteArrayLiteral("refused the message is too long\n")
                                                          : answerFor(line, &args);
            // Taken before the check runs, so it records that the list was well formed. Arguments
            // the check refuses are therefore still emitted, while a malformed message never is.
            const bool delivered = answer.startsWith("ok");
            if (delivered && m_check)
                if (const std::optional<QString> why = m_check(args))
                    answer = "refused " + why->simplified().left(200).toUtf8() + '\n';
            // The answer goes out before the signal, so the waiting launch isn't held up by what
            // the receivers do with the arguments.
            client->write(answer);
            client->flush();
            client->disconnectFromServer();
            if (delivered) emit argumentsReceived(args);
        });
    }
}
