#pragma once
#include <QImage>
#include <QRectF>
#include <QString>

class QPrinter;
class QWidget;

// One image on one page: scaled down to fit when larger than the page (one
// image pixel is one point), never enlarged, and centred.
namespace ImagePrinting {

// Where an image of `imageSize` points goes on a page area of `page`.
QRectF fittedRect(const QSizeF &imageSize, const QRectF &page);

// Paints the image onto the printer's one page; false when the image is
// empty or the printer can't be painted on.
bool printOn(QPrinter &printer, const QImage &image);

// Shows the print dialog and prints on the chosen printer. False when the
// image is empty (no dialog), the dialog is cancelled or printing fails.
bool printImage(const QImage &image, const QString &jobTitle, QWidget *parent = nullptr);

}  // namespace ImagePrinting
