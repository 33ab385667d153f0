#include "shared/WebcamPiPBackground.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace WebcamPiPCompositor {
namespace {

// An image of `size` and `format` in `slot`, the same buffer as last time
// when nobody else holds that one.
QImage &reuse(QImage &slot, QSize size, QImage::Format format)
{
    if (slot.size() != size || slot.format() != format || !slot.isDetached()) slot = QImage(size, format);
    return slot;
}

bool is32BitPremultiplied(const QImage &image)
{
    // RGB32 pixels carry an opaque alpha and read as premultiplied ones.
    return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied;
}

// Running sums of pixels, two channels a word: blue and red in `br`, green
// and alpha in `ga`, each in 32 bits of its own, so one addition moves two
// channels and a sum of a few hundred pixels never spills.
struct Sums {
    quint64 br = 0, ga = 0;
    void add(quint32 p)
    {
        br += (p & 0xFF) | quint64(p >> 16 & 0xFF) << 32;
        ga += (p >> 8 & 0xFF) | quint64(p >> 24) << 32;
    }
    void subtract(quint32 p)
    {
        br -= (p & 0xFF) | quint64(p >> 16 & 0xFF) << 32;
        ga -= (p >> 8 & 0xFF) | quint64(p >> 24) << 32;
    }
    // The sums times `scale` (65536 / count, rounded down, so that no
    // channel passes 255), rounded, as a pixel. Each 32-bit half's product
    // stays inside its half.
    quint32 average(quint64 scale) const
    {
        constexpr quint64 half = 0x0000800000008000ULL;
        const quint64 a = br * scale + half, b = ga * scale + half;
        return quint32(a >> 16 & 0xFF) | quint32(b >> 8 & 0xFF00) | quint32(a >> 32 & 0xFF0000) |
               quint32(b >> 24 & 0xFF000000);
    }
};

// The average of each `factor` × `factor` block of 32-bit pixels (partial
// ones at the right and bottom edges), channel by channel.
void shrink(const QImage &from, int factor, QImage &to, std::vector<Sums> &sums)
{
    const int w = from.width(), h = from.height(), sw = to.width(), sh = to.height();
    for (int oy = 0; oy < sh; ++oy) {
        sums.assign(size_t(sw), Sums());
        const int y0 = oy * factor, y1 = std::min(y0 + factor, h);
        for (int y = y0; y < y1; ++y) {
            const auto *p = reinterpret_cast<const quint32 *>(from.constScanLine(y));
            for (int ox = 0, x = 0; ox < sw; ++ox) {
                Sums &block = sums[size_t(ox)];
                for (const int x1 = std::min(x + factor, w); x < x1; ++x) block.add(p[x]);
            }
        }
        auto *o = reinterpret_cast<quint32 *>(to.scanLine(oy));
        for (int ox = 0; ox < sw; ++ox) {
            const int n = (y1 - y0) * (std::min((ox + 1) * factor, w) - ox * factor);
            o[ox] = sums[size_t(ox)].average(65536 / quint64(n));
        }
    }
}

// One pass of a box blur of `radius` along each row, edges clamped.
void boxRows(const QImage &from, QImage &to, int radius)
{
    const int w = from.width(), h = from.height();
    const quint64 scale = 65536 / quint64(2 * radius + 1);
    for (int y = 0; y < h; ++y) {
        const auto *p = reinterpret_cast<const quint32 *>(from.constScanLine(y));
        auto *o = reinterpret_cast<quint32 *>(to.scanLine(y));
        Sums sum;
        for (int i = -radius; i <= radius; ++i) sum.add(p[std::clamp(i, 0, w - 1)]);
        for (int x = 0; x < w; ++x) {
            o[x] = sum.average(scale);
            sum.add(p[std::min(x + radius + 1, w - 1)]);
            sum.subtract(p[std::max(x - radius, 0)]);
        }
    }
}

// The same down each column, a row at a time: each row's pixels are read
// in order, and running sums kept for every column.
void boxColumns(const QImage &from, QImage &to, int radius, std::vector<Sums> &sums)
{
    const int w = from.width(), h = from.height();
    const quint64 scale = 65536 / quint64(2 * radius + 1);
    const auto row = [&](int y) { return reinterpret_cast<const quint32 *>(from.constScanLine(std::clamp(y, 0, h - 1))); };
    sums.assign(size_t(w), Sums());
    for (int i = -radius; i <= radius; ++i) {
        const quint32 *p = row(i);
        for (int x = 0; x < w; ++x) sums[size_t(x)].add(p[x]);
    }
    for (int y = 0; y < h; ++y) {
        auto *o = reinterpret_cast<quint32 *>(to.scanLine(y));
        const quint32 *in = row(y + radius + 1), *out = row(y - radius);
        for (int x = 0; x < w; ++x) {
            Sums &s = sums[size_t(x)];
            o[x] = s.average(scale);
            s.add(in[x]);
            s.subtract(out[x]);
        }
    }
}

// How sure the engine must be: below the lower bound a pixel is
// background, above the upper one person, with a ramp between. The engine's
// certainty rarely reaches its ends, and a face drawn at 95 % over its own
// blur looks soft.
struct Certainty {
    uchar level[256];
    constexpr Certainty() : level()
    {
        constexpr int from = 64, to = 192;
        for (int v = 0; v < 256; ++v) level[v] = uchar(v <= from ? 0 : v >= to ? 255 : (v - from) * 255 / (to - from));
    }
};
constexpr Certainty kCertainty;

// The mask over `part` (in the mask's own pixels) at `size`, sampled
// bilinearly (a mask is smooth, so sampling it loses nothing), its
// certainty ramped.
void stretchMask(const QImage &mask, const QRectF &part, QSize size, QImage &into, std::vector<int> &columns)
{
    const int mw = mask.width(), mh = mask.height(), w = size.width(), h = size.height();
    // Each output column's left source pixel and the weight of its right
    // neighbour, in 1/256.
    columns.resize(size_t(w) * 2);
    for (int x = 0; x < w; ++x) {
        const double sx = std::clamp(part.x() + (x + 0.5) * part.width() / w - 0.5, 0.0, double(mw - 1));
        const int left = std::min(int(sx), mw - 1);
        columns[size_t(x) * 2] = left;
        columns[size_t(x) * 2 + 1] = left + 1 < mw ? int(std::lround((sx - left) * 256)) : 0;
    }
    for (int y = 0; y < h; ++y) {
        const double sy = std::clamp(part.y() + (y + 0.5) * part.height() / h - 0.5, 0.0, double(mh - 1));
        const int top = std::min(int(sy), mh - 1), below = std::min(top + 1, mh - 1);
        const int fy = int(std::lround((sy - top) * 256));
        const uchar *a = mask.constScanLine(top), *b = mask.constScanLine(below);
        uchar *o = into.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const int l = columns[size_t(x) * 2], fx = columns[size_t(x) * 2 + 1], r = std::min(l + 1, mw - 1);
            const int upper = a[l] * (256 - fx) + a[r] * fx, lower = b[l] * (256 - fx) + b[r] * fx;
            o[x] = kCertainty.level[(upper * (256 - fy) + lower * fy + (1 << 15)) >> 16];
        }
    }
}

