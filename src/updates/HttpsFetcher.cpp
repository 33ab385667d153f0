/*
 * Fetches https addresses, either into memory or straight into a file, with a limit on size and on
 * silence. Both ways share one request setup, which vets redirects and the announced length, and
 * one function that turns the final state into a failure or none. The handlers of a request share
 * a state object in which they note why they stopped it. The outcome reaches the caller exactly
 * through the callback, which runs from the event loop and not inside the call that started the
 * request.
 */
#include "updates/HttpsFetcher.h"

#include "platform/Log.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <memory>
#include <unistd.h>

namespace updates {

// Held by shared pointer in each handler of one request. The flags keep the reason for an abort,
// because the reply itself reports only that it was cancelled.
struct TransferState {
    QByteArray bytes;  // get: the body so far
    qint64 written = 0;  // getToFile: bytes in the file so far
    bool unsafeRedirect = false;
    bool tooLarge = false;
    bool timedOut = false;
    bool writeFailed = false;
};

namespace {
bool isHttps(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

// How much of a body is taken from the reply at a time, and how much the
// reply may hold unread: the socket waits while the file catches up.
constexpr qint64 kChunkBytes = 1 << 20;

template <typename Done>
bool refuseUnlessHttps(QObject *context, const QUrl &url, Done &done)
{
    // The callback is moved away only when the address is refused; on false it is untouched and
    // the caller goes on using it.
    if (isHttps(url)) return false;
    // Answering through a zero timer keeps the callback from running before the caller has
    // returned, and drops it if the context goes first.
    QTimer::singleShot(0, context, [done = std::move(done), url] {
        done(std::unexpected(FetchFailure{FetchError::unsafeUrl, url.scheme()}));
    });
    return true;
}
}  // namespace

HttpsFetcher::HttpsFetcher(QObject *parent) : QObject(parent), m_network(new QNetworkAccessManager(this)) {}

HttpsFetcher::~HttpsFetcher() = default;

QNetworkReply *HttpsFetcher::startRequest(const QUrl &url, qint64 maxBytes, int silenceMs,
                                          const std::shared_ptr<TransferState> &state)
{
    QNetworkRequest request(url);
    // Each redirect is judged here: only to another https address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    // A sixth redirect makes the request fail, even if every hop is https.
    request.setMaximumRedirectsAllowed(5);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Counts silence only: no byte for this long ends the request.
    request.setTransferTimeout(silenceMs);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // The extra certificates add to the default ones and do not replace them; peer verification
    // stays on either way.
    if (!m_extraCa.isEmpty()) tls.addCaCertificates(m_extraCa);
    request.setSslConfiguration(tls);

    ++m_requestsStarted;
    QNetworkReply *reply = m_network->get(request);
    reply->setReadBufferSize(kChunkBytes);
    connect(reply, &QNetworkReply::redirected, reply, [reply, state](const QUrl &to) {
        if (isHttps(to)) {
            // Under the user-verified policy the reply does not follow a redirect until this
            // signal is emitted.
            emit reply->redirectAllowed();
            return;
        }
        // The flag is set before abort(), which can emit finished() before it returns; the
        // finished handler must already find the reason.
        state->unsafeRedirect = true;
        reply->abort();
    });
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes, state] {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        // Stops an oversized body before it is read. The length may be missing from the answer, so
        // the handlers that take the body count the bytes as well.
        if (announced.isValid() && announced.toLongLong() > maxBytes && !state->tooLarge) {
            state->tooLarge = true;
            reply->abort();
        }
    });
    return reply;
}

