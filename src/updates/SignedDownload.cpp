#include "updates/SignedDownload.h"

#include "platform/FileOps.h"

#include <QDir>
#include <QFile>
#include <sodium.h>

namespace updates {

QString downloadErrorText(DownloadError error)
{
    switch (error) {
    case DownloadError::badKey:
        return QStringLiteral("This build's update key is not a valid key, so no download can be checked.");
    case DownloadError::badSignature:
        return QStringLiteral("The update feed gave no readable signature for this download, so it was refused and "
                              "removed.");
    case DownloadError::mismatch:
        return QStringLiteral("The download does not match its signature from Corvanta, so it was refused and "
                              "removed. Nothing was installed.");
    case DownloadError::unsafeUrl:
        return QStringLiteral("The download was refused: it was not offered over a secure (https) connection.");
    case DownloadError::network:
        return QStringLiteral("The download could not be completed. Check the network connection and try again.");
    case DownloadError::tooLarge:
        return QStringLiteral("The download was refused: it is larger than an update can be.");
    case DownloadError::lengthMismatch:
        return QStringLiteral("The download was refused: its size differs from what the update feed announced.");
    case DownloadError::untrusted:
        return QStringLiteral("The download server's identity could not be verified, so nothing was downloaded.");
    case DownloadError::cannotKeep:
        return QStringLiteral("The download could not be kept in Vellumark's temporary folder.");
    }
    return {};
}

namespace {
bool initSodium()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::optional<QByteArray> strictBase64(const QString &text, qsizetype expectedSize)
{
    auto decoded = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != expectedSize) return std::nullopt;
    return decoded.decoded;
}
}  // namespace

std::expected<void, SignatureError> verifyDetachedSignature(const QByteArray &bytes, const QString &signatureBase64,
                                                            const QString &publicKeyBase64)
{
    const auto key = strictBase64(publicKeyBase64, crypto_sign_PUBLICKEYBYTES);
    if (!key) return std::unexpected(SignatureError::badKey);
    const auto signature = strictBase64(signatureBase64, crypto_sign_BYTES);
    if (!signature) return std::unexpected(SignatureError::badSignature);
    if (!initSodium()) return std::unexpected(SignatureError::mismatch);
    const int rc = crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature->constData()),
                                               reinterpret_cast<const unsigned char *>(bytes.constData()),
                                               static_cast<unsigned long long>(bytes.size()),
                                               reinterpret_cast<const unsigned char *>(key->constData()));
    if (rc != 0) return std::unexpected(SignatureError::mismatch);
    return {};
}

QString safeFileName(const QString &name, const QString &fallback)
{
    QString out;
    for (QChar c : name) {
        if (c.isLetterOrNumber() && c.unicode() < 128) out += c;
        else if (c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_')) out += c;
        if (out.size() >= 100) break;
    }
    while (out.startsWith(QLatin1Char('.'))) out.remove(0, 1);
    return out.isEmpty() ? fallback : out;
}

std::expected<QString, DownloadError> keepVerifiedDownload(const QByteArray &bytes, const QString &signatureBase64,
                                                           const QString &publicKeyBase64, const QString &folder,
                                                           const QString &fileName)
{
    if (!fileops::ensureDirectory(folder)) return std::unexpected(DownloadError::cannotKeep);
    const QString finalPath = QDir(folder).filePath(fileName);
    // Until it is checked the file carries a name nobody would open.
    auto written = fileops::writeNewFile(finalPath + QStringLiteral(".unverified"),
                                         [&](QIODevice &out) { return out.write(bytes) == bytes.size(); });
    if (!written) return std::unexpected(DownloadError::cannotKeep);
    const QString unverified = *written;
    auto refuse = [&](DownloadError error) -> std::expected<QString, DownloadError> {
        QFile::remove(unverified);
        return std::unexpected(error);
    };
    // What is checked is what is kept: the bytes as they are on disk.
    fileops::ReadLimits limits;
    limits.maxBytes = bytes.size();
    limits.followLink = false;
    const auto onDisk = fileops::readRegularFile(unverified, limits);
    if (!onDisk) return refuse(DownloadError::cannotKeep);
    if (auto ok = verifyDetachedSignature(*onDisk, signatureBase64, publicKeyBase64); !ok) {
        switch (ok.error()) {
        case SignatureError::badKey: return refuse(DownloadError::badKey);
        case SignatureError::badSignature: return refuse(DownloadError::badSignature);
        case SignatureError::mismatch: return refuse(DownloadError::mismatch);
        }
    }
    for (int n = 1; n <= 1000; ++n) {
        const QString candidate = n == 1 ? finalPath : fileops::numberedPath(finalPath, n);
        if (QFile::exists(candidate)) continue;
        if (QFile::rename(unverified, candidate)) return candidate;
    }
    return refuse(DownloadError::cannotKeep);
}

}  // namespace updates