// Camera and background mixed by the mask, all of one size.
void blend(const QImage &camera, const QImage &mask, const QImage *background, quint32 flat, QImage &out)
{
    const int w = out.width(), h = out.height();
    for (int y = 0; y < h; ++y) {
        const auto *p = reinterpret_cast<const quint32 *>(camera.constScanLine(y));
        const auto *b = background ? reinterpret_cast<const quint32 *>(background->constScanLine(y)) : nullptr;
        const uchar *m = mask.constScanLine(y);
        auto *o = reinterpret_cast<quint32 *>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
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
}

thread_local std::vector<Sums> t_columnSums;
thread_local std::vector<int> t_columns;

}  // namespace

void BackgroundTreatment::blur(const QImage &pictureIn, double radius, QImage &into)
{
    QImage converted;
    const QImage *picture = &pictureIn;
    if (!is32BitPremultiplied(pictureIn)) {
        converted = pictureIn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        picture = &converted;
    }
    const double sigma = std::max(radius, 1.0);
    // Shrinking first keeps the work small whatever the radius; the blur
    // left to do at the small size stays two to four pixels, which the
    // growing back smooths over.
    const int factor = std::max(1, int(sigma / 2));
    const QSize small((picture->width() + factor - 1) / factor, (picture->height() + factor - 1) / factor);
    const double smallSigma = sigma / factor;
    // Three box passes of width w have the variance of a Gaussian of
    // sigma² = (w² − 1) / 4.
    const int boxRadius =
        std::clamp(int(std::lround((std::sqrt(4 * smallSigma * smallSigma + 1) - 1) / 2)), 1, 100);
    reuse(into, picture->size(), QImage::Format_ARGB32_Premultiplied);
    // Without shrinking the passes work in the result itself.
    QImage &shrunk = factor == 1 ? into : reuse(m_small, small, QImage::Format_ARGB32_Premultiplied);
    if (factor == 1) {
        for (int y = 0; y < picture->height(); ++y)
            std::memcpy(shrunk.scanLine(y), picture->constScanLine(y), size_t(picture->width()) * 4);
    } else {
        // Averaged over each block, so a detail finer than the factor is
        // kept as a fainter one rather than skipped.
        shrink(*picture, factor, shrunk, t_columnSums);
    }
    QImage &pass = reuse(m_pass, small, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < 3; ++i) {
        boxRows(shrunk, pass, boxRadius);
        boxColumns(pass, shrunk, boxRadius, t_columnSums);
    }
    if (factor == 1) return;
    QPainter p(&into);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Each small pixel back over the block it was made of.
    p.drawImage(QRect(0, 0, small.width() * factor, small.height() * factor), shrunk);
}

