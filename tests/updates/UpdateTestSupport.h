#pragma once
#include "common/StateWait.h"
#include "platform/SettingsStore.h"
#include "updates/DirectUpdateDriver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <cstdlib>
#include <memory>
#include <sodium.h>
#include <utility>
#include <vector>

// A clock a test moves by hand: scheduled steps run when it passes them.
class ManualClock : public updates::UpdateClock {
public:
    QDateTime now() const override { return m_now; }
    void schedule(std::chrono::seconds delay, QObject *context, std::function<void()> step) override
    {
        m_delays.push_back(delay);
        m_steps.push_back({m_now.addSecs(delay.count()), QPointer<QObject>(context), std::move(step)});
    }
    void advance(std::chrono::seconds by)
    {
        m_now = m_now.addSecs(by.count());
        for (bool ran = true; ran;) {
            ran = false;
            for (size_t i = 0; i < m_steps.size(); ++i) {
                if (m_steps[i].at > m_now) continue;
                auto step = std::move(m_steps[i]);
                m_steps.erase(m_steps.begin() + long(i));
                if (step.context) step.run();
                ran = true;
                break;
            }
        }
    }
    const std::vector<std::chrono::seconds> &delays() const { return m_delays; }
    size_t pending() const { return m_steps.size(); }
    void set(const QDateTime &now) { m_now = now; }

private:
    struct Step {
        QDateTime at;
        QPointer<QObject> context;
        std::function<void()> run;
    };
    QDateTime m_now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    std::vector<Step> m_steps;
    std::vector<std::chrono::seconds> m_delays;
};

// An Ed25519 key pair made for the test.
struct TestKeys {
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    TestKeys()
    {
        if (sodium_init() < 0) std::abort();
        crypto_sign_keypair(publicKey, secretKey);
    }
    QString publicBase64() const
    {
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(publicKey), sizeof publicKey).toBase64());
    }
    // What a release is signed as, written out here on its own so a change
    // of the program's format shows as a failure:
    //   "vellumark-update-v1\n"
    //   "version: <the feed's version>\n"
    //   "length: <the file's size in bytes>\n"
    //   "sha256: <the file's SHA-256, lower-case hex>\n"
    // and the feed carries the base64 Ed25519 signature of those bytes.
    static QByteArray releaseMessage(const QString &version, qint64 length, const QByteArray &sha256)
    {
        return "vellumark-update-v1\nversion: " + version.toUtf8() + "\nlength: " + QByteArray::number(length) +
               "\nsha256: " + sha256.toHex() + "\n";
    }
    static QByteArray sha256(const QByteArray &bytes)
    {
        QByteArray digest(crypto_hash_sha256_BYTES, Qt::Uninitialized);
        crypto_hash_sha256(reinterpret_cast<unsigned char *>(digest.data()),
                           reinterpret_cast<const unsigned char *>(bytes.constData()),
                           static_cast<unsigned long long>(bytes.size()));
        return digest;
    }
    // The signature a feed gives `file` offered as `version`.
    QString signRelease(const QByteArray &file, const QString &version) const
    {
        return sign(releaseMessage(version, file.size(), sha256(file)));
    }
    // The plain Ed25519 signature of `bytes`.
    QString sign(const QByteArray &bytes) const
    {
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(bytes.constData()),
                             static_cast<unsigned long long>(bytes.size()), secretKey);
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(signature), sizeof signature).toBase64());
    }
};

// Pumps the event loop until `done` holds.
template <typename Pred>
bool pumpUntil(Pred done, int ms = statewait::untilItHolds())
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return done();
}

inline QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}
