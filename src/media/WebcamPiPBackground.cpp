#include "media/WebcamPiPBackground.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace WebcamPiPCompositor {
namespace {

// An image of `size` and `format` in `slot`, the same buffer as last time
// when nobody else holds that one.
QImage &reuse(QImage &slot, QSize size, QImage::Format format)
{
    if (slot.size() != size || slot.format() != format || !slot.isDetached()) slot = QImage(size, format);
    return slot;
}

// One pass of a box blur of `radius` along rows (`horizontal`) or columns,
// edges clamped, 32-bit pixels channel by channel.
void boxPass(const QImage &from, QImage &to, int radius, bool horizontal)
{
    const int w = from.width(), h = from.height();
    const int lines = horizontal ? h : w, length = horizontal ? w : h;
    const int window = 2 * radius + 1;
    const qsizetype fromStride = from.bytesPerLine() / 4, toStride = to.bytesPerLine() / 4;
    const auto *src = reinterpret_cast<const quint32 *>(from.constBits());
    auto *dst = reinterpret_cast<quint32 *>(to.bits());
    for (int line = 0; line < lines; ++line) {
        const auto at = [&](int i) -> quint32 {
            i = std::clamp(i, 0, length - 1);
            return horizontal ? src[line * fromStride + i] : src[i * fromStride + line];
        };
        int sum[4] = {0, 0, 0, 0};
        for (int i = -radius; i <= radius; ++i) {
            const quint32 p = at(i);
            for (int c = 0; c < 4; ++c) sum[c] += int(p >> (8 * c) & 0xFF);
        }
        for (int i = 0; i < length; ++i) {
            quint32 out = 0;
            for (int c = 0; c < 4; ++c) out |= quint32((sum[c] + window / 2) / window) << (8 * c);
            (horizontal ? dst[line * toStride + i] : dst[i * toStride + line]) = out;
            const quint32 leaving = at(i - radius), entering = at(i + radius + 1);
            for (int c = 0; c < 4; ++c) sum[c] += int(entering >> (8 * c) & 0xFF) - int(leaving >> (8 * c) & 0xFF);
        }
    }
}

}  // namespace

void BackgroundTreatment::blur(const QImage &picture, double radius, QImage &into)
{
    const double sigma = std::max(radius, 1.0);
    // Shrinking first keeps the work small whatever the radius; the blur
    // left to do at the small size stays a few pixels.
    const int factor = std::max(1, int(sigma / 2.5));
    const QSize small((picture.width() + factor - 1) / factor, (picture.height() + factor - 1) / factor);
    const double smallSigma = sigma / factor;
    // Three box passes of width w have the variance of a Gaussian of
    // sigma² = (w² − 1) / 4.
    const int boxRadius = std::max(1, int(std::lround((std::sqrt(4 * smallSigma * smallSigma + 1) - 1) / 2)));
    // Averaged over each area, so a detail finer than the factor is kept
    // as a fainter one rather than skipped.
    m_small = picture.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage &shrunk = m_small;
    QImage &pass = reuse(m_pass, small, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < 3; ++i) {
        boxPass(shrunk, pass, boxRadius, true);
        boxPass(pass, shrunk, boxRadius, false);
    }
    reuse(into, picture.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&into);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(QPoint(0, 0), picture.size()), shrunk);
}

std::optional<QImage> BackgroundTreatment::apply(const QImage &cameraIn, const QImage &maskIn, const Style &style)
{
    if (style.background == WebcamPiPBackground::none || cameraIn.isNull() || maskIn.isNull()) return std::nullopt;
    QImage converted;
    const QImage *camera = &cameraIn;
    // RGB32 pixels carry an opaque alpha and read as premultiplied ones.
    if (cameraIn.format() != QImage::Format_RGB32 && cameraIn.format() != QImage::Format_ARGB32_Premultiplied) {
        converted = cameraIn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        camera = &converted;
    }
    const QImage *mask = &maskIn;
    if (maskIn.size() != camera->size() || maskIn.format() != QImage::Format_Grayscale8) {
        m_scaledMask = maskIn.convertToFormat(QImage::Format_Grayscale8)
                           .scaled(camera->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        mask = &m_scaledMask;
    }
    const bool blurred = style.background == WebcamPiPBackground::blur;
    quint32 flat = 0;  // the solid colour, or transparent black
    if (blurred) blur(*camera, style.blurRadius, m_background);
    else if (style.background == WebcamPiPBackground::solid) flat = colorFromHex(style.backgroundColorHex).rgba();
    QImage &out = reuse(m_out, camera->size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < out.height(); ++y) {
        const auto *p = reinterpret_cast<const quint32 *>(camera->constScanLine(y));
        const auto *b = blurred ? reinterpret_cast<const quint32 *>(m_background.constScanLine(y)) : nullptr;
        const uchar *m = mask->constScanLine(y);
        auto *o = reinterpret_cast<quint32 *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const quint32 a = m[x], na = 255 - a, person = p[x], back = b ? b[x] : flat;
            if (a == 255) {
                o[x] = person;
                continue;
            }
            // Both premultiplied: mixing the channels keeps it so. The pair
            // of channels in each half of the word mix at once.
            const quint32 rb = ((person & 0x00FF00FF) * a + (back & 0x00FF00FF) * na + 0x00800080);
            const quint32 ag = ((person >> 8 & 0x00FF00FF) * a + (back >> 8 & 0x00FF00FF) * na + 0x00800080);
            o[x] = ((rb + (rb >> 8 & 0x00FF00FF)) >> 8 & 0x00FF00FF) | ((ag + (ag >> 8 & 0x00FF00FF)) & 0xFF00FF00);
        }
    }
    return out;
}

}  // namespace WebcamPiPCompositor
