#pragma once
#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

// Media made with the ffmpeg command line for the export tests, and readers
// that look at the results the way a user's player would.
namespace fixtures {

// Runs ffmpeg quietly with the given arguments; true when it succeeded.
bool ffmpeg(const QStringList &arguments);
// ffprobe's value of one entry (e.g. "format_tags=major_brand").
QString ffprobe(const QString &path, const QString &entries, const QString &streams = QString());

// A 480 x 270 movie at 30 frames per second whose frames show their own
// number as 12 black-or-white blocks, with a tone of 200 + 100 × floor(t / 10) Hz.
bool countingMovie(const QString &path, double seconds, const QString &size = QStringLiteral("480x272"));
// Reads the frame numbers back, one per decoded frame, with their times.
struct CountedFrame {
    double time;
    int number;
};
std::vector<CountedFrame> readCounter(const QString &path);

// A plain movie of one colour.
bool colourMovie(const QString &path, const QString &colour, const QString &size, double seconds, bool withTone = false);

}  // namespace fixtures

// Pictures and movies that declare a huge picture in a small file, made
// byte by byte without an encoder (none could take in such a picture at test
// speed). Header-only, so that every test program can make them.
#include <QByteArray>
#include <QFile>
#include <QSize>
#include <array>
#include <cstdint>
#include <zlib.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

