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
    mismatch,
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

// A file name from outside made safe to create: letters, digits, '.', '-'
// and '_' only, no leading dot, capped; `fallback` when nothing is left.
QString safeFileName(const QString &name, const QString &fallback);

// File work, off the GUI thread: writes the downloaded bytes into `folder`
// under a name of its own, checks what is on disk against the signature and
// only then gives it its final name; a file that fails the check is removed.
// Returns the kept file's path.
std::expected<QString, DownloadError> keepVerifiedDownload(const QByteArray &bytes, const QString &signatureBase64,
                                                           const QString &publicKeyBase64, const QString &folder,
                                                           const QString &fileName);

}  // namespace updates
