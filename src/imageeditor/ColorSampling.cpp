#include "imageeditor/ColorSampling.h"

#include <cmath>

std::optional<RGBAColor> sampleImageColor(const QImage &image, const QPointF &point)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return std::nullopt;
    // A picture whose size in points differs from its pixels (a device pixel
    // ratio above 1) is sampled at the pixel under the point.
    double x = point.x(), y = point.y();
    const double dpr = image.devicePixelRatio();
    if (dpr > 0 && std::abs(dpr - 1) > 1e-6) {
        const double sw = image.width() / dpr, sh = image.height() / dpr;
        if (x <= sw + 2 && y <= sh + 2) {
            x = x * image.width() / sw;
            y = y * image.height() / sh;
        }
    }
    const int px = int(std::floor(x)), py = int(std::floor(y));
    if (px < 0 || py < 0 || px >= image.width() || py >= image.height()) return std::nullopt;
    const QImage pixel = image.copy(px, py, 1, 1).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRgb value = reinterpret_cast<const QRgb *>(pixel.constScanLine(0))[0];
    return RGBAColor{qRed(value) / 255.0, qGreen(value) / 255.0, qBlue(value) / 255.0, 1};
}
