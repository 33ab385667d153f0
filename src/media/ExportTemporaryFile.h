#pragma once
#include "platform/FileOps.h"

#include <QString>
#include <expected>

// The file an export writes before it replaces its destination: beside the
// destination, named "<stem>-pipvideo.<ext>" like the companion files, and
// marked as a companion from the moment it exists, so housekeeping clears
// one that a crash left behind. Removed unless delivered.
class ExportTemporaryFile {
public:
    ExportTemporaryFile(ExportTemporaryFile &&other) noexcept;
    ExportTemporaryFile &operator=(ExportTemporaryFile &&) = delete;
    ~ExportTemporaryFile();

    static std::expected<ExportTemporaryFile, FileError> create(const QString &destination);

    const QString &path() const { return m_path; }
    // Checks that more than 1000 bytes were written, then renames the file
    // over the destination; the delivered file is the user's, not a companion.
    bool deliver();
    void discard();

private:
    ExportTemporaryFile(QString path, QString destination);
    QString m_path;
    QString m_destination;
    bool m_done = false;
};

// The check that an export really produced a file: more than 1000 bytes.
bool verifyExportedFile(const QString &path);
