#include "updates/HttpsFetcher.h"

#include "platform/Log.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <memory>

namespace updates {

namespace {
bool isHttps(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

struct Transfer {
    QByteArray bytes;
    bool unsafeRedirect = false;
    bool tooLarge = false;
    bool timedOut = false;
};
}  // namespace

HttpsFetcher::HttpsFetcher(QObject *parent) : QObject(parent), m_network(new QNetworkAccessManager(this)) {}

HttpsFetcher::~HttpsFetcher() = default;

void HttpsFetcher::get(const QUrl &url, qint64 maxBytes, Done done)
{
    if (!isHttps(url)) {
        QTimer::singleShot(0, this, [done = std::move(done), url] {
            done(std::unexpected(FetchFailure{FetchError::unsafeUrl, url.scheme()}));
        });
        return;
    }
    QNetworkRequest request(url);
    // Each redirect is judged here: only to another https address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(m_timeoutMs);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!m_extraCa.isEmpty()) tls.addCaCertificates(m_extraCa);
    request.setSslConfiguration(tls);

    ++m_requestsStarted;
    QNetworkReply *reply = m_network->get(request);
    auto transfer = std::make_shared<Transfer>();
    auto overCap = [reply, transfer] {
        if (transfer->tooLarge) return;
        transfer->tooLarge = true;
        reply->abort();
    };
    connect(reply, &QNetworkReply::redirected, reply, [reply, transfer](const QUrl &to) {
        if (isHttps(to)) {
            emit reply->redirectAllowed();
            return;
        }
        transfer->unsafeRedirect = true;
        reply->abort();
    });
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes, overCap] {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > maxBytes) overCap();
    });
    connect(reply, &QNetworkReply::readyRead, reply, [reply, transfer, maxBytes, overCap] {
        if (transfer->tooLarge || transfer->unsafeRedirect) return;
        transfer->bytes += reply->read(maxBytes + 1 - transfer->bytes.size());
        if (transfer->bytes.size() > maxBytes) overCap();
    });
    // The transfer timeout counts silence; this bounds the whole request.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [reply, transfer] {
        transfer->timedOut = true;
        reply->abort();
    });
    deadline->start(m_timeoutMs);
    connect(reply, &QNetworkReply::finished, this, [reply, transfer, maxBytes, done = std::move(done)] {
        reply->deleteLater();
        if (transfer->unsafeRedirect)
            return done(std::unexpected(FetchFailure{FetchError::unsafeUrl, QStringLiteral("redirect away from https")}));
        if (transfer->tooLarge)
            return done(std::unexpected(FetchFailure{FetchError::tooLarge, QString::number(maxBytes)}));
        if (transfer->timedOut)
            return done(std::unexpected(FetchFailure{FetchError::network, QStringLiteral("timed out")}));
        if (reply->error() == QNetworkReply::SslHandshakeFailedError)
            return done(std::unexpected(FetchFailure{FetchError::untrusted, reply->errorString()}));
        if (reply->error() != QNetworkReply::NoError) {
            qCInfo(lcApp, "update request failed: %s", qUtf8Printable(reply->errorString()));
            return done(std::unexpected(FetchFailure{FetchError::network, reply->errorString()}));
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 200)
            return done(std::unexpected(FetchFailure{FetchError::network, QStringLiteral("HTTP %1").arg(status)}));
        transfer->bytes += reply->read(maxBytes + 1 - transfer->bytes.size());
        if (transfer->bytes.size() > maxBytes)
            return done(std::unexpected(FetchFailure{FetchError::tooLarge, QString::number(maxBytes)}));
        done(std::move(transfer->bytes));
    });
}

}  // namespace updates
