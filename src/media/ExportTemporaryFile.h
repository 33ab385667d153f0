#pragma once
#include "platform/FileOps.h"

#include <QString>
#include <expected>

// The file an export writes before it replaces its destination: hidden
// beside the destination under the name every temporary file of ours has
// (".<name>.vellumark-tmp-XXXXXX"), so no one takes a half-written export
// for a movie, and the start-up sweep removes one that a killed run left
// behind. Created with the mode any new file of the user's gets (the umask
// applies), which the delivered file keeps. Removed unless delivered.
class ExportTemporaryFile {
public:
    ExportTemporaryFile(ExportTemporaryFile &&other) noexcept;
    ExportTemporaryFile &operator=(ExportTemporaryFile &&) = delete;
    ~ExportTemporaryFile();

    static std::expected<ExportTemporaryFile, FileError> create(const QString &destination);

    const QString &path() const { return m_path; }
    // Checks that more than 1000 bytes were written, then renames the file
    // over the destination.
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
