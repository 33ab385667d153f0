#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

class QMimeData;

// The desktop clipboard. Qt keeps serving what was put there for as long as
// the application runs. GUI thread only.
namespace clipboard {

// A picture for the clipboard, offered as "image/png" (these bytes) and
// "image/tiff". The TIFF is made from the PNG only when a program asks for
// it: an uncompressed 4K picture held for as long as the clipboard is ours
// would be some 33 MB more, for a format few Linux programs read. Null when
// `png` is empty.
QMimeData *pictureData(const QByteArray &png);

// Puts PNG bytes on the clipboard as pictureData offers them, replacing
// what was there. False, with the clipboard untouched, when there are none.
bool copyPNG(const QByteArray &png);

// Puts the image on the clipboard as pictureData does, replacing what was
// there. False when the image is empty or can't be encoded; the clipboard is
// then left as it was.
bool copyImage(const QImage &image);

// Puts plain text on the clipboard.
void copyText(const QString &text);

}  // namespace clipboard