std::optional<QImage> BackgroundTreatment::apply(const QImage &camera, const QImage &mask, const Style &style)
{
    return apply(camera, mask, QRectF(camera.rect()), camera.size(), style);
}

std::optional<QImage> BackgroundTreatment::apply(const QImage &cameraIn, const QImage &maskIn, const QRectF &source,
                                                 QSize size, const Style &style)
{
    if (style.background == WebcamPiPBackground::none || cameraIn.isNull() || maskIn.isNull() || size.isEmpty())
        return std::nullopt;
    QImage converted;
    const QImage *camera = &cameraIn;
    if (!is32BitPremultiplied(cameraIn)) {
        converted = cameraIn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        camera = &converted;
    }
    const QRectF part = source.intersected(QRectF(camera->rect()));
    if (part.isEmpty()) return std::nullopt;
    if (part != QRectF(camera->rect()) || size != camera->size()) {
        // The part as the untreated bubble would draw it, so that the
        // person looks the same with a treatment as without.
        QImage &scaled = reuse(m_scaledCamera, size, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&scaled);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), *camera, part);
        p.end();
        camera = &scaled;
    }
    // The mask over the same part at the same size; it may be of another
    // size than the picture.
    const QImage grey = maskIn.format() == QImage::Format_Grayscale8 ? maskIn : maskIn.convertToFormat(QImage::Format_Grayscale8);
    const double sx = double(grey.width()) / cameraIn.width(), sy = double(grey.height()) / cameraIn.height();
    const QRectF inMask(part.x() * sx, part.y() * sy, part.width() * sx, part.height() * sy);
    QImage &mask = reuse(m_scaledMask, size, QImage::Format_Grayscale8);
    stretchMask(grey, inMask, size, mask, t_columns);
    const bool blurred = style.background == WebcamPiPBackground::blur;
    quint32 flat = 0;  // the solid colour, or transparent black
    // The radius is in camera pixels: at the bubble's size it shrinks along.
    if (blurred) blur(*camera, style.blurRadius * size.width() / part.width(), m_background);
    else if (style.background == WebcamPiPBackground::solid) flat = colorFromHex(style.backgroundColorHex).rgba();
    QImage &out = reuse(m_out, size, QImage::Format_ARGB32_Premultiplied);
    blend(*camera, mask, blurred ? &m_background : nullptr, flat, out);
    return out;
}

}  // namespace WebcamPiPCompositor
