/*
 * Shrinks a PNG while decoding it, so only one full-width source row is in memory at a time.
 * read() checks the signature and owns the libpng structures, decode() sets the error jump, and
 * decodeRows() brings the pixels to 8-bit RGBA and feeds each row to add(). That sums pixels into
 * the current target row, and flush() writes their averages to the image. Rows must arrive from
 * top to bottom, since a finished target row is never revisited.
 */
#include "capture/CaptureThumbnailPng.h"

#include "shared/MediaPixelCap.h"

#include <QIODevice>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <vector>

#include <png.h>

namespace {

// The thumbnail's rows being summed: premultiplied channel totals and the
// number of source pixels in each destination pixel.
struct Accumulator {
    QSize source;
    QSize target;
    std::vector<png_byte> row;          // one decoded source row, RGBA
    std::vector<uint64_t> sums;         // target width × 4
    std::vector<uint32_t> counts;       // target width
    std::vector<int> columnOf;          // source column → target column
    QImage image;
    // The target row the sums belong to; it isn't in the image until flush() runs.
    int targetRow = 0;
};

void flush(Accumulator &a)
{
    auto *out = a.image.scanLine(a.targetRow);
    for (int x = 0; x < a.target.width(); ++x) {
        // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives (10 + 2) / 4 =
        // 3. The minimum of 1 rules out division by zero.
        const uint32_t n = std::max<uint32_t>(1, a.counts[size_t(x)]);
        for (int c = 0; c < 4; ++c) out[4 * x + c] = png_byte((a.sums[size_t(4 * x + c)] + n / 2) / n);
    }
    std::fill(a.sums.begin(), a.sums.end(), 0);
    std::fill(a.counts.begin(), a.counts.end(), 0);
}

void add(Accumulator &a, int sourceRow)
{
    // With 1000 source rows and 240 target rows, row 4 maps to 960 / 1000 = 0 and row 5 to 1200 /
    // 1000 = 1, so row 5 first flushes target row 0.
    const int into = int(int64_t(sourceRow) * a.target.height() / a.source.height());
    if (into != a.targetRow) {
        flush(a);
        a.targetRow = into;
    }
    const png_byte *p = a.row.data();
    for (int x = 0; x < a.source.width(); ++x, p += 4) {
        const int t = a.columnOf[size_t(x)];
        const uint32_t alpha = p[3];
        // Premultiplied, so a transparent pixel's colour doesn't bleed in.
        a.sums[size_t(4 * t)] += p[0] * alpha / 255;
        a.sums[size_t(4 * t + 1)] += p[1] * alpha / 255;
        a.sums[size_t(4 * t + 2)] += p[2] * alpha / 255;
        a.sums[size_t(4 * t + 3)] += alpha;
        ++a.counts[size_t(t)];
    }
}

void readFromDevice(png_structp png, png_bytep data, png_size_t length)
{
    auto *device = static_cast<QIODevice *>(png_get_io_ptr(png));
    // png_error doesn't return: it jumps back to decode(), so a truncated file ends as failed.
    if (device->read(reinterpret_cast<char *>(data), qint64(length)) != qint64(length)) png_error(png, "short read");
}

QSize fitWithin(QSize size, int side)
{
    // Small pictures keep their size. 1920 × 1080 within 240 scales by 0.125 to 240 × 135; for
    // 5000 × 5 the height rounds to 0 and is raised to 1.
    if (size.width() <= side && size.height() <= side) return size;
    const double k = double(side) / std::max(size.width(), size.height());
    return QSize(std::max(1, int(std::lround(size.width() * k))), std::max(1, int(std::lround(size.height() * k))));
}

// notForUs leaves the picture to another reader; failed means that no other reader should try.
enum class Outcome { done, notForUs, failed };

Outcome decodeRows(png_structp png, png_infop info, QIODevice &device, int maxSide, Accumulator &a)
{
    png_set_read_fn(png, &device, &readFromDevice);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    png_bytep exif = nullptr;
    png_uint_32 exifLength = 0;
    // Interlaced rows arrive in several passes and can't be summed in one, and an Exif block may
    // hold an orientation that isn't applied here.
    if (interlace != PNG_INTERLACE_NONE || png_get_eXIf_1(png, info, &exifLength, &exif) != 0) return Outcome::notForUs;
    if (width == 0 || height == 0 || exceedsMediaPixelCap(QSize(int(std::min<png_uint_32>(width, INT32_MAX)),
                                                                 int(std::min<png_uint_32>(height, INT32_MAX)))))
        return Outcome::failed;

    // These conversions bring each colour type to four 8-bit channels. The filler adds an opaque
    // alpha byte where there is none, and the row size is then checked because add() steps four
    // bytes per pixel.
    if (depth == 16) png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4) return Outcome::notForUs;

    a.source = QSize(int(width), int(height));
    a.target = fitWithin(a.source, maxSide);
    a.row.resize(size_t(width) * 4);
    a.sums.assign(size_t(a.target.width()) * 4, 0);
    a.counts.assign(size_t(a.target.width()), 0);
    a.columnOf.resize(width);
    // Worked out once for all rows: from 480 columns to 240, source columns 0 and 1 go to 0, and 2
    // and 3 go to 1.
    for (png_uint_32 x = 0; x < width; ++x) a.columnOf[x] = int(int64_t(x) * a.target.width() / int64_t(width));
    a.image = QImage(a.target, QImage::Format_RGBA8888_Premultiplied);
    if (a.image.isNull()) return Outcome::failed;
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, a.row.data(), nullptr);
        add(a, int(y));
    }
    // add() flushes only when the next target row begins, so the last one is still pending here.
    flush(a);
    return Outcome::done;
}

// libpng's errors jump back here: everything with a destructor lives in the
// caller, and nothing here changes after the jump point.
Outcome decode(png_structp png, png_infop info, QIODevice &device, int maxSide, Accumulator &a)
{
    // setjmp returns 0 when first called and non-zero when libpng jumps back after an error.
    if (setjmp(png_jmpbuf(png))) return Outcome::failed;
    return decodeRows(png, info, device, maxSide, a);
}

}  // namespace

bool CaptureThumbnailPng::isPng(const QByteArray &head)
{
    return head.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(head.constData()), 0, 8) == 0;
}

std::optional<QImage> CaptureThumbnailPng::read(QIODevice &device, int maxSide)
{
    // Peeking leaves the position at 0, so libpng still reads the signature itself.
    if (!device.seek(0) || !isPng(device.peek(8))) return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return std::nullopt;
    }
    Accumulator a;
    const Outcome outcome = decode(png, info, device, maxSide, a);
    png_destroy_read_struct(&png, &info, nullptr);
    switch (outcome) {
    // A member isn't moved implicitly on return, hence the explicit move.
    case Outcome::done: return std::move(a.image);
    case Outcome::notForUs: return std::nullopt;
    // A null image, unlike an empty optional, tells the caller that this was a PNG but gave no
    // picture.
    case Outcome::failed: return QImage();
    }
    return std::nullopt;
}
