/*
 * Checks the PNG encoder by encoding generated pictures and comparing what independent readers
 * decode with the source pixels. The parameterised round trip uses Qt and ImageMagick as readers
 * and pngcheck for the file structure, and also checks whether alpha was stored. The remaining
 * tests cover premultiplied colours, pixel density, and how ImagePNGWriter shares the work with
 * the encoder. Comparisons are made on straight RGBA bytes, so pictures of different formats can
 * be matched.
 */
#include "imageeditor/ImagePNGWriter.h"
#include "imageeditor/PNGEncoder.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Text-like strokes, a noisy "photo", flat areas and gradients, so every
// stripe and every byte lane of the filter sees varied data.
QRgb screenLike(int x, int y)
{
    // Nine flat rows out of every 45: rows 0 to 8, then 45 to 53, and so on.
    if ((y / 9) % 5 == 0) return qRgb(250, 250, 250);
    if (x % 97 < 40) return ((x * 31 + y * 17) % 11 < 4) ? qRgb(20, 20, 30) : qRgb(255, 255, 255);
    // The unsigned products wrap on purpose to scramble the bits. The top 3 bits add 0 to 7 to red
    // and the top 5 add 0 to 31 to green, the same on every run.
    const uint32_t h = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u;
    return qRgb((x + (h >> 29)) & 255, (y * 3 + (h >> 27)) & 255, (x ^ y) & 255);
}

// Works only for formats with 32 bits per pixel, since rows are written as QRgb. Values are stored
// raw, so a premultiplied format needs a callback that returns premultiplied colours.
QImage filled(int w, int h, QImage::Format format, const std::function<QRgb(int, int)> &pixel)
{
    QImage image(w, h, format);
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) row[x] = pixel(x, y);
    }
    return image;
}

// Skips the 8-byte signature, the 8 bytes of chunk length and type, then width (4), height (4) and
// bit depth (1), which lands on byte 25.
int colourType(const QByteArray &png) { return static_cast<uint8_t>(png.at(8 + 8 + 9)); }

// The pixels as straight RGBA bytes, as every reader below reports them.
QByteArray rgbaBytes(const QImage &image)
{
    // The conversion also undoes premultiplication and makes RGB32 opaque, so both sides of a
    // comparison have the same form.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    QByteArray out;
    for (int y = 0; y < rgba.height(); ++y)
        out.append(reinterpret_cast<const char *>(rgba.constScanLine(y)), rgba.width() * 4);
    return out;
}

QByteArray decodedByQt(const QByteArray &png)
{
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QImage image = reader.read();
    // An empty result can't equal the expected bytes, so a failed decode fails the comparison.
    return image.isNull() ? QByteArray() : rgbaBytes(image);
}

QByteArray decodedByImageMagick(const QString &path)
{
    QProcess convert;
    // Asks for raw 8-bit RGBA on standard output, the same layout that rgbaBytes produces.
    convert.start("convert", {path, "-depth", "8", "rgba:-"});
    // The -1 waits without a time limit; a program that fails to start also ends up here and gives
    // an empty result.
    if (!convert.waitForFinished(-1) || convert.exitCode() != 0) return {};
    return convert.readAllStandardOutput();
}

struct Case {
    const char *name;
    int width;
    int height;
    QImage::Format format;
    std::function<QRgb(int, int)> pixel;
    // Follows from the pixels, not from the format alone: an ARGB32 picture whose pixels are all
    // opaque is expected as RGB.
    int expectedColourType;  // 2 RGB, 6 RGBA
};

class PNGRoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(PNGRoundTrip, EveryReaderOpensTheFileAndGetsThePixelsBack)
{
    const Case &c = GetParam();
    const QImage image = filled(c.width, c.height, c.format, c.pixel);
    ASSERT_TRUE(PNGEncoder::handles(image));
    const auto png = PNGEncoder::encode(image);
    ASSERT_TRUE(png);
    EXPECT_EQ(colourType(*png), c.expectedColourType);

    // What a reader must see: straight colours; RGB32's top byte means opaque.
    const QByteArray expected = rgbaBytes(image);
    EXPECT_EQ(decodedByQt(*png), expected);

