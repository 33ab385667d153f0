#pragma once
#include <QImage>
#include <QString>

// The desktop clipboard. Qt keeps serving what was put there for as long as
// the application runs. GUI thread only.
namespace clipboard {

// Puts the image as "image/png" and "image/tiff" on the clipboard, replacing
// what was there. False when the image is empty or can't be encoded; the
// clipboard is then left as it was.
bool copyImage(const QImage &image);

// Puts plain text on the clipboard.
void copyText(const QString &text);

}  // namespace clipboard
