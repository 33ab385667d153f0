/*
 * Decides whether a downloaded file may be kept, and supplies the user's texts for the ways a
 * download can fail. keepVerifiedDownload hashes the file from disk, builds the signed text from
 * the version, measured length and digest, and checks the signature over that text. Only after
 * this passes does the file get its final name; on each failure path it is removed first. The
 * libsodium calls depend on initSodium having succeeded, which is why it runs before any hashing
 * or verifying.
 */
#include "updates/SignedDownload.h"

#include "shared/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <limits>
#include <optional>
#include <unistd.h>
#include <sodium.h>

namespace updates {

QString downloadErrorText(DownloadError error)
{
    // There is no default case, so a compiler that warns about unhandled enum values can point out
    // a new error without a text. The empty return after the switch is reached only by a value
    // outside the enum.
    switch (error) {
    case DownloadError::badKey:
        return QStringLiteral("This build's update key is not a valid key, so no download can be checked.");
    case DownloadError::badSignature:
        return QStringLiteral("The update feed gave no readable signature for this download, so it was refused and "
                              "removed.");
    case DownloadError::mismatch:
        return QStringLiteral("The download does not match its signature from Corvanta for the version the update "
                              "feed announced, so it was refused and removed. Nothing was installed.");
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
    // The static runs the initialisation once, even when several threads arrive together.
    // sodium_init returns 1 when the library was already set up, so only a negative result is a
    // failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::optional<QByteArray> strictBase64(const QString &text, qsizetype expectedSize)
{
    // Spaces around the text are tolerated, but any invalid character inside it rejects the whole
    // value instead of being skipped.
    auto decoded = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The exact size matters beyond format: libsodium takes bare pointers and reads a fixed number
    // of bytes from the key and the signature, so a shorter array would be read past its end.
    if (!decoded || decoded.decoded.size() != expectedSize) return std::nullopt;
    return decoded.decoded;
}
}  // namespace

std::expected<void, SignatureError> verifyDetachedSignature(const QByteArray &bytes, const QString &signatureBase64,
                                                            const QString &publicKeyBase64)
{
    // The key is checked before the signature, so when both are malformed the result is badKey.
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
    // Characters outside the allowed set are dropped, not replaced, which also removes path
    // separators. For example "../a b.zip" becomes "..ab.zip", and then "ab.zip" once the leading
    // dots go. The cap of 100 applies before those dots are removed, and the fallback is returned
    // as it is, unfiltered.
    QString out;
    for (QChar c : name) {
        if (c.isLetterOrNumber() && c.unicode() < 128) out += c;
        else if (c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_')) out += c;
        if (out.size() >= 100) break;
    }
    while (out.startsWith(QLatin1Char('.'))) out.remove(0, 1);
    return out.isEmpty() ? fallback : out;
}

QByteArray signedUpdateMessage(const QString &version, qint64 length, const QByteArray &sha256)
{
    // The signature covers these exact bytes, so any change in spacing, line order, hex case or
    // the final newline makes existing signatures fail.
    return "vellumark-update-v1\nversion: " + version.toUtf8() + "\nlength: " + QByteArray::number(length) +
           "\nsha256: " + sha256.toHex() + "\n";
}

namespace {
struct FileDigest {
    qint64 length = 0;
    QByteArray sha256;
};

// The file's size and SHA-256, read in chunks so memory stays small.
std::optional<FileDigest> digestOf(const QString &path, qint64 maxBytes)
{
    fileops::ReadLimits limits;
    limits.maxBytes = maxBytes;
    limits.followLink = false;
    auto handle = fileops::openRegularFile(path, limits);
    if (!handle) return std::nullopt;
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    FileDigest digest;
    // One buffer of 1 MiB is reused for each read, whatever the file's size.
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(handle->fd(), chunk.data(), size_t(chunk.size()));
        // A signal can interrupt a read before any data arrives; that is retried, while any other
        // read error gives up on the digest.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char *>(chunk.constData()),
                                  static_cast<unsigned long long>(got));
        digest.length += got;
        // Counted while reading, so a file that grows after it was opened still cannot exceed the
        // limit.
        if (digest.length > maxBytes) return std::nullopt;
    }
    digest.sha256.resize(crypto_hash_sha256_BYTES);
    crypto_hash_sha256_final(&state, reinterpret_cast<unsigned char *>(digest.sha256.data()));
    return digest;
}
}  // namespace

std::expected<QString, DownloadError> keepVerifiedDownload(const QString &unverifiedPath, const SignedRelease &release,
                                                           const QString &publicKeyBase64, const QString &fileName)
{
    // Each failure below returns through here, so a refused file does not stay on disk.
    auto refuse = [&](DownloadError error) -> std::expected<QString, DownloadError> {
        QFile::remove(unverifiedPath);
        return std::unexpected(error);
    };
    if (!initSodium()) return refuse(DownloadError::mismatch);
    // What is checked is what is kept: the bytes as they are on disk.
    const auto digest = digestOf(unverifiedPath, std::numeric_limits<qint64>::max());
    if (!digest) return refuse(DownloadError::cannotKeep);
    // A length of 0 means the feed announced none, and the comparison is skipped.
    if (release.length > 0 && digest->length != release.length) return refuse(DownloadError::lengthMismatch);
    // Uses the length measured on disk, not the announced one, so the size is still covered by the
    // signature when the feed gave none.
    const QByteArray message = signedUpdateMessage(release.version, digest->length, digest->sha256);
    if (auto ok = verifyDetachedSignature(message, release.signature, publicKeyBase64); !ok) {
        switch (ok.error()) {
        case SignatureError::badKey: return refuse(DownloadError::badKey);
        case SignatureError::badSignature: return refuse(DownloadError::badSignature);
        case SignatureError::mismatch: return refuse(DownloadError::mismatch);
        }
    }
    const QString finalPath = QFileInfo(unverifiedPath).dir().filePath(fileName);
    // The first try is the plain name, then numbered ones from 2 up to 1000. QFile::rename does
    // not overwrite, so if a name is taken after the exists check, the rename fails and the loop
    // moves on.
    for (int n = 1; n <= 1000; ++n) {
        const QString candidate = n == 1 ? finalPath : fileops::numberedPath(finalPath, n);
        if (QFile::exists(candidate)) continue;
        if (QFile::rename(unverifiedPath, candidate)) return candidate;
    }
    return refuse(DownloadError::cannotKeep);
}

}  // namespace updates
