#include "imageeditor/PNGEncoder.h"

#include <QColorSpace>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace PNGEncoder {

namespace {

// A one-pass choice of row filter, and a deflate level by what the rows
// hold: unfiltered text and flat rows at level 3 (lazy matching costs twice
// the time there for a few per cent), filtered rows at level 4 (the first
// with lazy matching, a sixth smaller). On screen content this gives files no
// larger than a full per-row filter search, in a small part of its time.
constexpr int kLevelAsIs = 3;
constexpr int kLevelFiltered = 4;
constexpr uint8_t kFilterNone = 0;
constexpr uint8_t kFilterUp = 2;
constexpr int kMaxStripes = 4;
constexpr int kMinRowsPerStripe = 64;
constexpr size_t kBatchBytes = 256 * 1024;

void putBE32(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// Rows of text and flat areas, where few pixels differ from their left
// neighbour, deflate best as they are (their glyphs repeat along the page);
// rows of photos and gradients best as differences from the row above.
bool keepRowAsIs(const uint32_t *row, int width)
{
    int changes = 0;
    for (int x = 1; x < width; ++x) changes += row[x] != row[x - 1];
    return changes * 4 < width;
}

// One filtered row from 0xAARRGGBB pixels. Returns false in RGB mode when a
// pixel is not opaque, so the caller can start again with alpha.
bool filterRow(const uint32_t *row, const uint32_t *above, int width, bool alpha, uint8_t *out)
{
    if (above && keepRowAsIs(row, width)) above = nullptr;
    *out++ = above ? kFilterUp : kFilterNone;
    if (!alpha) {
        uint32_t all = 0xFF000000u;
        for (int x = 0; x < width; ++x) {
            const uint32_t c = row[x];
            const uint32_t a = above ? above[x] : 0;
            all &= c;
            out[0] = static_cast<uint8_t>((c >> 16) - (a >> 16));
            out[1] = static_cast<uint8_t>((c >> 8) - (a >> 8));
            out[2] = static_cast<uint8_t>(c - a);
            out += 3;
        }
        return (all & 0xFF000000u) == 0xFF000000u;
    }
    for (int x = 0; x < width; ++x) {
        const uint32_t c = row[x];
        const uint32_t a = above ? above[x] : 0;
        out[0] = static_cast<uint8_t>((c >> 16) - (a >> 16));
        out[1] = static_cast<uint8_t>((c >> 8) - (a >> 8));
        out[2] = static_cast<uint8_t>(c - a);
        out[3] = static_cast<uint8_t>((c >> 24) - (a >> 24));
        out += 4;
    }
    return true;
}

// A run of rows deflated on its own: every stripe but the last ends with a
// sync flush (byte-aligned, not final), so the stripes join into one stream.
struct Stripe {
    int firstRow = 0;
    int endRow = 0;
    bool last = false;
    // Sized for deflate's worst case but never cleared: only the pages the
    // compressed bytes reach are ever touched.
    std::unique_ptr<uint8_t[]> deflated;
    size_t deflatedSize = 0;
    uLong adler = 1;
    size_t rawBytes = 0;
    bool ok = false;
    bool sawTranslucent = false;
};

void deflateStripe(const QImage &image, bool alpha, Stripe &s)
{
    const int width = image.width();
    const size_t rowBytes = 1 + static_cast<size_t>(width) * (alpha ? 4 : 3);
    const int rowsPerBatch = static_cast<int>(std::max<size_t>(1, kBatchBytes / rowBytes));
    std::vector<uint8_t> batch(rowBytes * rowsPerBatch);

    z_stream z{};
    int level = kLevelFiltered;
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    const size_t raw = rowBytes * static_cast<size_t>(s.endRow - s.firstRow);
    // Room for the worst case plus the block ends a change of level adds.
    const size_t batches = static_cast<size_t>(s.endRow - s.firstRow) / rowsPerBatch + 1;
    const size_t room = deflateBound(&z, static_cast<uLong>(raw)) + 64 + batches * 16;
    s.deflated.reset(new uint8_t[room]);
    z.next_out = s.deflated.get();
    z.avail_out = static_cast<uInt>(room);
    uLong adler = adler32(0, nullptr, 0);
    bool ok = true;
    for (int y = s.firstRow; y < s.endRow && ok;) {
        const int rows = std::min(rowsPerBatch, s.endRow - y);
        for (int i = 0; i < rows; ++i, ++y) {
            const auto *row = reinterpret_cast<const uint32_t *>(image.constScanLine(y));
            const auto *above = y > 0 ? reinterpret_cast<const uint32_t *>(image.constScanLine(y - 1)) : nullptr;
            // RGB32's top byte means nothing, whatever it holds.
            if (!filterRow(row, above, width, alpha, batch.data() + rowBytes * i) &&
                image.format() != QImage::Format_RGB32) {
                s.sawTranslucent = true;
                deflateEnd(&z);
                return;
            }
        }
        int asIs = 0;
        for (int i = 0; i < rows; ++i) asIs += batch[rowBytes * i] == kFilterNone;
        if (const int wanted = asIs * 2 > rows ? kLevelAsIs : kLevelFiltered; wanted != level) {
            if (deflateParams(&z, wanted, Z_DEFAULT_STRATEGY) != Z_OK) {
                ok = false;
                break;
            }
            level = wanted;
        }
        const size_t n = rowBytes * rows;
        adler = adler32_z(adler, batch.data(), n);
        z.next_in = batch.data();
        z.avail_in = static_cast<uInt>(n);
        const bool end = y >= s.endRow;
        const int flush = end ? (s.last ? Z_FINISH : Z_SYNC_FLUSH) : Z_NO_FLUSH;
        const int rc = deflate(&z, flush);
        ok = z.avail_in == 0 && (rc == Z_OK || rc == Z_STREAM_END || rc == Z_BUF_ERROR) &&
             (!end || !s.last || rc == Z_STREAM_END);
    }
    s.deflatedSize = z.total_out;
    deflateEnd(&z);
    s.adler = adler;
    s.rawBytes = raw;
    s.ok = ok;
}

void appendChunk(QByteArray &out, const char type[4], const uint8_t *data, size_t size)
{
    uint8_t head[8];
    putBE32(head, static_cast<uint32_t>(size));
    std::memcpy(head + 4, type, 4);
    out.append(reinterpret_cast<const char *>(head), 8);
    if (size) out.append(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    uLong crc = crc32_z(0, head + 4, 4);
    if (size) crc = crc32_z(crc, data, size);
    uint8_t tail[4];
    putBE32(tail, static_cast<uint32_t>(crc));
    out.append(reinterpret_cast<const char *>(tail), 4);
}

// Straight (not premultiplied) 0xAARRGGBB rows the stripes can read.
QImage straightPixels(const QImage &image, bool opaque)
{
    if (image.format() == QImage::Format_ARGB32_Premultiplied && !opaque)
        return image.convertToFormat(QImage::Format_ARGB32);
    return image;
}

std::optional<QByteArray> encodeWith(const QImage &image, bool alpha)
{
    const int height = image.height();
    const int count = std::clamp(height / kMinRowsPerStripe, 1,
                                 std::min<int>(kMaxStripes, std::max(1u, std::thread::hardware_concurrency())));
    std::vector<Stripe> stripes(count);
    for (int i = 0; i < count; ++i) {
        stripes[i].firstRow = static_cast<int>(static_cast<int64_t>(height) * i / count);
        stripes[i].endRow = static_cast<int>(static_cast<int64_t>(height) * (i + 1) / count);
        stripes[i].last = i == count - 1;
    }
    {
        std::vector<std::jthread> helpers;
        for (int i = 1; i < count; ++i) helpers.emplace_back([&, i] { deflateStripe(image, alpha, stripes[i]); });
        deflateStripe(image, alpha, stripes[0]);
    }
    for (const auto &s : stripes)
        if (s.sawTranslucent) return std::nullopt;
    for (const auto &s : stripes)
        if (!s.ok) return QByteArray();

    uLong adler = stripes[0].adler;
    size_t idat = 2 + 4;
    for (size_t i = 0; i < stripes.size(); ++i) {
        if (i > 0) adler = adler32_combine(adler, stripes[i].adler, static_cast<z_off_t>(stripes[i].rawBytes));
        idat += stripes[i].deflatedSize;
    }
    std::vector<uint8_t> ihdr(13);
    putBE32(ihdr.data(), static_cast<uint32_t>(image.width()));
    putBE32(ihdr.data() + 4, static_cast<uint32_t>(height));
    ihdr[8] = 8;               // bits per sample
    ihdr[9] = alpha ? 6 : 2;   // RGBA or RGB
    ihdr[10] = ihdr[11] = ihdr[12] = 0;

    QByteArray out;
    out.reserve(static_cast<qsizetype>(idat + 128));
    out.append("\x89PNG\r\n\x1a\n", 8);
    appendChunk(out, "IHDR", ihdr.data(), ihdr.size());
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        uint8_t phys[9];
        putBE32(phys, static_cast<uint32_t>(image.dotsPerMeterX()));
        putBE32(phys + 4, static_cast<uint32_t>(image.dotsPerMeterY()));
        phys[8] = 1;  // per metre
        appendChunk(out, "pHYs", phys, sizeof phys);
    }
    // One IDAT holds the zlib header, every stripe and the checksum; built in
    // place so the compressed bytes are copied once.
    uint8_t head[8];
    putBE32(head, static_cast<uint32_t>(idat));
    std::memcpy(head + 4, "IDAT", 4);
    out.append(reinterpret_cast<const char *>(head), 8);
    const uint8_t zhead[2] = {0x78, 0x5E};  // deflate, 32 KiB window, levels 2 to 5
    out.append(reinterpret_cast<const char *>(zhead), 2);
    uLong crc = crc32_z(0, head + 4, 4);
    crc = crc32_z(crc, zhead, 2);
    for (const auto &s : stripes) {
        out.append(reinterpret_cast<const char *>(s.deflated.get()), static_cast<qsizetype>(s.deflatedSize));
        crc = crc32_z(crc, s.deflated.get(), s.deflatedSize);
    }
    uint8_t trailer[4];
    putBE32(trailer, static_cast<uint32_t>(adler));
    out.append(reinterpret_cast<const char *>(trailer), 4);
    crc = crc32_z(crc, trailer, 4);
    uint8_t crcBytes[4];
    putBE32(crcBytes, static_cast<uint32_t>(crc));
    out.append(reinterpret_cast<const char *>(crcBytes), 4);
    appendChunk(out, "IEND", nullptr, 0);
    return out;
}

}  // namespace

bool handles(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: break;
    default: return false;
    }
    return !image.isNull() && image.textKeys().isEmpty() && !image.colorSpace().isValid();
}

std::optional<QByteArray> encode(const QImage &image)
{
    if (!handles(image)) return std::nullopt;
    // Opaque is the common case (every screen grab): try RGB first; the
    // stripes stop at the first translucent pixel.
    if (auto rgb = encodeWith(image, false)) {
        if (rgb->isEmpty()) return std::nullopt;
        return rgb;
    }
    auto rgba = encodeWith(straightPixels(image, false), true);
    if (!rgba || rgba->isEmpty()) return std::nullopt;
    return rgba;
}

}  // namespace PNGEncoder