std::optional<FetchFailure> HttpsFetcher::failureOf(QNetworkReply *reply, const TransferState &state, qint64 maxBytes)
{
    // The noted reasons come before the reply's own error: after an abort that error is a plain
    // cancellation and would be reported as a network failure.
    if (state.unsafeRedirect) return FetchFailure{FetchError::unsafeUrl, QStringLiteral("redirect away from https")};
    if (state.tooLarge) return FetchFailure{FetchError::tooLarge, QString::number(maxBytes)};
    if (state.writeFailed) return FetchFailure{FetchError::cannotWrite, QStringLiteral("write failed")};
    if (state.timedOut) return FetchFailure{FetchError::network, QStringLiteral("timed out")};
    if (reply->error() == QNetworkReply::SslHandshakeFailedError)
        return FetchFailure{FetchError::untrusted, reply->errorString()};
    if (reply->error() != QNetworkReply::NoError) {
        qCInfo(lcApp, "update request failed: %s", qUtf8Printable(reply->errorString()));
        return FetchFailure{FetchError::network, reply->errorString()};
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Only a full 200 answer counts. Others, such as 204 or 206, are failures even though the
    // reply shows no error.
    if (status != 200) return FetchFailure{FetchError::network, QStringLiteral("HTTP %1").arg(status)};
    return std::nullopt;
}

void HttpsFetcher::get(const QUrl &url, qint64 maxBytes, Done done)
{
    if (refuseUnlessHttps(this, url, done)) return;
    auto state = std::make_shared<TransferState>();
    QNetworkReply *reply = startRequest(url, maxBytes, m_timeoutMs, state);
    auto take = [reply, state, maxBytes] {
        if (state->tooLarge || state->unsafeRedirect) return;
        // Asks for at most one byte beyond the limit, enough to prove an excess: with a limit of
        // 10 and 8 bytes held it requests 3, and holding 11 means too large. Exactly 10 passes.
        state->bytes += reply->read(maxBytes + 1 - state->bytes.size());
        if (state->bytes.size() <= maxBytes) return;
        state->tooLarge = true;
        reply->abort();
    };
    connect(reply, &QNetworkReply::readyRead, reply, take);
    // An answer held in memory is small: it gets a deadline for the whole
    // request on top of the limit on silence.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [reply, state] {
        state->timedOut = true;
        reply->abort();
    });
    deadline->start(m_timeoutMs);
    connect(reply, &QNetworkReply::finished, this, [reply, state, maxBytes, take, done = std::move(done)] {
        reply->deleteLater();
        if (auto failure = failureOf(reply, *state, maxBytes)) return done(std::unexpected(*failure));
        // Collects what is still unread in the reply. This can itself cross the limit, so the flag
        // is tested once more below.
        take();
        if (state->tooLarge) return done(std::unexpected(FetchFailure{FetchError::tooLarge, QString::number(maxBytes)}));
        done(std::move(state->bytes));
    });
}

void HttpsFetcher::getToFile(const QUrl &url, const QString &path, qint64 maxBytes, int silenceMs, FileDone done)
{
    if (refuseUnlessHttps(this, url, done)) return;
    auto file = std::make_shared<QFile>(path);
    // NewOnly makes opening fail if the path exists, so no existing file is overwritten. Such a
    // failure is answered before any request is made.
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        QTimer::singleShot(0, this, [done = std::move(done), error = file->errorString()] {
            done(std::unexpected(FetchFailure{FetchError::cannotWrite, error}));
        });
        return;
    }
    auto state = std::make_shared<TransferState>();
    QNetworkReply *reply = startRequest(url, maxBytes, silenceMs, state);
    auto take = [reply, state, file, maxBytes] {
        while (!state->tooLarge && !state->unsafeRedirect && !state->writeFailed && reply->bytesAvailable() > 0) {
            const QByteArray chunk = reply->read(kChunkBytes);
            // Without this exit, a reply that claims to have bytes but gives none would keep the
            // loop running.
            if (chunk.isEmpty()) break;
            // A chunk that would cross the cap is not written at all: with a cap of 1000, 900
            // written and 200 arriving, the file stays at 900 and the transfer ends.
            if (state->written + chunk.size() > maxBytes) {
                state->tooLarge = true;
            } else if (file->write(chunk) != chunk.size()) {
                state->writeFailed = true;
            } else {
                state->written += chunk.size();
                // Skips the abort below, which the two failing branches fall into.
                continue;
            }
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::readyRead, reply, take);
    connect(reply, &QNetworkReply::finished, this, [reply, state, file, maxBytes, take, done = std::move(done)] {
        reply->deleteLater();
        auto failure = failureOf(reply, *state, maxBytes);
        if (!failure) {
            // The reply can finish with bytes still in its buffer, so they are drained before the
            // flush. The flush goes before fsync, which covers only data already handed to the
            // system.
            take();
            // Every byte is on disk before the file counts as complete.
            if (!state->writeFailed && (!file->flush() || ::fsync(file->handle()) != 0)) state->writeFailed = true;
            // Asked again because the draining and the flush can raise flags that the first call
            // could not see.
            failure = failureOf(reply, *state, maxBytes);
        }
        file->close();
        if (failure) {
            // A failed transfer leaves no partial file, so a caller that gets a byte count can
            // rely on the file being there.
            file->remove();
            return done(std::unexpected(*failure));
        }
        done(state->written);
    });
}

}  // namespace updates
