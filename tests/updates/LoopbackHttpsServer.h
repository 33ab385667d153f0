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

    bool m_tls;
    QHash<QString, Response> m_routes;
    int m_requests = 0;
    int m_connections = 0;
    QStringList m_paths;
};