    QTemporaryDir dir;
    const QString path = dir.filePath("picture.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(*png);
    // Closing flushes the file before the other programs read it.
    file.close();
    // A missing tool fails the test instead of skipping it, so the outside check can't drop out
    // unnoticed.
    ASSERT_FALSE(QStandardPaths::findExecutable("pngcheck").isEmpty()) << "pngcheck is installed by scripts/setup.sh";
    QProcess check;
    check.start("pngcheck", {"-q", path});
    ASSERT_TRUE(check.waitForFinished(-1));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().constData();
    ASSERT_FALSE(QStandardPaths::findExecutable("convert").isEmpty()) << "ImageMagick is installed by scripts/setup.sh";
    EXPECT_EQ(decodedByImageMagick(path), expected);
}

const auto opaqueScreen = [](int x, int y) { return screenLike(x, y); };
// The alpha runs through the whole range from 0 to 255 and wraps, so clear, partial and opaque
// pixels all occur.
const auto halfTransparent = [](int x, int y) {
    const QRgb c = screenLike(x, y);
    return qRgba(qRed(c), qGreen(c), qBlue(c), (x * 5 + y) & 255);
};
// Premultiplied pixels whose straight colour survives exactly: full or no alpha.
const auto cutOut = [](int x, int y) { return (x + y) % 3 == 0 ? qRgba(0, 0, 0, 0) : screenLike(x, y); };
// Fills RGB32's unused top byte with changing values. If they were taken for alpha, the file would
// come out as RGBA or with wrong pixels.
const auto strayTopByte = [](int x, int y) { return (screenLike(x, y) & 0x00FFFFFFu) | (((x * 7) & 255u) << 24); };
// Bands of text-like rows (kept as they are) and noisy rows (filtered), each
// longer than the encoder's batches, so the stream changes how it deflates
// several times within a stripe.
const auto bands = [](int x, int y) {
    // Rows 0 to 149 are text-like, 150 to 299 noisy, and so on: eight bands in the 1200-row case.
    if ((y / 150) % 2 == 0) return (x % 13 < 3 && y % 11 < 7) ? qRgb(20, 20, 20) : qRgb(248, 248, 248);
    return screenLike(x, y);
};
// Opaque except one pixel in the very last row, which only the last stripe sees.
const auto lastPixelTranslucent = [](int x, int y) {
    // Row 299 is the last of the 300 in its test case. The colour is valid premultiplied, as no
    // channel exceeds the alpha of 128. One such pixel must turn the whole file into RGBA.
    return (y == 299 && x == 310) ? qRgba(10, 20, 30, 128) : screenLike(x, y);
};

INSTANTIATE_TEST_SUITE_P(
    Pictures, PNGRoundTrip,
    ::testing::Values(Case{"OnePixel", 1, 1, QImage::Format_ARGB32_Premultiplied, opaqueScreen, 2},
                      Case{"ThinRow", 777, 1, QImage::Format_ARGB32_Premultiplied, opaqueScreen, 2},
                      Case{"ManyStripesOpaque", 641, 517, QImage::Format_ARGB32_Premultiplied, opaqueScreen, 2},
                      Case{"BandsOfTextAndPhoto", 1000, 1200, QImage::Format_ARGB32_Premultiplied, bands, 2},
                      Case{"OpaqueStraight", 320, 300, QImage::Format_ARGB32, opaqueScreen, 2},
                      Case{"TopByteIgnored", 320, 300, QImage::Format_RGB32, strayTopByte, 2},
                      Case{"Translucent", 333, 290, QImage::Format_ARGB32, halfTransparent, 6},
                      Case{"PremultipliedCutOut", 333, 290, QImage::Format_ARGB32_Premultiplied, cutOut, 6},
                      Case{"TranslucentInLastStripe", 320, 300, QImage::Format_ARGB32_Premultiplied,
                           lastPixelTranslucent, 6}),
    [](const ::testing::TestParamInfo<Case> &param) { return std::string(param.param.name); });

TEST(PNGEncoder, TranslucentPremultipliedPixelsAreWrittenStraight)
{
    // Every reader returns straight colours; they must be the image's own.
    const QImage image = filled(200, 150, QImage::Format_ARGB32_Premultiplied, [](int x, int y) {
        // Low alphas lose colour when premultiplied: at alpha 1 the blue of 90 rounds to 0. The
        // expected pixels are therefore taken from the stored image, not from the colours in this
        // formula.
        const int a = (x + y) & 255;
        return qPremultiply(qRgba(x & 255, y & 255, 90, a));
    });
    const auto png = PNGEncoder::encode(image);
    ASSERT_TRUE(png);
    EXPECT_EQ(decodedByQt(*png), rgbaBytes(image.convertToFormat(QImage::Format_ARGB32)));
}

TEST(PNGEncoder, KeepsThePixelDensity)
{
    QImage image = filled(40, 30, QImage::Format_ARGB32_Premultiplied, screenLike);
    // The two densities differ so that swapped axes would be noticed.
    image.setDotsPerMeterX(5669);
    image.setDotsPerMeterY(2835);
    const auto png = PNGEncoder::encode(image);
    ASSERT_TRUE(png);
    QBuffer buffer;
    buffer.setData(*png);
    buffer.open(QIODevice::ReadOnly);
    const QImage back = QImageReader(&buffer, "png").read();
    EXPECT_EQ(back.dotsPerMeterX(), 5669);
    EXPECT_EQ(back.dotsPerMeterY(), 2835);
}

TEST(PNGEncoder, LeavesOtherPicturesToTheGeneralWriter)
{
    QImage grey(30, 20, QImage::Format_Grayscale8);
    grey.fill(77);
    QImage tagged = filled(30, 20, QImage::Format_ARGB32, screenLike);
    // The pixel format is one the encoder accepts; the text alone has to make it decline.
    tagged.setText("Title", "kept");
    QImage nothing;
    for (const QImage &image : {grey, tagged, nothing}) {
        // Both calls must agree: a picture that handles() refuses also gets no result from
        // encode(), and that includes the null image.
        EXPECT_FALSE(PNGEncoder::handles(image));
        EXPECT_FALSE(PNGEncoder::encode(image));
    }
    // The writer still writes them, with what only it keeps.
    for (const QImage &image : {grey, tagged}) {
        const auto png = ImagePNGWriter::pngData(image);
        ASSERT_TRUE(png);
        QBuffer buffer;
        buffer.setData(*png);
        buffer.open(QIODevice::ReadOnly);
        const QImage back = QImageReader(&buffer, "png").read();
        EXPECT_EQ(rgbaBytes(back), rgbaBytes(image));
        // The grey picture has no title, so for it this checks that none appears.
        EXPECT_EQ(back.text("Title"), image.text("Title"));
    }
}

TEST(PNGEncoder, TheWriterUsesItForScreenGrabs)
{
    // A grab is opaque premultiplied ARGB32: the file must be 8-bit RGB.
    const QImage grab = filled(300, 200, QImage::Format_ARGB32_Premultiplied, screenLike);
    const auto png = ImagePNGWriter::pngData(grab);
    ASSERT_TRUE(png);
    // Type 2 shows that the alpha channel was dropped, although the grab's format has one.
    EXPECT_EQ(colourType(*png), 2);
    EXPECT_EQ(decodedByQt(*png), rgbaBytes(grab));
}

}  // namespace
