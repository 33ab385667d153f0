#pragma once
#include <QByteArray>
#include <QString>
#include <expected>

namespace updates {

enum class SignatureError {
    badKey,        // the key is not base64 of 32 bytes
    badSignature,  // the signature is not base64 of 64 bytes
    mismatch,      // a valid signature, but not of these bytes by this key
};

enum class DownloadError {
    badKey,
    badSignature,
    mismatch,     // not the file and version the key signed
    unsafeUrl,    // not https, or redirected to something else
    network,      // no answer, TLS failure, an HTTP error or a timeout
    tooLarge,
    lengthMismatch,  // fewer or more bytes than the feed announced
    cannotKeep,      // the private temporary folder could not take the file
    untrusted,       // the server's certificate did not verify
};

QString downloadErrorText(DownloadError error);

// Checks a detached Ed25519 signature of `bytes` against the public key.
std::expected<void, SignatureError> verifyDetachedSignature(const QByteArray &bytes, const QString &signatureBase64,
                                                            const QString &publicKeyBase64);

// What an update's signature covers. The feed's signature (base64, in the
// enclosure's edSignature attribute) is the plain Ed25519 signature of this
// UTF-8 text, every line ending in "\n":
//
//   vellumark-update-v1
//   version: <the version the feed gives the item, exactly as written>
//   length: <the file's size in bytes, decimal>
//   sha256: <the file's SHA-256, 64 lower-case hex digits>
//
// Signing the version with the file means a feed cannot relabel an old signed
// build as a newer one, and the digest lets the file be checked from disk in
// one pass without holding it. The first line keeps these signatures apart
// from anything else the key might sign. Any Ed25519 tool can make one, e.g.
//   size=$(stat -c %s "$FILE"); hash=$(sha256sum "$FILE" | cut -d' ' -f1)
//   printf 'vellumark-update-v1\nversion: %s\nlength: %s\nsha256: %s\n' "$VERSION" "$size" "$hash" > message
//   openssl pkeyutl -sign -rawin -inkey key.pem -in message | base64 -w0
QByteArray signedUpdateMessage(const QString &version, qint64 length, const QByteArray &sha256);

// A file name from outside made safe to create: letters, digits, '.', '-'
// and '_' only, no leading dot, capped; `fallback` when nothing is left.
QString safeFileName(const QString &name, const QString &fallback);

// What a download is checked against.
struct SignedRelease {
    QString version;    // as the feed gives it
    QString signature;  // base64, of signedUpdateMessage
    qint64 length = 0;  // as the feed announces it; 0 when it doesn't
};

// File work, off the GUI thread: reads the downloaded file at `unverifiedPath`
// from disk in one pass, checks its size and its digest with the release's
// version against the signature, and only then gives it `fileName` (or a
// numbered variant) in its folder. A file that fails is removed. Returns the
// kept file's path.
std::expected<QString, DownloadError> keepVerifiedDownload(const QString &unverifiedPath, const SignedRelease &release,
                                                           const QString &publicKeyBase64, const QString &fileName);

}  // namespace updates
