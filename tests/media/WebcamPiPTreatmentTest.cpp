// The camera bubble's background treatments with the real person
// segmentation of the media module, on the astronaut portrait: each one
// changes the picture outside the person only; "only me" lets the screen
// show through the bubble, whose border is still drawn.
#include "shared/WebcamPiPBackground.h"
#include "shared/WebcamPiPCompositor.h"
#include "media/WebcamPiPSegmentation.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdlib>

namespace {

using namespace WebcamPiPCompositor;

QImage astronaut()
{
    return QImage(QStringLiteral(VELLUMARK_SOURCE_DIR "/tests/segmentation/astronaut.jpg")).convertToFormat(QImage::Format_RGB32);
}

// Boxes marked by hand on the 512 × 512 photo: the face, the suit, and the
// flag and the wall in the upper corners.
const QRect kFace(190, 60, 70, 100), kSuit(80, 320, 150, 150);
const QRect kFlag(0, 60, 40, 120), kWall(472, 0, 40, 40);

// Mean difference of the colour channels over a box.
double meanDifference(const QImage &a, const QImage &b, const QRect &r)
{
    double sum = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * r.width() * r.height());
}

PersonSegmenter *engine()
{
    QString why;
    PersonSegmenter *found = threadSegmenter(&why);
    EXPECT_NE(found, nullptr) << why.toStdString();
    return found;
}

TEST(WebcamPiPTreatment, EachTreatmentChangesOnlyTheBackground)
{
    PersonSegmenter *segmenter = engine();
    ASSERT_NE(segmenter, nullptr);
    const QImage photo = astronaut();
    ASSERT_FALSE(photo.isNull());
    Style style;
    style.backgroundColorHex = QStringLiteral("00C000");
    for (WebcamPiPBackground background : {WebcamPiPBackground::blur, WebcamPiPBackground::solid, WebcamPiPBackground::personOnly}) {
        SCOPED_TRACE(rawValue(background).toStdString());
        style.background = background;
        const std::optional<QImage> treated = applyBackground(photo, style, segmenter);
        ASSERT_TRUE(treated);
        ASSERT_EQ(treated->size(), photo.size());
        const QImage opaque = treated->convertToFormat(QImage::Format_ARGB32);
        EXPECT_LT(meanDifference(opaque, photo, kFace), 2.0);
        EXPECT_LT(meanDifference(opaque, photo, kSuit), 2.0);
        for (const QRect &outside : {kFlag, kWall}) {
            const QPoint probe = outside.center();
            switch (background) {
            case WebcamPiPBackground::blur:
                EXPECT_EQ(opaque.pixelColor(probe).alpha(), 255);
                break;
            case WebcamPiPBackground::solid: EXPECT_EQ(opaque.pixelColor(probe), QColor(0, 0xC0, 0)); break;
            case WebcamPiPBackground::personOnly: EXPECT_EQ(opaque.pixelColor(probe).alpha(), 0); break;
            case WebcamPiPBackground::none: break;
            }
        }
        if (background == WebcamPiPBackground::blur) {
            // The stars and stripes are smoothed away.
            EXPECT_GT(meanDifference(opaque, photo, kFlag), 8.0);
        }
        EXPECT_GT(opaque.pixelColor(kFace.center()).alpha(), 250);
    }
}

// The blur's reach follows the radius, in camera pixels: a single white
// line on black spreads about as far as the radius says.
TEST(WebcamPiPTreatment, BlurSpreadsAsFarAsTheRadius)
{
    QImage line(400, 60, QImage::Format_RGB32);
    line.fill(Qt::black);
    for (int y = 0; y < line.height(); ++y) line.setPixel(200, y, qRgb(255, 255, 255));
    BackgroundTreatment treatment;
    QImage blurred;
    struct Case {
        double radius;
    };
    for (Case c : {Case{4}, Case{12}, Case{28}}) {
        SCOPED_TRACE(c.radius);
        treatment.blur(line, c.radius, blurred);
        ASSERT_EQ(blurred.size(), line.size());
        // Light at one radius out, none at five.
        EXPECT_GT(qRed(blurred.pixel(200 + int(c.radius), 30)), 0);
        EXPECT_EQ(qRed(blurred.pixel(std::min(399, 200 + int(5 * c.radius)), 30)), 0);
        EXPECT_LT(qRed(blurred.pixel(200, 30)), 255);
    }
}

// "Only me" in the composited frame: the screen shows through the bubble
// outside the person, the person is drawn, and the border is still there.
TEST(WebcamPiPTreatment, OnlyMeShowsTheScreenThroughTheBubble)
{
    ASSERT_NE(engine(), nullptr);
    QImage screen(1920, 1080, QImage::Format_RGB32);
    screen.fill(QColor(0, 0, 255));
    const QImage photo = astronaut();
    Style style;
    style.background = WebcamPiPBackground::personOnly;
    style.mirror = false;
    style.borderWidth = 4;
    style.borderColorHex = QStringLiteral("FF0000");
    const QImage frame = composite(screen, photo, style, segmenterFor(style));
    const QRectF up = bubbleRect(style, 1920, 1080, 1.0);
    const QRectF r(up.x(), 1080 - up.y() - up.height(), up.width(), up.height());
    const auto onScreen = [&](QPoint camera) {
        return QPoint(int(r.x() + camera.x() * r.width() / 512), int(r.y() + camera.y() * r.height() / 512));
    };
    EXPECT_EQ(frame.pixelColor(onScreen(kWall.center())), QColor(0, 0, 255));
    EXPECT_EQ(frame.pixelColor(onScreen(kFlag.center())), QColor(0, 0, 255));
    const QColor face = frame.pixelColor(onScreen(kFace.center()));
    EXPECT_NE(face, QColor(0, 0, 255));
    EXPECT_GT(face.red(), 150) << "skin";
    EXPECT_EQ(frame.pixelColor(int(r.center().x()), int(r.top())), QColor(255, 0, 0)) << "the border";
    EXPECT_EQ(frame.pixelColor(int(r.x() - 20), int(r.center().y())), QColor(0, 0, 255)) << "outside the bubble";
}

// The recorder's segmentation answers every frame at once once its engine
// is up, with a mask no more than a few frames old.
TEST(WebcamPiPTreatment, LiveSegmentationKeepsUpWithTheFrames)
{
    ASSERT_NE(engine(), nullptr);
    const QImage photo = astronaut();
    LiveSegmentation live;
    ASSERT_TRUE(live.waitForEngine());
    QImage mask;
    for (int frame = 0; frame < 20; ++frame) {
        mask = live.personMask(photo);
        ASSERT_FALSE(mask.isNull()) << "frame " << frame;
    }
    // The mask covers the whole picture, at the engine's own size.
    mask = mask.scaled(photo.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_GT(mask.pixelColor(kFace.center()).value(), 200);
    EXPECT_LT(mask.pixelColor(kWall.center()).value(), 50);
}

// Whether the treatments can run is found out on a worker and reported.
TEST(WebcamPiPTreatment, SupportIsReported)
{
    ASSERT_NE(engine(), nullptr);
    const std::optional<TreatmentSupport> known = treatmentSupport();
    ASSERT_TRUE(known);
    EXPECT_TRUE(known->available);
    EXPECT_TRUE(known->whyNot.isEmpty());
}

}  // namespace
