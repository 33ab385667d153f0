/*
 * Blurs or pixelates an image by averaging its four channels, after converting it to a
 * premultiplied format. The blur copies the pixels into a packed buffer, runs three box passes
 * along the rows, transposes, repeats this for the former columns and transposes back. The mosaic
 * works directly on the converted image, cell by cell.
 */
#include "annotation/ImageFilters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Widths of three box blurs whose variances add up to sigma².
std::array<int, 3> boxWidths(double sigma)
{
    constexpr int n = 3;
    // A box of width w has variance (w² - 1) / 12, so this is the width at which three equal boxes
    // reach sigma². For sigma 2 it is 4.12, which leads to the odd widths 3 and 5.
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = static_cast<int>(std::floor(ideal));
    // Odd widths keep the box centred on its pixel, so the blur does not shift the image.
    if (lower % 2 == 0) --lower;
    lower = std::max(lower, 1);
    const int upper = lower + 2;
    const double mIdeal = (12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4.0 * lower - 4);
    // Number of boxes that take the lower width: for sigma 2, 1.5 rounds to 2, giving 3, 3 and 5.
    const int m = static_cast<int>(std::lround(mIdeal));
    std::array<int, 3> widths{};
    for (int i = 0; i < n; ++i) widths[i] = i < m ? lower : upper;
    return widths;
}

// One box blur of width 2r+1 along a line of `count` pixels (4 bytes each),
// edge pixels repeated; reads `src`, writes `dst`.
void boxLine(const uint8_t *src, uint8_t *dst, int count, int r)
{
    const int width = 2 * r + 1;
    const uint32_t scale = (1u << 24) / width;  // fixed-point 1/width
    const int last = count - 1;
    uint32_t sum[4];
    for (int c = 0; c < 4; ++c) {
        // The window of the first pixel reaches r places past the edge, and these repeat pixel 0,
        // hence r + 1 copies of it.
        uint32_t s = uint32_t(r + 1) * src[c];
        for (int i = 1; i <= r; ++i) s += src[std::min(i, last) * 4 + c];
        sum[c] = s;
    }
    for (int x = 0; x < count; ++x) {
        for (int c = 0; c < 4; ++c) dst[x * 4 + c] = uint8_t((uint64_t(sum[c]) * scale + (1u << 23)) >> 24);
        // Sliding the window adds one pixel and drops one, so the work per step does not grow with
        // r.
        const int add = std::min(x + r + 1, last) * 4;
        const int remove = std::max(x - r, 0) * 4;
        // The unsigned difference may wrap below zero; the addition wraps back, leaving the
        // correct sum.
        for (int c = 0; c < 4; ++c) sum[c] += uint32_t(src[add + c]) - src[remove + c];
    }
}

// Three box passes along every row of a tightly packed w × h buffer.
void blurRows(std::vector<uint8_t> &buffer, std::vector<uint8_t> &scratch, int w, int h,
              const std::array<int, 3> &widths)
{
    for (int y = 0; y < h; ++y) {
        uint8_t *row = buffer.data() + size_t(y) * w * 4;
        uint8_t *tmp = scratch.data();
        // Source and target must differ, since the window still needs pixels already passed. The
        // third pass ends in the scratch line, hence the copy back.
        boxLine(row, tmp, w, (widths[0] - 1) / 2);
        boxLine(tmp, row, w, (widths[1] - 1) / 2);
        boxLine(row, tmp, w, (widths[2] - 1) / 2);
        std::copy(tmp, tmp + size_t(w) * 4, row);
    }
}

std::vector<uint8_t> transposed(const std::vector<uint8_t> &in, int w, int h)
{
    std::vector<uint8_t> out(in.size());
    const auto *src = reinterpret_cast<const uint32_t *>(in.data());
    auto *dst = reinterpret_cast<uint32_t *>(out.data());
    // Small tiles keep the reads and writes close together in memory, which suits the cache.
    constexpr int tile = 32;
    for (int y0 = 0; y0 < h; y0 += tile)
        for (int x0 = 0; x0 < w; x0 += tile)
            for (int y = y0; y < std::min(y0 + tile, h); ++y)
                for (int x = x0; x < std::min(x0 + tile, w); ++x) dst[size_t(x) * h + y] = src[size_t(y) * w + x];
    return out;
}

}  // namespace

namespace ImageFilters {

QImage gaussianBlurred(const QImage &image, double sigma)
{
    // With premultiplied colour, transparent pixels do not tint the average.
    QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (src.isNull() || !(sigma > 0)) return src;
    const int w = src.width(), h = src.height();
    const std::array<int, 3> widths = boxWidths(sigma);

    std::vector<uint8_t> buffer(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        std::copy_n(src.constScanLine(y), size_t(w) * 4, buffer.data() + size_t(y) * w * 4);
    // Sized for the longer side, as it serves the rows of both orientations.
    std::vector<uint8_t> scratch(size_t(std::max(w, h)) * 4);

    blurRows(buffer, scratch, w, h, widths);
    buffer = transposed(buffer, w, h);
    blurRows(buffer, scratch, h, w, widths);
    // Width and height are swapped here because the buffer is still transposed.
    buffer = transposed(buffer, h, w);

    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return out;
    for (int y = 0; y < h; ++y) std::copy_n(buffer.data() + size_t(y) * w * 4, size_t(w) * 4, out.scanLine(y));
    return out;
}

QImage pixellated(const QImage &image, int blockSize)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (out.isNull() || blockSize <= 1) return out;
    const int w = out.width(), h = out.height();
    for (int by = 0; by < h; by += blockSize) {
        // Cells at the right and bottom may be smaller: a height of 10 in blocks of 4 gives 4, 4
        // and 2. The average divides by the pixels actually covered.
        const int yEnd = std::min(by + blockSize, h);
        for (int bx = 0; bx < w; bx += blockSize) {
            const int xEnd = std::min(bx + blockSize, w);
            uint64_t sum[4] = {0, 0, 0, 0};
            for (int y = by; y < yEnd; ++y) {
                const auto *row = out.constScanLine(y);
                for (int x = bx; x < xEnd; ++x)
                    for (int c = 0; c < 4; ++c) sum[c] += row[x * 4 + c];
            }
            const uint64_t count = uint64_t(yEnd - by) * (xEnd - bx);
            uint8_t cell[4];
            // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives 3.
            for (int c = 0; c < 4; ++c) cell[c] = uint8_t((sum[c] + count / 2) / count);
            for (int y = by; y < yEnd; ++y) {
                auto *row = out.scanLine(y);
                for (int x = bx; x < xEnd; ++x) std::copy_n(cell, 4, row + x * 4);
            }
        }
    }
    return out;
}

}  // namespace ImageFilters
