#pragma once
#include "capture/CaptureKind.h"
#include "shared/FileOps.h"
#include "shared/MediaFileError.h"

#include <QDateTime>
#include <QSize>
#include <QString>
#include <QStringList>
#include <expected>
#include <optional>

// Bringing an image or video from disk into the application: which files the
// open dialog offers, how a chosen file is told apart, what the history entry
// needs to know about it, and the copy under a new name in the recordings
// folder. Paths are absolute local paths.

// Compared with the lower-cased extension of a file name.
inline const QStringList kImportImageExtensions = {QStringLiteral("png"),  QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                                   QStringLiteral("tif"),  QStringLiteral("tiff"), QStringLiteral("gif"),
                                                   QStringLiteral("bmp"),  QStringLiteral("heic"), QStringLiteral("webp")};
inline const QStringList kImportVideoExtensions = {QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"),
                                                   QStringLiteral("avi"), QStringLiteral("mkv")};

// The MIME types the open dialog accepts, in order: every image type
// ("image/*"), every video type ("video/*"), MPEG-4, QuickTime, AVI, then the
// desktop's types for the extensions m4v and mkv when it knows them.
QStringList importableContentTypes();
// The dialog's name filter for those types: one entry listing every pattern.
QString importNameFilter();

// screenshot for an image, recording for a video, nothing for anything else.
// The extension lists decide first; an extension in neither is looked up in
// the desktop's MIME database.
std::optional<CaptureKind> classifyImportURL(const QString &path);

// Width and height in pixels, read from the file's header where the format
// allows; nothing when the file is not a readable image.
std::optional<QSize> importedImagePixelSize(const QString &path);

// Why a file is no video to import: what is wrong with the file, or that
// this computer can't read movies at all (the media module can't be opened).
struct ImportedVideoRefusal {
    std::optional<MediaFileError> fileError;  // none: the media module can't be opened
    QString reason;                           // the sentence, for the log or the user

    // Worth telling the user rather than only that the import failed: the
    // user can act on a picture too large or on a missing library.
    bool saysWhy() const { return !fileError || *fileError == MediaFileError::tooLarge; }
};

// The length of a video in seconds; 1.0 when it can't be read or is not a
// positive finite number. Reads the file: call it off the GUI thread.
double importedVideoDuration(const QString &path);

// The length of a video as importedVideoDuration reads it, or why the file is
// no video to import: unreadable, empty, without a picture or sound stream
// FFmpeg can decode, a playlist pointing at other files, or a picture above
// the pixel cap (refused before anything of it is decoded); or that importing
// movies needs a library this computer lacks. Reads the file locally only:
// call it off the GUI thread.
std::expected<double, ImportedVideoRefusal> readImportedVideo(const QString &path);

// "Imported-<stem>-<stamp>.<ext>": stamp the UTC time as 20260305T140709Z,
// ext the source's extension as written, or "bin" when it has none.
QString importedFileName(const QString &sourcePath, const QDateTime &now);

// Copies the source into the folder (created with its parents) under its
// imported name, taking "-2", "-3", … before the extension while a name is
// taken. An existing file is never replaced, and a failed copy leaves no file
// behind. Returns the copy's path.
std::expected<QString, FileError> copyIntoImportFolder(const QString &sourcePath, const QString &folder,
                                                       const QDateTime &now = QDateTime::currentDateTimeUtc());