namespace fixtures {
namespace bits {

struct BitWriter {
    QByteArray bytes;
    uint32_t pending = 0;
    int count = 0;
    void bit(uint32_t b)
    {
        pending = (pending << 1) | (b & 1);
        if (++count == 8) {
            bytes.append(char(pending));
            pending = 0;
            count = 0;
        }
    }
    void put(uint32_t value, int width)
    {
        for (int i = width - 1; i >= 0; --i) bit(value >> i);
    }
    void ue(uint32_t value)
    {
        const uint32_t x = value + 1;
        int width = 0;
        for (uint32_t t = x; t > 1; t >>= 1) ++width;
        put(0, width);
        put(x, width + 1);
    }
    void trailing()
    {
        bit(1);
        while (count) bit(0);
    }
};

// A NAL unit with its start code, zero runs escaped as H.264 asks.
inline QByteArray nal(int type, const QByteArray &payload)
{
    QByteArray out("\0\0\0\1", 4);
    out.append(char(0x60 | type));
    int zeros = 0;
    for (char c : payload) {
        const auto b = uint8_t(c);
        if (zeros >= 2 && b <= 3) {
            out.append(char(3));
            zeros = 0;
        }
        out.append(c);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return out;
}

inline uint32_t crc32(const QByteArray &data)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (char b : data) c = table[(c ^ uint8_t(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

inline QByteArray bigEndian(uint32_t v)
{
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(b, 4);
}

}  // namespace bits

// A real H.264 baseline stream of `frames` grey pictures of `size` (even
// sides) in an MP4 whose header declares `declared` (default: the same size).
// Every macroblock is one byte (intra DC prediction, no residual), so a
// 16000 × 16000 picture takes about 1 MB: it decodes, to 384 MB a frame.
inline bool greyH264Movie(const QString &path, QSize size, int frames = 1, QSize declared = {})
{
    if (!declared.isValid()) declared = size;
    const uint32_t mbWidth = uint32_t(size.width() + 15) / 16, mbHeight = uint32_t(size.height() + 15) / 16;
    bits::BitWriter sps;
    sps.put(66, 8);  // baseline
    sps.put(0, 8);
    sps.put(52, 8);  // level 5.2
    sps.ue(0);       // sequence parameter set 0
    sps.ue(0);       // frame numbers of 4 bits
    sps.ue(2);       // picture order from the frame number
    sps.ue(1);       // one reference frame
    sps.put(0, 1);
    sps.ue(mbWidth - 1);
    sps.ue(mbHeight - 1);
    sps.put(1, 1);  // frames only
    sps.put(1, 1);
    const uint32_t cropRight = (mbWidth * 16 - uint32_t(size.width())) / 2;
    const uint32_t cropBottom = (mbHeight * 16 - uint32_t(size.height())) / 2;
    sps.put(cropRight || cropBottom ? 1 : 0, 1);
    if (cropRight || cropBottom) {
        sps.ue(0);
        sps.ue(cropRight);
        sps.ue(0);
        sps.ue(cropBottom);
    }
    sps.put(0, 1);  // no VUI
    sps.trailing();
    bits::BitWriter pps;
    pps.ue(0);
    pps.ue(0);
    pps.put(0, 1);  // CAVLC
    pps.put(0, 1);
    pps.ue(0);
    pps.ue(0);
    pps.ue(0);
    pps.put(0, 1);
    pps.put(0, 2);
    pps.ue(0);  // se(0) is ue(0)
    pps.ue(0);
    pps.ue(0);
    pps.put(1, 1);  // deblocking control present
    pps.put(0, 1);
    pps.put(0, 1);
    pps.trailing();
    const QByteArray extradata = bits::nal(7, sps.bytes) + bits::nal(8, pps.bytes);

    AVFormatContext *out = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (avformat_alloc_output_context2(&out, nullptr, "mp4", name.constData()) < 0 || !out) return false;
    AVStream *stream = avformat_new_stream(out, nullptr);
    bool ok = stream != nullptr;
    if (ok) {
        AVCodecParameters *codec = stream->codecpar;
        codec->codec_type = AVMEDIA_TYPE_VIDEO;
        codec->codec_id = AV_CODEC_ID_H264;
        codec->width = declared.width();
        codec->height = declared.height();
        codec->format = AV_PIX_FMT_YUV420P;
        codec->extradata = static_cast<uint8_t *>(av_mallocz(size_t(extradata.size()) + AV_INPUT_BUFFER_PADDING_SIZE));
        memcpy(codec->extradata, extradata.constData(), size_t(extradata.size()));
        codec->extradata_size = int(extradata.size());
        stream->time_base = AVRational{1, 30};
        ok = avio_open(&out->pb, name.constData(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    }
    AVPacket *packet = av_packet_alloc();
    for (int i = 0; ok && i < frames; ++i) {
        bits::BitWriter slice;
        slice.ue(0);      // first macroblock
        slice.ue(7);      // I slice, all of them
        slice.ue(0);      // picture parameter set 0
        slice.put(0, 4);  // frame number
        slice.ue(uint32_t(i % 2));  // IDR picture id: neighbours differ
        slice.put(0, 2);  // no output of prior pictures, no long-term reference
        slice.ue(0);      // QP delta 0
        slice.ue(1);      // no deblocking
        // I_16x16 with DC prediction and no coded blocks, chroma DC
        // prediction, QP delta 0, an empty DC block: 00100 1 1 1.
        for (uint64_t m = 0; m < uint64_t(mbWidth) * mbHeight; ++m) slice.put(0x27, 8);
        slice.trailing();
        const QByteArray data = bits::nal(5, slice.bytes);
        ok = av_new_packet(packet, int(data.size())) >= 0;
        if (!ok) break;
        memcpy(packet->data, data.constData(), size_t(data.size()));
        packet->stream_index = 0;
        packet->pts = packet->dts = i;
        packet->duration = 1;
        packet->flags |= AV_PKT_FLAG_KEY;
        av_packet_rescale_ts(packet, AVRational{1, 30}, stream->time_base);
        ok = av_interleaved_write_frame(out, packet) >= 0;
    }
    av_packet_free(&packet);
    if (ok) ok = av_write_trailer(out) >= 0;
    if (out->pb) avio_closep(&out->pb);
    avformat_free_context(out);
    return ok;
}

// A PNG file of the IHDR fields after the size (depth, colour type,
// compression, filter, interlace) and the zlib stream of its rows.
inline bool writePng(const QString &path, QSize size, const QByteArray &headerTail, const QByteArray &zlib)
{
    auto chunk = [](const char *type, const QByteArray &body) {
        const QByteArray typed = QByteArray(type, 4) + body;
        return bits::bigEndian(uint32_t(body.size())) + typed + bits::bigEndian(bits::crc32(typed));
    };
    const QByteArray header =
        bits::bigEndian(uint32_t(size.width())) + bits::bigEndian(uint32_t(size.height())) + headerTail;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib) +
                           chunk("IEND", QByteArray());
    return file.write(png) == png.size();
}

// A real PNG of `size` in one-bit grey, all black: 20000 × 20000 takes about
// 50 KB on disk and 1.6 GB as 32-bit pixels.
inline bool blackPng(const QString &path, QSize size)
{
    const int rowBytes = 1 + (size.width() + 7) / 8;  // the filter byte, then the pixels
    const QByteArray raw(qsizetype(rowBytes) * size.height(), '\0');
    const QByteArray zlib = qCompress(raw).mid(4);  // qCompress puts the length first
    // 1 bit, grey, deflate, no filter, no interlace
    return writePng(path, size, QByteArray("\x01\x00\x00\x00\x00", 5), zlib);
}

// A real RGB PNG of `side` × `side` pixels, its left half `left` and its
// right half `right`, deflated a row at a time: at the pixel cap it is
// 256 MB as the 32-bit pixels a reader makes of it, which the test never
// holds.
inline bool halvesPng(const QString &path, int side, QRgb left, QRgb right)
{
    QByteArray row(1 + 3 * side, '\0');  // filter byte "none", then the pixels
    for (int x = 0; x < side; ++x) {
        const QRgb c = x < side / 2 ? left : right;
        row[1 + 3 * x] = char(qRed(c));
        row[2 + 3 * x] = char(qGreen(c));
        row[3 + 3 * x] = char(qBlue(c));
    }
    z_stream z{};
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) return false;
    QByteArray zlib;
    char out[1 << 16];
    for (int y = 0; y <= side; ++y) {
        const bool last = y == side;
        z.next_in = last ? nullptr : reinterpret_cast<Bytef *>(row.data());
        z.avail_in = last ? 0 : uInt(row.size());
        do {
            z.next_out = reinterpret_cast<Bytef *>(out);
            z.avail_out = sizeof out;
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            zlib.append(out, qsizetype(sizeof out - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    // 8 bits, RGB, deflate, no filter, no interlace
    return writePng(path, QSize(side, side), QByteArray("\x08\x02\x00\x00\x00", 5), zlib);
}

}  // namespace fixtures
