/*
 * Encodes pictures as PNG and puts them, or plain text, on the desktop clipboard. copyImage goes
 * through copyPNG, which has pictureData wrap the bytes and gives the object to Qt. Failure
 * travels as emptiness: a failed encoding gives no bytes, no bytes give a null object, and null
 * ends the copy before the clipboard is touched.
 */
#include "platform/Clipboard.h"

#include "platform/PictureFile.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMimeData>

namespace clipboard {

namespace {

QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) return {};
    return bytes;
}

// The PNG read back the way every capture is read: a picture at the pixel
// cap is above what Qt's readers take by default.
QImage decodePNG(const QByteArray &png)
{
    QBuffer buffer;
    buffer.setData(png);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    return picturefile::decode(buffer).value_or(QImage());
}

const QString kPNG = QStringLiteral("image/png");
const QString kTIFF = QStringLiteral("image/tiff");

class PictureMimeData : public QMimeData {
public:
    explicit PictureMimeData(QByteArray png) : m_png(std::move(png)) {}
    // What is listed here must match what hasFormat accepts and retrieveData can produce.
    QStringList formats() const override { return {kPNG, kTIFF}; }
    bool hasFormat(const QString &mimeType) const override { return mimeType == kPNG || mimeType == kTIFF; }

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType) const override
    {
        if (mimeType == kPNG) return m_png;
        // Decoded and encoded anew on each call; the result isn't kept.
        if (mimeType == kTIFF) return encode(decodePNG(m_png), "tiff");
        return {};
    }

private:
    QByteArray m_png;
};

}  // namespace

QMimeData *pictureData(const QByteArray &png)
{
    return png.isEmpty() ? nullptr : new PictureMimeData(png);
}

bool copyPNG(const QByteArray &png)
{
    QClipboard *board = QGuiApplication::clipboard();
    QMimeData *data = board ? pictureData(png) : nullptr;
    if (!data) return false;
    // The clipboard takes ownership of the data, so it isn't deleted here.
    board->setMimeData(data, QClipboard::Clipboard);
    return true;
}

bool copyImage(const QImage &image)
{
    return !image.isNull() && copyPNG(encode(image, "png"));
}

void copyText(const QString &text)
{
    if (QClipboard *board = QGuiApplication::clipboard()) board->setText(text, QClipboard::Clipboard);
}

}  // namespace clipboard
