#pragma once
#include "shared/CaptureErrors.h"
#include "shared/FileOps.h"

#include <QString>
#include <expected>

struct AVFormatContext;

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
    // Checks that more than 1000 bytes were written, syncs the file, then
    // renames it over the destination. A failure gives AVERROR(errno) where
    // the system refused (AVERROR(ENOSPC) for a full disk), 0 for a file too
    // small to be an export.
    std::expected<void, int> deliver();
    void discard();

private:
    ExportTemporaryFile(QString path, QString destination);
    QString m_path;
    QString m_destination;
    bool m_done = false;
};

// The check that an export really produced a file: more than 1000 bytes.
bool verifyExportedFile(const QString &path);

// What an export whose file failed with the FFmpeg code `averror` reports:
// the code in the media domain, so that a full disk is told as such (see
// isDiskFullError); without a code, RecordingError::writerFailed.
AnyCaptureError exportWriteFailure(int averror);
// The same for a temporary file that couldn't be made.
AnyCaptureError exportWriteFailure(FileError error);

// Notes the first failure of an output file in `firstError`: `result` of a
// muxer call, or the output's own error, which names the cause when a
// buffered write failed only as it was flushed. True when `result` is no
// failure.
bool noteFileStep(const AVFormatContext *format, int result, int &firstError);
