// The selfie segmentation engine on a real photograph: the astronaut
// portrait that scikit-image ships (public domain, NASA), 512 × 512.
#include "modules/segmentation/SegmentationModels.h"
#include "modules/segmentation/SelfieSegmenter.h"
#include "modules/segmentation/TfliteModel.h"
#include "modules/segmentation/TfliteNetBuilder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <utility>
#include <gtest/gtest.h>

namespace {

QImage astronaut()
{
    return QImage(QStringLiteral(VELLUMARK_SOURCE_DIR "/tests/segmentation/astronaut.jpg")).convertToFormat(QImage::Format_RGB32);
}

// The mask stretched over the picture it was found in, as a drawing does:
// the engine gives it at its model's size.
QImage over(const QImage &mask, QSize picture)
{
    return mask.scaled(picture, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The share of a rectangle's mask pixels that say "person" (above half).
double personShare(const QImage &mask, const QRect &r)
{
    int person = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) person += mask.constScanLine(y)[x] > 127;
    return double(person) / (r.width() * r.height());
}

std::unique_ptr<SelfieSegmenter> engine()
{
    auto loaded = SelfieSegmenter::load(segmentationmodels::directory());
    EXPECT_TRUE(loaded.has_value()) << loaded.error().toStdString();
    return loaded ? std::move(*loaded) : nullptr;
}

// Boxes marked by hand on the 512 × 512 photo: face and hair, the suit
// below the collar; the grey studio wall in the two upper corners.
const QRect kHead(170, 40, 110, 130), kSuit(60, 300, 200, 190);
const QRect kUpperLeftWall(0, 0, 40, 40), kUpperRightWall(472, 0, 40, 40);

TEST(SegmentationEngine, FindsTheAstronautAndNotTheWall)
{
    auto segmenter = engine();
    ASSERT_TRUE(segmenter);
    const QImage photo = astronaut();
    ASSERT_FALSE(photo.isNull());
    ASSERT_FALSE(SelfieSegmenter::usesLandscapeModel(photo.width(), photo.height()));
    const QImage small = segmenter->personMask(photo);
    ASSERT_EQ(small.format(), QImage::Format_Grayscale8);
    ASSERT_EQ(small.size(), QSize(256, 256)) << "the square model's own size";
    const QImage mask = over(small, photo.size());
    EXPECT_GT(personShare(mask, kHead), 0.9);
    EXPECT_GT(personShare(mask, kSuit), 0.9);
    EXPECT_LT(personShare(mask, kUpperLeftWall), 0.1);
    EXPECT_LT(personShare(mask, kUpperRightWall), 0.1);
}

// A wide camera goes to the landscape model: the upper part of the photo,
// stretched to 1280 × 720 as a camera would deliver it.
TEST(SegmentationEngine, FindsThePersonInAWidePicture)
{
    auto segmenter = engine();
    ASSERT_TRUE(segmenter);
    const QImage wide = astronaut().copy(0, 0, 512, 288).scaled(1280, 720, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    ASSERT_TRUE(SelfieSegmenter::usesLandscapeModel(wide.width(), wide.height()));
    const QImage small = segmenter->personMask(wide);
    ASSERT_EQ(small.size(), QSize(256, 144)) << "the landscape model's own size";
    const QImage mask = over(small, wide.size());
    const double sx = 1280.0 / 512, sy = 720.0 / 288;
    const auto scaled = [&](QRect r) { return QRect(int(r.x() * sx), int(r.y() * sy), int(r.width() * sx), int(r.height() * sy)); };
    EXPECT_GT(personShare(mask, scaled(kHead)), 0.9);
    EXPECT_LT(personShare(mask, scaled(kUpperLeftWall)), 0.1);
    EXPECT_LT(personShare(mask, scaled(kUpperRightWall)), 0.1);
}

// The engine keeps its buffers: a mask still held by the caller is never
// written over by the next picture, and the same picture gives the same mask.
TEST(SegmentationEngine, AHeldMaskStaysAsItWas)
{
    auto segmenter = engine();
    ASSERT_TRUE(segmenter);
    const QImage photo = astronaut();
    const QImage first = segmenter->personMask(photo);
    const QImage kept = first.copy();
    QImage black(photo.size(), QImage::Format_RGB32);
    black.fill(Qt::black);
    segmenter->personMask(black);
    EXPECT_EQ(first, kept);
    EXPECT_EQ(segmenter->personMask(photo), kept);
    EXPECT_TRUE(segmenter->personMask(QImage()).isNull());
}

// Pictures in other formats are read as well.
TEST(SegmentationEngine, ReadsOtherPixelFormats)
{
    auto segmenter = engine();
    ASSERT_TRUE(segmenter);
    const QImage mask = over(segmenter->personMask(astronaut().convertToFormat(QImage::Format_RGB888)), QSize(512, 512));
    EXPECT_GT(personShare(mask, kHead), 0.9);
}

// Without the models the engine says so, naming the file.
TEST(SegmentationEngine, AMissingModelIsNamed)
{
    QTemporaryDir empty;
    auto loaded = SelfieSegmenter::load(empty.path());
    ASSERT_FALSE(loaded.has_value());
    EXPECT_TRUE(loaded.error().contains(QLatin1StringView(segmentationmodels::landscapeFile))) << loaded.error().toStdString();
    EXPECT_TRUE(loaded.error().contains(QStringLiteral("isn’t installed")));
}

// Damaged model files are refused with a reason, never read out of bounds.
TEST(SegmentationEngine, ADamagedModelIsRefused)
{
    QFile file(QDir(segmentationmodels::directory()).filePath(QLatin1StringView(segmentationmodels::landscapeFile)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    QByteArray scrambled = whole;
    for (int i = 8; i < scrambled.size(); i += 97) scrambled[i] = char(0xFF);
    const Case cases[] = {
        {"empty", QByteArray()},
        {"not a model", QByteArray("this is not a model at all")},
        {"cut short", whole.left(whole.size() / 3)},
        {"scrambled", scrambled},
    };
    for (const Case &c : cases) {
        const auto model = TfliteModel::read(c.bytes);
        if (!model) continue;
        // A file that still parses must then fail to build, or build a net
        // of the right kind: it never crashes.
        const auto net = buildTfliteNet(*model);
        if (net) {
            EXPECT_EQ(net->inputChannels, 3) << c.what;
        }
    }
    const auto intact = TfliteModel::read(whole);
    ASSERT_TRUE(intact.has_value()) << intact.error().toStdString();
    EXPECT_EQ(intact->tensors().at(size_t(intact->inputs().at(0))).shape, (std::vector<int>{1, 144, 256, 3}));
}

// Model files that read, or nearly, but are not the ones pinned: the engine
// refuses them, naming the file, rather than find nobody in every picture.
TEST(SegmentationEngine, AModelThatIsNotThePinnedOneIsRefused)
{
    const QDir installed(segmentationmodels::directory());
    const auto bytesOf = [&](const char *name) {
        QFile f(installed.filePath(QLatin1StringView(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray landscape = bytesOf(segmentationmodels::landscapeFile), square = bytesOf(segmentationmodels::squareFile);
    ASSERT_FALSE(landscape.isEmpty());
    ASSERT_FALSE(square.isEmpty());
    QByteArray oneByte = landscape;
    oneByte[oneByte.size() / 2] = char(oneByte[oneByte.size() / 2] ^ 1);
    const struct {
        const char *what;
        QByteArray landscape, square;
        const char *named;  // the file the reason names
    } cases[] = {
        {"cut in half", landscape.left(landscape.size() / 2), square, segmentationmodels::landscapeFile},
        {"replaced with junk", landscape, QByteArray(square.size(), 'x'), segmentationmodels::squareFile},
        {"swapped", square, landscape, segmentationmodels::landscapeFile},
        {"one bit changed", oneByte, square, segmentationmodels::landscapeFile},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        for (const auto &[name, bytes] : {std::pair{segmentationmodels::landscapeFile, c.landscape},
                                          std::pair{segmentationmodels::squareFile, c.square}}) {
            QFile f(dir.filePath(QLatin1StringView(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        }
        const auto loaded = SelfieSegmenter::load(dir.path());
        ASSERT_FALSE(loaded.has_value());
        EXPECT_TRUE(loaded.error().contains(QLatin1StringView(c.named))) << loaded.error().toStdString();
        EXPECT_TRUE(loaded.error().contains(QStringLiteral("is damaged or not the one Vellumark was built with")))
            << loaded.error().toStdString();
    }
}

}  // namespace
