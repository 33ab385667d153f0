#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <expected>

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

// Writes the image to a hidden temporary file beside `destination` in the
// destination's format, then renames it over the destination. An existing
// file keeps its permission bits. On failure the destination is untouched and
// the temporary file is gone.
std::expected<void, SaveError> overwrite(const QImage &image, const QString &destination);

// Where a copy of `source` saved at `moment` goes: "<stem>-edited-HHmmss.<ext>"
// in the source's folder, the stem taken literally with any trailing
// "-edited-<digits>" dropped, the first free name ("-2", "-3", …). Writes nothing.
QString saveCopy(const QString &source, const QDateTime &moment);

}  // namespace ImageEditorSaving
