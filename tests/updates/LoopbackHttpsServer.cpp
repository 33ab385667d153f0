/*
 * Answers HTTP requests on loopback from a table of routes, over TLS if asked, with certificates
 * made on first use. incomingConnection gathers bytes until the request head is complete, answer
 * looks up the path and writes the reply, and stream takes over when the body is generated.
 * Everything runs from socket and timer signals, so the server's thread must keep processing
 * events while a client waits. A route is looked up when its request arrives, so it can be added
 * after start().
 */
#include "LoopbackHttpsServer.h"

#include <QFile>
#include <QProcess>
#include <QSslSocket>
#include <QTimer>

namespace {
bool run(const QString &folder, const QStringList &arguments)
{
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    // Waits without a time limit. A program that could not be started also ends here, since
    // waitForFinished then returns false.
    if (!openssl.waitForFinished(-1) || openssl.exitCode() != 0) {
        qWarning("openssl %s: %s", qUtf8Printable(arguments.join(' ')), openssl.readAll().constData());
        return false;
    }
    return true;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // An unreadable file gives empty bytes, which become a null certificate or key and leave `ok`
    // false in make().
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

const TestCertificates &TestCertificates::make()
{
    // Runs once, on the first call; later calls get the same object, including a failed one with
    // `ok` still false.
    static const TestCertificates made = [] {
        TestCertificates c;
        // The folder is deleted when this lambda returns, so certificates and key must be loaded
        // into memory before that.
        QTemporaryDir dir;
        const QString d = dir.path();
        QFile ext(d + "/server.ext");
        if (!ext.open(QIODevice::WriteOnly)) return c;
        ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
        ext.close();
        // The order matters: the last command signs the server's request with the authority made
        // by the first. `-nodes` leaves the keys without a passphrase, so they can be loaded
        // directly.
        const bool ran = run(d, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out",
                                  "ca.pem", "-days", "2", "-subj", "/CN=Vellumark test authority"}) &&
                          run(d, {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out",
                                  "server.csr", "-subj", "/CN=127.0.0.1"}) &&
                          run(d, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                                  "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext"});
        if (!ran) return c;
        c.authority = QSslCertificate(readAll(d + "/ca.pem"));
        c.server = QSslCertificate(readAll(d + "/server.pem"));
        c.serverKey = QSslKey(readAll(d + "/server.key"), QSsl::Rsa);
        c.ok = !c.authority.isNull() && !c.server.isNull() && !c.serverKey.isNull();
        return c;
    }();
    return made;
}

LoopbackHttpsServer::LoopbackHttpsServer(bool tls, QObject *parent) : QTcpServer(parent), m_tls(tls) {}

// Port 0 lets the system pick a free port, so url() is only useful after this has succeeded.
bool LoopbackHttpsServer::start() { return listen(QHostAddress::LocalHost, 0); }

QUrl LoopbackHttpsServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(m_tls ? "https" : "http").arg(serverPort()).arg(path));
}

void LoopbackHttpsServer::incomingConnection(qintptr descriptor)
{
    // Counted before any TLS handshake, so a client that refuses the certificate adds a connection
    // but no request.
    ++m_connections;
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // One buffer per connection, kept alive by the lambda. A request head may arrive in several
    // reads and is answered only once its blank line is there.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        if (buffer->contains("\r\n\r\n")) {
            const QByteArray request = *buffer;
            buffer->clear();
            answer(socket, request);
        }
    });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::sslErrors, socket, [](const QList<QSslError> &) {});
    // Certificate and key must be set before encryption starts. Without TLS the socket simply
    // carries plain bytes, and the rest of the path is the same.
    if (m_tls) {
        const TestCertificates &c = TestCertificates::make();
        socket->setLocalCertificate(c.server);
        socket->setPrivateKey(c.serverKey);
        socket->startServerEncryption();
    }
}

void LoopbackHttpsServer::answer(QTcpSocket *socket, const QByteArray &request)
{
    ++m_requests;
    // "GET /a HTTP/1.1" splits into three parts and the second is the path. It is matched whole,
    // so a query string would have to be part of the route.
    const QList<QByteArray> firstLine = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = firstLine.size() > 1 ? QString::fromLatin1(firstLine[1]) : QString();
    m_paths << path;
    const Response response = m_routes.value(path, Response{404, "not here", {}});
    // A generated body announces its full length even if it will stall earlier, so the client goes
    // on expecting the rest.
    const qint64 length = response.generate ? response.length : response.body.size();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n";
    head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    if (!response.location.isEmpty()) head += "Location: " + response.location + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (response.generate) {
        socket->write(head);
        return stream(socket, response);
    }
    socket->write(head + response.body);
    // Closes once everything written has gone out.
    socket->disconnectFromHost();
}

void LoopbackHttpsServer::stream(QTcpSocket *socket, const Response &response)
{
    // With a length of 4 MiB and stallAfter of 1 MiB, sending ends at 1 MiB; the disconnect below
    // needs the full length, so the connection stays open.
    const qint64 end = response.stallAfter >= 0 ? std::min(response.stallAfter, response.length) : response.length;
    // Shared because sendPiece is copied into the lambdas below, and the copies must advance one
    // offset.
    auto sent = std::make_shared<qint64>(0);
    // One piece; false once nothing more is to be sent.
    auto sendPiece = [socket, response, end, sent] {
        if (*sent >= end) return false;
        const qint64 size = std::min(response.pieceBytes, end - *sent);
        socket->write(response.generate(*sent, size));
        *sent += size;
        if (*sent >= response.length) socket->disconnectFromHost();
        return *sent < end;
    };
    if (response.intervalMs > 0) {
        // Owned by the socket, so no tick comes after the socket is gone. The first piece leaves
        // after one interval, not at once.
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [timer, sendPiece] {
            if (!sendPiece()) timer->stop();
        });
        timer->start(response.intervalMs);
        return;
    }
    // As fast as the client reads, never more than a little unsent.
    auto *tls = qobject_cast<QSslSocket *>(socket);
    auto fill = [socket, tls, sendPiece] {
        // What is queued counts whether encrypted yet or not.
        auto queued = [&] { return socket->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0); };
        // The limit is checked before each piece, so the queue can pass 1 MiB by just under one
        // piece.
        while (queued() < (1 << 20) && sendPiece()) {
        }
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, fill);
    if (tls) connect(tls, &QSslSocket::encryptedBytesWritten, socket, fill);
    fill();
}
