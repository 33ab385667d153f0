// Capture thumbnails from real files: an EXIF-rotated JPEG, MP4s made by
// FFmpeg, missing and unreadable files, and a file change while loading.
#include "OverlayTestSupport.h"
#include "capture/CaptureThumbnail.h"
#include "modules/media/common/LocalMediaFile.h"
#include "imageeditor/HeicFixture.h"
#include "media/MediaFixtures.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The process's peak resident size in MB since the last reset.
long peakResidentMB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    return -1;
}

bool resetPeakResident()
{
    QFile clear("/proc/self/clear_refs");
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// A JPEG whose EXIF orientation 6 says "turn 90° clockwise to show".
QByteArray jpegWithOrientation6(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 255));
    QPainter(&image).fillRect(QRect(0, 0, size.width() / 2, size.height() / 2), qRgb(255, 0, 0));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(80);
    EXPECT_TRUE(writer.write(image));
    // APP1: "Exif\0\0", a big-endian TIFF header and one IFD entry, Orientation (0x0112) = 6.
    const char exif[] = "\xFF\xE1\x00\x22"
                        "Exif\x00\x00"
                        "MM\x00\x2A\x00\x00\x00\x08"
                        "\x00\x01"
                        "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
                        "\x00\x00\x00\x00";
    int at = 2;  // after SOI, and after the JFIF APP0 segment when there is one
    if (static_cast<uchar>(jpeg[2]) == 0xFF && static_cast<uchar>(jpeg[3]) == 0xE0)
        at = 4 + ((static_cast<uchar>(jpeg[4]) << 8) | static_cast<uchar>(jpeg[5]));
    jpeg.insert(at, QByteArray(exif, sizeof(exif) - 1));
    return jpeg;
}

bool ffmpeg(const QStringList &args)
{
    return QProcess::execute("ffmpeg", QStringList{"-v", "error", "-y"} + args) == 0;
}

bool near(QRgb c, QRgb want, int tolerance = 40)
{
    return std::abs(qRed(c) - qRed(want)) <= tolerance && std::abs(qGreen(c) - qGreen(want)) <= tolerance &&
           std::abs(qBlue(c) - qBlue(want)) <= tolerance;
}

struct Thumbnails : ::testing::Test {
    QTemporaryDir dir;
    QString path(const char *name) { return dir.filePath(QString::fromLatin1(name)); }
    // Red for the first 0.08 s, blue after: the frame at 0.1 s is blue.
    bool makeVideo(const QString &out)
    {
        return ffmpeg(QStringList{"-f", "lavfi", "-i", "color=c=red:s=320x240:r=25:d=0.08", "-f", "lavfi", "-i",
                                  "color=c=blue:s=320x240:r=25:d=0.4", "-filter_complex",
                                  "[0:v][1:v]concat=n=2:v=1[v]", "-map", "[v]", "-c:v", "libx264", "-pix_fmt", "yuv420p"} +
                      QStringList{out});
    }
};

