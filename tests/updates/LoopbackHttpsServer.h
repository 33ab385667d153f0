#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <memory>

// A certificate authority and a server certificate for 127.0.0.1, made for
// one test run with the openssl program; trusted only where a test hands
// the authority in.
struct TestCertificates {
    QSslCertificate authority;
    QSslCertificate server;
    QSslKey serverKey;
    bool ok = false;

    static const TestCertificates &make();
};

// An HTTPS (or plain HTTP) server on loopback inside the test process,
// answering fixed routes.
class LoopbackHttpsServer : public QTcpServer {
    Q_OBJECT
public:
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray location;  // for a redirect
        // A body made as it is sent instead of `body`: `length` bytes,
        // `generate(offset, size)` giving each piece, so a large body is
        // never held whole. With `intervalMs` one piece of `pieceBytes` goes
        // out per interval (a slow server); otherwise pieces go as fast as
        // the socket takes them. After `stallAfter` bytes (when >= 0) the
        // server sends nothing more and keeps the connection open.
        std::function<QByteArray(qint64 offset, qint64 size)> generate;
        qint64 length = 0;
        qint64 pieceBytes = 256 << 10;
        int intervalMs = 0;
        qint64 stallAfter = -1;
    };

    explicit LoopbackHttpsServer(bool tls = true, QObject *parent = nullptr);
    bool start();
    QUrl url(const QString &path) const;
    void route(const QString &path, Response response) { m_routes.insert(path, std::move(response)); }
    int requests() const { return m_requests; }
    int connections() const { return m_connections; }
    QStringList requestedPaths() const { return m_paths; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void answer(QTcpSocket *socket, const QByteArray &request);
    void stream(QTcpSocket *socket, const Response &response);

    bool m_tls;
    QHash<QString, Response> m_routes;
    int m_requests = 0;
    int m_connections = 0;
    QStringList m_paths;
};
