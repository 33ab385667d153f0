#pragma once
#include "annotation/AnnotationDocument.h"
#include "annotation/BackgroundStyle.h"
#include "shared/FileOps.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <expected>
#include <functional>

class QClipboard;

// Taking a flattened image out of the editor: onto the clipboard, over a file
// safely, or as a new copy beside the edited file.
namespace ImageEditorSaving {

enum class SaveError { encodeFailed, writeFailed };

// One clipboard item carrying the image as "image/png" and "image/tiff".
// False, with the clipboard untouched, when the image can't be encoded.
bool copyToClipboard(const QImage &image, QClipboard *clipboard);

// The writer format for the file's extension ("png", "jpeg", "tiff", …);
// "png" when no writer exists for it or the name has no extension.
QByteArray outputFormat(const QString &path);
// The extension a file of that format is given.
QString preferredExtension(const QByteArray &format);
// Whether the file's own extension names a format that can be written.
bool canWriteFormatOf(const QString &path);

// The image's bytes in a writer format (PNG at the captures' compression).
std::expected<QByteArray, SaveError> encode(const QImage &image, const QByteArray &format);

// How saved bytes reach the disk. By default through the project's writers:
// `replace` is fileops::writeAtomically for a user's document (an existing
// file keeps its permission bits), `create` is fileops::writeNewFile (never
// over an existing file; the first free name "-2", "-3", … is taken and
// returned). Tests put in a slow writer or one that races another program.
struct FileWriter {
    std::function<std::expected<void, FileError>(const QString &path, const QByteArray &bytes)> replace;
    std::function<std::expected<QString, FileError>(const QString &desiredPath, const QByteArray &bytes)> create;
    FileWriter();
};

// Writes the image in the destination's format to a hidden temporary file
// beside `destination`, then renames it over the destination. An existing
// file keeps its permission bits. On failure the destination is untouched and
// the temporary file is gone.
std::expected<void, SaveError> overwrite(const QImage &image, const QString &destination, const FileWriter &writer = {});

// The name a copy of `source` saved at `moment` asks for:
// "<stem>-edited-HHmmss.<ext>" in the source's folder, the stem taken
// literally with any trailing "-edited-<digits>" dropped. Looks at no file.
QString copyName(const QString &source, const QDateTime &moment);
// copyName made unique: the first free name ("-2", "-3", …). Writes nothing.
QString saveCopy(const QString &source, const QDateTime &moment);
// Writes the image as a new file under copyName, created exclusively: the
// first name free at the moment of writing, so a file another program put
// there meanwhile is never replaced. Returns the path written.
std::expected<QString, SaveError> writeCopy(const QImage &image, const QString &source, const QDateTime &moment,
                                            const FileWriter &writer = {});

// One save of the editor, copied out of it so that a worker renders and
// writes it while the editor goes on.
struct SaveInput {
    QImage baseImage;
    AnnotationDocument document;
    BackgroundStyle background = BackgroundStyle::none();
    // Save As: a new file beside the source. A plain Save of a format that
    // can't be written becomes one, too.
    bool asCopy = false;
    QString source;  // the file the editor follows when the save starts
    QDateTime moment;
};

struct SaveOutcome {
    bool rendered = false;
    bool asCopy = false;
    QImage image;  // the flattened picture written
    std::expected<QString, SaveError> written = std::unexpected(SaveError::encodeFailed);  // the path written
};

// Renders the edit and writes it; blocks on encoding and I/O, so it runs on
// a worker.
SaveOutcome save(const SaveInput &input, const FileWriter &writer);

}  // namespace ImageEditorSaving
