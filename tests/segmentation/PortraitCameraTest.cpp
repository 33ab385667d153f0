// The "portrait" test camera: the astronaut photo looped as a 1280 × 720
// camera at 30 pictures a second, read through the same demux, decode and
// convert path as a real camera. Its photo's path reaches a filter graph, so
// paths holding the graph's and the option parser's own characters are read
// as file names and nothing else.
#include "modules/camera/CameraFeedFfmpeg.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

const QString kPhoto = QStringLiteral(VELLUMARK_SOURCE_DIR "/tests/segmentation/astronaut.jpg");

// The photo's upper part at the camera's size, as the camera should show it.
QImage expectedPicture()
{
    return QImage(kPhoto).copy(0, 0, 512, 288).scaled(1280, 720, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

double meanGreyDifference(const QImage &a, const QImage &b)
{
    double sum = 0;
    int n = 0;
    for (int y = 0; y < a.height(); y += 4)
        for (int x = 0; x < a.width(); x += 4, ++n) sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    return n ? sum / n : 255;
}

struct Read {
    std::vector<int64_t> timesNs;
    std::vector<QImage> pictures;
};

Read readPictures(CameraFeed &feed, int count)
{
    Read read;
    while (int(read.pictures.size()) < count && feed.next() == CameraFeed::Step::picture) {
        QImage picture(feed.pictureSize(), QImage::Format_RGB32);
        if (!feed.convertPicture(picture)) break;
        read.pictures.push_back(picture);
        read.timesNs.push_back(feed.pictureTimeNs().value_or(-1));
    }
    return read;
}

void expectThePortrait(CameraFeed &feed)
{
    EXPECT_EQ(feed.size(), QSize(1280, 720));
    const Read read = readPictures(feed, 45);
    ASSERT_EQ(read.pictures.size(), 45u) << "the photo is looped, not read once";
    const QImage expected = expectedPicture();
    for (size_t i = 0; i < read.pictures.size(); ++i) {
        ASSERT_EQ(read.pictures[i].size(), QSize(1280, 720));
        EXPECT_LT(meanGreyDifference(read.pictures[i], expected), 4.0) << "picture " << i;
        if (i > 0) {
            EXPECT_NEAR(double(read.timesNs[i] - read.timesNs[i - 1]), 1e9 / 30, 1000) << "picture " << i;
        }
    }
}

TEST(PortraitCamera, LoopsThePhotoAtThirtyPicturesASecond)
{
    ASSERT_TRUE(isCameraTestPatternName(QStringLiteral("portrait")));
    auto feed = CameraFeedFfmpeg::open({CameraFeedSource::Kind::testPattern, QStringLiteral("portrait")});
    ASSERT_TRUE(feed.has_value()) << captureErrorMessage(feed.error()).toStdString();
    expectThePortrait(**feed);
}

// Each name holds characters the graph parser or the option parser reads
// as their own: a quote, separators of filters, options and graphs, a
// backslash, brackets, spaces, and an image sequence's number pattern.
TEST(PortraitCamera, ThePhotosPathIsReadAsAFileNameWhateverItHolds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *name : {"it's.jpg", "a,testsrc2,b.jpg", "x:f=mjpeg.jpg", "semi;colon [1] .jpg", "back\\slash '' .jpg",
                             "frame%03d.jpg", "'],movie=x.jpg"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString::fromUtf8(name));
        ASSERT_TRUE(QFile::copy(kPhoto, path));
        auto feed = CameraFeedFfmpeg::openPictureLoop(path);
        ASSERT_TRUE(feed.has_value()) << captureErrorMessage(feed.error()).toStdString() << "\n" << CameraFeedFfmpeg::pictureLoopGraph(path).toStdString();
        const Read read = readPictures(**feed, 2);
        ASSERT_EQ(read.pictures.size(), 2u);
        EXPECT_LT(meanGreyDifference(read.pictures[0], expectedPicture()), 4.0);
    }
}

TEST(PortraitCamera, AMissingPhotoIsNoCamera)
{
    QTemporaryDir dir;
    EXPECT_FALSE(CameraFeedFfmpeg::openPictureLoop(dir.filePath(QStringLiteral("gone.jpg"))).has_value());
    // Not even when the rest of the name would make a graph of its own.
    EXPECT_FALSE(CameraFeedFfmpeg::openPictureLoop(dir.filePath(QStringLiteral("gone.jpg',testsrc2,'"))).has_value());
}

}  // namespace
