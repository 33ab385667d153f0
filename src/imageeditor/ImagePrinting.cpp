/*
 * Places one image on a page and paints it through QPainter. printImage() asks for a printer and
 * hands it to printOn(), which scales the painter to points and gets the target rectangle from
 * fittedRect().
 */
#include "imageeditor/ImagePrinting.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace ImagePrinting {

QRectF fittedRect(const QSizeF &imageSize, const QRectF &page)
{
    if (imageSize.isEmpty() || page.isEmpty()) return {};
    // The 1.0 prevents enlargement. A 1224 x 792 image on a 612 x 792 page gives min(1, 0.5, 1) =
    // 0.5, so it becomes 612 x 396 with its top left at (0, 198).
    const double scale = std::min({1.0, page.width() / imageSize.width(), page.height() / imageSize.height()});
    const QSizeF size = imageSize * scale;
    return QRectF(page.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

bool printOn(QPrinter &printer, const QImage &image)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return false;
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // Work in points so one image pixel is one point on paper.
    const QRectF pagePoints = printer.pageLayout().paintRectPoints().toRectF();
    // Device dots per point: at 600 dpi this is about 8.33.
    const double unit = printer.resolution() / 72.0;
    painter.scale(unit, unit);
    // The page starts at (0, 0) because the painter's origin is already the corner of the
    // printable area.
    const QRectF target = fittedRect(QSizeF(image.size()), QRectF(QPointF(0, 0), pagePoints.size()));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    return painter.end();
}

bool printImage(const QImage &image, const QString &jobTitle, QWidget *parent)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobTitle);
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("printDialog"));
    dialog.setWindowTitle(QStringLiteral("Print ") + jobTitle);
    if (dialog.exec() != QDialog::Accepted) return false;
    return printOn(printer, image);
}

}  // namespace ImagePrinting
