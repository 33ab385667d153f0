#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace updates {

struct TransferState;

enum class FetchError {
    unsafeUrl,  // not https, or a redirect away from https
    network,    // no answer, an HTTP error or the time ran out
    untrusted,  // the server's certificate did not verify
    tooLarge,   // more bytes than the caller accepts
    cannotWrite,  // the file the body goes into could not be made or written
};

struct FetchFailure {
    FetchError error;
    QString detail;  // for the log
};

// One GET over verified TLS per call, asynchronous on the thread that owns
// it: https only (redirects too), a size cap, and either a deadline for the
// whole request (`get`, for small answers held in memory) or only a limit on
// silence (`getToFile`, for large bodies streamed to disk).
class HttpsFetcher : public QObject {
    Q_OBJECT
public:
    explicit HttpsFetcher(QObject *parent = nullptr);
    ~HttpsFetcher() override;

    using Done = std::function<void(std::expected<QByteArray, FetchFailure>)>;
    // `done` runs once, later, on this object's thread.
    void get(const QUrl &url, qint64 maxBytes, Done done);

    // Streams the body into a new file at `path` (created exclusively, never
    // over an existing one) as it arrives, so memory stays small whatever
    // the size. It fails only when no byte came for `silenceMs`, never for
    // taking long. On success `done` gets the number of bytes written; on
    // failure the file is removed.
    using FileDone = std::function<void(std::expected<qint64, FetchFailure>)>;
    void getToFile(const QUrl &url, const QString &path, qint64 maxBytes, int silenceMs, FileDone done);

    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    int timeoutMs() const { return m_timeoutMs; }
    // Certificate authorities trusted for these requests only, beside the
    // system's (a test's own authority).
    void setExtraCaCertificates(const QList<QSslCertificate> &certificates) { m_extraCa = certificates; }
    // How many requests went out; none in a build without update checks.
    int requestsStarted() const { return m_requestsStarted; }

private:
    // The request with its redirect check and size announcement check;
    // what went wrong is noted in `state`.
    QNetworkReply *startRequest(const QUrl &url, qint64 maxBytes, int silenceMs,
                                const std::shared_ptr<TransferState> &state);
    // The failure a finished reply ended with, if any.
    static std::optional<FetchFailure> failureOf(QNetworkReply *reply, const TransferState &state, qint64 maxBytes);

    QNetworkAccessManager *m_network = nullptr;
    QList<QSslCertificate> m_extraCa;
    int m_timeoutMs = 30000;
    int m_requestsStarted = 0;
};

}  // namespace updates