TEST_F(Thumbnails, ImagesAreUprightWithin240AndNeverEnlarged)
{
    QFile f(path("rotated.jpg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(jpegWithOrientation6({4000, 3000}));
    f.close();
    const auto rotated = CaptureThumbnail::makeImageThumbnail(f.fileName());
    ASSERT_TRUE(rotated);
    EXPECT_EQ(rotated->size(), QSize(180, 240)) << "turned upright, longer side 240";
    EXPECT_TRUE(near(rotated->pixel(170, 10), qRgb(255, 0, 0))) << "the stored top-left quarter is now top-right";
    EXPECT_TRUE(near(rotated->pixel(10, 10), qRgb(0, 0, 255)));
    EXPECT_TRUE(near(rotated->pixel(170, 230), qRgb(0, 0, 255)));

    struct Row { QSize stored; QSize want; };
    for (const Row &r : {Row{{4000, 3000}, {240, 180}}, Row{{100, 80}, {100, 80}}, Row{{300, 2400}, {30, 240}}}) {
        QImage image(r.stored, QImage::Format_RGB32);
        image.fill(Qt::green);
        const QString png = path("plain.png");
        ASSERT_TRUE(image.save(png));
        const auto thumb = CaptureThumbnail::makeImageThumbnail(png);
        ASSERT_TRUE(thumb);
        EXPECT_EQ(thumb->size(), r.want);
    }
    QFile junk(path("junk.png"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    EXPECT_FALSE(CaptureThumbnail::makeImageThumbnail(junk.fileName()));
}

TEST_F(Thumbnails, VideosGiveTheirFrameAtOneTenthOfASecondUpright)
{
    ASSERT_TRUE(makeVideo(path("clip.mp4")));
    const auto frame = CaptureThumbnail::makeVideoThumbnail(path("clip.mp4"));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(240, 180));
    EXPECT_TRUE(near(frame->pixel(120, 90), qRgb(0, 0, 255))) << "the frame at 0.1 s, not the first one";

    // A copy of the same stream whose track says "turn 90° clockwise to show".
    ASSERT_TRUE(ffmpeg({"-i", path("clip.mp4"), "-c", "copy", "-metadata:s:v:0", "rotate=90", path("turned.mp4")}));
    const auto turned = CaptureThumbnail::makeVideoThumbnail(path("turned.mp4"));
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->size(), QSize(180, 240)) << "the track's rotation is applied";

    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=0.3", "-c:a", "aac", path("sound.m4a")}));
    EXPECT_FALSE(CaptureThumbnail::makeVideoThumbnail(path("sound.m4a"))) << "no video track";
    EXPECT_FALSE(CaptureThumbnail::makeVideoThumbnail(path("missing.mp4")));
}

TEST_F(Thumbnails, AHeicCaptureShowsItsPicture)
{
    QImage source(480, 320, QImage::Format_RGB32);
    source.fill(qRgb(0, 0, 255));
    QPainter(&source).fillRect(QRect(0, 0, 240, 320), qRgb(255, 0, 0));
    readHeicWithTheModule();
    const QByteArray heic = heicOf(source);
    if (heic.isEmpty()) GTEST_SKIP() << "this libheif has no HEVC encoder to make the fixture";
    QFile f(path("Holiday.heic"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(heic);
    f.close();

    // What the History row shows, through the same loader.
    CaptureThumbnail view(f.fileName(), CaptureKind::screenshot, 8);
    int loads = 0;
    QObject::connect(&view, &CaptureThumbnail::loaded, [&] { ++loads; });
    view.resize(88, 56);
    view.show();
    ASSERT_TRUE(waitFor([&] { return loads == 1; }));
    ASSERT_TRUE(view.image()) << "the picture, not the placeholder";
    EXPECT_EQ(view.image()->size(), QSize(240, 160));
    EXPECT_TRUE(near(view.image()->pixel(60, 80), qRgb(255, 0, 0)));
    EXPECT_TRUE(near(view.image()->pixel(180, 80), qRgb(0, 0, 255)));
}

// Files that declare pictures above the pixel cap keep the placeholder, and
// nothing of their pixels is allocated on the way.
TEST_F(Thumbnails, PicturesAboveThePixelCapShowThePlaceholder)
{
    ASSERT_TRUE(fixtures::blackPng(path("huge.png"), QSize(20000, 20000)));
    ASSERT_TRUE(fixtures::blackPng(path("wide.png"), QSize(8193, 4)));
    ASSERT_TRUE(fixtures::blackPng(path("atTheCap.png"), QSize(8192, 4)));
    ASSERT_TRUE(fixtures::greyH264Movie(path("huge.mp4"), QSize(16000, 16000)));
    EXPECT_FALSE(CaptureThumbnail::makeImageThumbnail(path("huge.png")));
    EXPECT_FALSE(CaptureThumbnail::makeImageThumbnail(path("wide.png")));
    EXPECT_FALSE(CaptureThumbnail::makeVideoThumbnail(path("huge.mp4")));
    const auto atTheCap = CaptureThumbnail::makeImageThumbnail(path("atTheCap.png"));
    ASSERT_TRUE(atTheCap);
    EXPECT_EQ(atTheCap->size(), QSize(240, 1));
}

// A capture at the cap is 256 MB as pixels; its thumbnail is read at the
// size it is drawn, never as the whole picture.
TEST_F(Thumbnails, APictureAtTheCapIsReducedWhileItIsRead)
{
    ASSERT_TRUE(fixtures::halvesPng(path("Vellumark-cap.png"), kMaxMediaPixelSide, qRgb(255, 0, 0), qRgb(0, 0, 255)));
    ASSERT_TRUE(resetPeakResident()) << "this kernel can't reset the peak resident size";
    const long before = peakResidentMB();
    ASSERT_GT(before, 0);
    const auto thumb = CaptureThumbnail::makeImageThumbnail(path("Vellumark-cap.png"));
    const long grew = peakResidentMB() - before;
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->size(), QSize(240, 240));
    EXPECT_TRUE(near(thumb->pixel(60, 120), qRgb(255, 0, 0)));
    EXPECT_TRUE(near(thumb->pixel(180, 120), qRgb(0, 0, 255)));
    EXPECT_TRUE(near(thumb->pixel(0, 0), qRgb(255, 0, 0)) && near(thumb->pixel(239, 239), qRgb(0, 0, 255)));
    // Generous: the whole picture would be 256 MB.
    EXPECT_LT(grew, 64) << "reading the thumbnail raised the peak by " << grew << " MB";
}

TEST_F(Thumbnails, TheViewLoadsOnShowDropsStaleResultsAndForgetsWhenHidden)
{
    QImage big(4000, 3000, QImage::Format_RGB32);
    big.fill(Qt::red);
    ASSERT_TRUE(big.save(path("big.png")));
    ASSERT_TRUE(makeVideo(path("clip.mp4")));

    CaptureThumbnail missing(path("gone.png"), CaptureKind::screenshot, 8);
    int missingLoads = 0;
    QObject::connect(&missing, &CaptureThumbnail::loaded, [&] { ++missingLoads; });
    missing.resize(88, 56);
    missing.show();
    ASSERT_TRUE(waitFor([&] { return missingLoads == 1; }));
    EXPECT_FALSE(missing.image()) << "placeholder";

    CaptureThumbnail none(std::nullopt, CaptureKind::recording, 8);
    int noneLoads = 0;
    QObject::connect(&none, &CaptureThumbnail::loaded, [&] { ++noneLoads; });
    none.show();
    ASSERT_TRUE(waitFor([&] { return noneLoads == 1; }));
    EXPECT_FALSE(none.image());

    // The file changes while the slow PNG decodes: only the video's frame lands.
    CaptureThumbnail view(path("big.png"), CaptureKind::recording, 8);
    int loads = 0;
    QObject::connect(&view, &CaptureThumbnail::loaded, [&] { ++loads; });
    view.resize(88, 56);
    view.show();
    view.setUrl(path("clip.mp4"));
    ASSERT_TRUE(waitFor([&] { return loads >= 1; }));
    // A negative wait as long as the work it waits out: two more decodes of
    // the old file on the same two workers, queued after it. Both can end
    // before it only if one worker decoded the file twice meanwhile; its
    // result, posted before theirs, is then handled before theirs.
    int markers = 0;
    QObject context;
    for (int i = 0; i < 2; ++i)
        CaptureThumbnail::loadThumbnail(path("big.png"), CaptureKind::screenshot, &context,
                                        [&](std::optional<QImage>) { ++markers; });
    ASSERT_TRUE(waitFor([&] { return markers == 2; }));
    EXPECT_EQ(loads, 1) << "the result for the old file is dropped";
    ASSERT_TRUE(view.image());
    EXPECT_EQ(view.image()->size(), QSize(240, 180));

    view.hide();
    EXPECT_FALSE(view.image()) << "released when the view goes away";
    view.show();
    ASSERT_TRUE(waitFor([&] { return loads == 2; }));
    EXPECT_TRUE(view.image());
}

}  // namespace
