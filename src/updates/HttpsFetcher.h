#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <expected>
#include <functional>

class QNetworkAccessManager;

namespace updates {

enum class FetchError {
    unsafeUrl,  // not https, or a redirect away from https
    network,    // no answer, an HTTP error or the time ran out
    untrusted,  // the server's certificate did not verify
    tooLarge,   // more bytes than the caller accepts
};

struct FetchFailure {
    FetchError error;
    QString detail;  // for the log
};

// One GET over verified TLS at a time per call, asynchronous on the thread
// that owns it: https only (redirects too), a deadline, a size cap.
class HttpsFetcher : public QObject {
    Q_OBJECT
public:
    explicit HttpsFetcher(QObject *parent = nullptr);
    ~HttpsFetcher() override;

    using Done = std::function<void(std::expected<QByteArray, FetchFailure>)>;
    // `done` runs once, later, on this object's thread.
    void get(const QUrl &url, qint64 maxBytes, Done done);

    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    int timeoutMs() const { return m_timeoutMs; }
    // Certificate authorities trusted for these requests only, beside the
    // system's (a test's own authority).
    void setExtraCaCertificates(const QList<QSslCertificate> &certificates) { m_extraCa = certificates; }
    // How many requests went out; none in a build without update checks.
    int requestsStarted() const { return m_requestsStarted; }

private:
    QNetworkAccessManager *m_network = nullptr;
    QList<QSslCertificate> m_extraCa;
    int m_timeoutMs = 30000;
    int m_requestsStarted = 0;
};

}  // namespace updates
