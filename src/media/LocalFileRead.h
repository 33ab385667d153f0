#pragma once
#include <QByteArray>
#include <QString>
#include <expected>

enum class LocalReadError {
    missing,      // nothing at the path
    notRegular,   // a folder, FIFO, device or other non-file
    tooLarge,     // beyond the caller's cap
    unreadable,   // permissions or an I/O error
};

// Reads a whole regular file: opened without blocking (a FIFO never hangs
// us), checked with fstat, and refused beyond `maxBytes`.
std::expected<QByteArray, LocalReadError> readRegularFile(const QString &path, qint64 maxBytes);
