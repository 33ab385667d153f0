#include "platform/Clipboard.h"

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
}  // namespace

bool copyImage(const QImage &image)
{
    QClipboard *board = QGuiApplication::clipboard();
    if (!board || image.isNull()) return false;
    const QByteArray png = encode(image, "png");
    const QByteArray tiff = encode(image, "tiff");
    if (png.isEmpty() || tiff.isEmpty()) return false;
    auto *data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png);
    data->setData(QStringLiteral("image/tiff"), tiff);
    board->setMimeData(data, QClipboard::Clipboard);
    return true;
}

void copyText(const QString &text)
{
    if (QClipboard *board = QGuiApplication::clipboard()) board->setText(text, QClipboard::Clipboard);
}

}  // namespace clipboard
