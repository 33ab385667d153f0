/*
 * Opens picture files of several formats and checks the session that results: size in pixels,
 * upright orientation, default document and tool. The fixtures are written into a temporary folder
 * first, some of them assembled byte by byte, and then opened by path. Next to the full opening,
 * the tests ask for the pixel size alone, which has to agree with the opened picture but must not
 * need a complete file. Files that are not pictures give neither a session nor a size.
 */
#include "EditorTestSupport.h"
#include "HeicFixture.h"
#include "imageeditor/ImageEditorSession.h"
#include "imageeditor/ImageLoading.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <gtest/gtest.h>

namespace {

// A JPEG whose pixels are stored turned: a red top row in the stored image
// becomes the right column once the EXIF orientation (6: turn 90° clockwise)
// is applied.
QByteArray jpegWithOrientation(const QImage &stored, quint16 orientation)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    // An EXPECT is used because ASSERT returns without a value and so does not compile in a
    // function that returns one.
    EXPECT_TRUE(writer.write(stored));
    // APP1 "Exif" with a little-endian TIFF header and one IFD entry.
    QByteArray tiff;
    // The lengths are passed explicitly since the data contains zero bytes, at which a plain
    // string conversion would stop.
    tiff += QByteArray("II*\0", 4);
    tiff += QByteArray("\x08\0\0\0", 4);
    tiff += QByteArray("\x01\0", 2);                      // one entry
    tiff += QByteArray("\x12\x01\x03\0\x01\0\0\0", 8);    // Orientation, SHORT, count 1
    // The low byte comes first, as the little-endian header announces: 6 is stored as 6, 0. The
    // two zero bytes after it fill up the entry's four-byte value field.
    tiff += char(orientation & 0xff);
    tiff += char(orientation >> 8);
    tiff += QByteArray("\0\0", 2);
    tiff += QByteArray("\0\0\0\0", 4);                    // no next IFD
    QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    // The length counts its own two bytes but not the marker. Here that is 6 + 26 + 2 = 34, and
    // unlike the TIFF part it is written with the high byte first.
    const int length = int(app1.size()) + 2;
    QByteArray segment = QByteArray("\xFF\xE1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xff);
    segment += app1;
    // The segment goes right behind the two-byte start marker, ahead of everything the writer
    // produced.
    return jpeg.left(2) + segment + jpeg.mid(2);
}


// A failed ASSERT leaves only this function; the calling test goes on and fails at its own checks.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST(ImageEditorSession, OpensPicturesAtTheirPixelSizeWithTheDefaultDocument)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("Retina.png"));
    QImage big = patternImage(2880, 1800);
    // The ratio must not shrink the document: sizes are expected in pixels, 2880 x 1800, not in
    // points.
    big.setDevicePixelRatio(2);  // 1440 × 900 points
    ASSERT_TRUE(big.save(png));

    const auto session = ImageEditorSession::open(png);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->document.imagePixelSize, QSizeF(2880, 1800));
    EXPECT_EQ(session->fileName, QStringLiteral("Retina.png"));
    EXPECT_EQ(session->sourceURL, png);
    EXPECT_EQ(session->tool, AnnotationTool::arrow);
    EXPECT_TRUE(session->background.isNone());
    EXPECT_TRUE(session->document.elements.isEmpty());
    EXPECT_EQ(session->document.nextCounter, 1);
    EXPECT_EQ(session->document.textStyle.fontFamily, QStringLiteral("System"));
    EXPECT_EQ(session->document.textStyle.fontSize, 24);
    EXPECT_TRUE(session->document.textStyle.bold);
    ASSERT_TRUE(session->baseImage && session->originalImage);
    EXPECT_EQ(session->baseImage->size(), QSize(2880, 1800));

    const auto again = ImageEditorSession::open(png);
    ASSERT_TRUE(again);
    // The id belongs to the session and not to the file, so opening the same path twice gives two
    // different ids.
    EXPECT_NE(again->id, session->id);
}

TEST(ImageEditorSession, AJpegWithExifOrientationOpensUpright)
{
    QTemporaryDir dir;
    QImage stored(80, 40, QImage::Format_RGB32);
    stored.fill(Qt::white);
    // The temporary painter is gone at the end of the statement, so drawing has ended before the
    // image is encoded.
    QPainter(&stored).fillRect(0, 0, 80, 10, Qt::red);  // the stored top rows
    const QString path = dir.filePath(QStringLiteral("Phone.jpg"));
    writeBytes(path, jpegWithOrientation(stored, 6));

    const auto session = ImageEditorSession::open(path);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->document.imagePixelSize, QSizeF(40, 80));
    const QImage &upright = *session->baseImage;
    // Turned clockwise: the red rows now form the right-hand columns.
    EXPECT_GT(qRed(upright.pixel(37, 40)), 200);
    // The ten red rows become columns 30 to 39 of the 40 pixel wide picture. Column 37 is well
    // inside them and column 5 far outside, and the limits are loose because JPEG is lossy.
    EXPECT_LT(qGreen(upright.pixel(37, 40)), 60);
    EXPECT_GT(qGreen(upright.pixel(5, 40)), 200);
    EXPECT_EQ(ImageLoading::pixelSize(path), QSize(40, 80));
}

TEST(ImageEditorSession, AHeicPictureOpensThroughLibheif)
{
    const QImage source = patternImage(64, 48);
    readHeicWithTheModule();
    const QByteArray heic = heicOf(source);
    // Encoding support depends on how the library was built, so its absence skips the test instead
    // of failing it.
    if (heic.isEmpty()) GTEST_SKIP() << "this libheif has no HEVC encoder to make the fixture";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Holiday.heic"));
    writeBytes(path, heic);

    EXPECT_EQ(ImageLoading::pixelSize(path), QSize(64, 48));
    const auto session = ImageEditorSession::open(path);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->document.imagePixelSize, QSizeF(64, 48));
    // Lossy, but the blocks keep their colours.
    const QRgb topLeft = session->baseImage->pixel(8, 8);
    EXPECT_GT(qRed(topLeft), 150);
    EXPECT_LT(qBlue(topLeft), 100);
    const QRgb bottomRight = session->baseImage->pixel(56, 40);
    EXPECT_GT(qBlue(bottomRight), 150);
}

TEST(ImageEditorSession, WhatIsNotARegularPictureFileGivesNoSession)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("notes.png"));
    writeBytes(text, "just some words, not a picture");
    const struct {
        const char *what;
        QString path;
    } cases[] = {
        {"a text file under an image name", text},
        {"a missing file", dir.filePath(QStringLiteral("gone.png"))},
        {"a folder", dir.path()},
        {"an empty file", [&] {
             // The lambda is called on the spot, so the empty file exists by the time the loop
             // runs.
             const QString p = dir.filePath(QStringLiteral("empty.png"));
             writeBytes(p, {});
             return p;
         }()},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(ImageEditorSession::open(c.path)) << c.what;
        EXPECT_FALSE(ImageLoading::pixelSize(c.path)) << c.what;
    }
}

TEST(ImageEditorSession, ThePixelSizeComesFromTheHeaderAlone)
{
    // A large picture cut off after its first bytes: the header still tells
    // the size, though no decoder could read the picture any more.
    QTemporaryDir dir;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&buffer, "png").write(patternImage(3000, 2000)));
    const QString path = dir.filePath(QStringLiteral("Cut.png"));
    // PNG keeps width and height in bytes 16 to 23, directly after the signature and the first
    // chunk's length and type, so 200 bytes are plenty for the size but not for the pixels.
    writeBytes(path, png.left(200));

    EXPECT_FALSE(ImageLoading::load(path));
    EXPECT_EQ(ImageLoading::pixelSize(path), QSize(3000, 2000));
}
