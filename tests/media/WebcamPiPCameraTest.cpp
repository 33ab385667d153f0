// The camera bubble drawn from camera pictures: the circle's place and size,
// dashed outline units, the live preview's picture, the background
// treatment without a segmenter, and a project whose optional look is null.
#include "shared/WebcamPiPCompositor.h"
#include "shared/WebcamPiPEditProject.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

QImage solid(int w, int h, QColor c)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(c);
    return image;
}

// Pixel at a point given from the bottom-left, y up.
QColor at(const QImage &frame, double x, double yUp) { return frame.pixelColor(int(x), int(frame.height() - 1 - yUp)); }

TEST(WebcamPiPCamera, CircleBubbleHasItsPlaceAndDiameter)
{
    // 16:9 camera, bottomTrailing, margin 16, on 1920×1080: the circle's
    // centre is (1654.4, 156.4) and its diameter 280.8.
    WebcamPiPCompositor::Style style;
    style.shape = WebcamPiPShape::circle;
    style.borderWidth = 0;
    const QImage frame = WebcamPiPCompositor::composite(solid(1920, 1080, Qt::black), solid(1280, 720, Qt::red), style, nullptr);
    // The bubble's rectangle runs from 1404.8 to 1904, which is 1920 less the margin: 499.2 wide
    // and 499.2 × 9 / 16 = 280.8 high. The circle takes the shorter side and sits in the middle,
    // 16 + 140.4 = 156.4 up.
    const double cx = 1654.4, cy = 156.4, r = 280.8 / 2;
    struct Probe {
        double x, y;
        bool red;
    };
    // Probes keep 3 away from the edge, where pixels may be blended, because the colour is
    // compared exactly. The last one shows that the bubble does not reach half way up.
    const Probe probes[] = {
        {cx, cy, true},
        {cx - r + 3, cy, true},  {cx + r - 3, cy, true},  // just inside, left and right
        {cx, cy - r + 3, true},  {cx, cy + r - 3, true},  // just inside, bottom and top
        {cx - r - 3, cy, false}, {cx + r + 3, cy, false},  // just outside
        {cx, cy + r + 3, false},
        {1404.8 + 4, 16 + 4, false},  // the bubble rectangle's corner lies outside the circle
        {1920 - 16 - 4, 1080 / 2.0, false},
    };
    for (const Probe &p : probes)
        EXPECT_EQ(at(frame, p.x, p.y) == QColor(Qt::red), p.red) << p.x << "," << p.y;
}

TEST(WebcamPiPCamera, DashedOutlineIsMeasuredInItsWidth)
{
    // Width 4: dashes of 16, gaps of 10, along the bubble's straight bottom edge.
    WebcamPiPCompositor::Style style;
    // So a dash is 4 widths long and a gap 2.5.
    style.borderWidth = 4;
    style.borderStyle = WebcamPiPBorderStyle::dashed;
    style.opacity = 0;  // only the outline is drawn
    const QImage frame = WebcamPiPCompositor::composite(solid(1920, 1080, Qt::black), solid(1280, 720, Qt::red), style, nullptr);
    // This rectangle has y up, as at() expects, so top() is its lower edge on screen, 16 from the
    // bottom.
    const QRectF b = WebcamPiPCompositor::bubbleRect(style, 1920, 1080, 16.0 / 9.0);
    std::vector<int> on, off;
    bool lit = false;
    int run = 0;
    // Staying 20 away from either end keeps clear of the corners; the 460 or so pixels left hold
    // about 17 pairs of dash and gap, 26 each.
    for (int x = int(b.left()) + 20; x < int(b.right()) - 20; ++x) {
        const bool now = qGray(at(frame, x, b.top()).rgb()) > 128;
        if (now == lit) {
            ++run;
            continue;
        }
        // A run is stored when the brightness changes, so the unfinished last one is left out; the
        // check for zero skips an empty dark run when the first pixel is lit.
        if (run) (lit ? on : off).push_back(run);
        lit = now;
        run = 1;
    }
    // Without enough runs the loops below would check nothing and pass.
    ASSERT_GT(on.size(), 5u);
    ASSERT_GT(off.size(), 5u);
    // Inner runs only: the first and last are cut by where the probe begins.
    for (size_t i = 1; i + 1 < on.size(); ++i) EXPECT_NEAR(on[i], 16, 2) << i;
    for (size_t i = 1; i + 1 < off.size(); ++i) EXPECT_NEAR(off[i], 10, 2) << i;
}

TEST(WebcamPiPCamera, PreviewPictureSizes)
{
    struct Case {
        QSize camera, preview;
    };
    // The height is 240 divided by the camera's aspect: 240 × 720 / 1280 = 135. 300 × 1200 would
    // give 960, but the aspect is held at 0.5 or more.
    const Case cases[] = {
        {{1280, 720}, {240, 135}},
        {{720, 1440}, {240, 480}},  // aspect 0.5
        {{300, 1200}, {240, 480}},  // narrower than 1:2 still 1:2
        {{640, 480}, {240, 180}},
    };
    WebcamPiPCompositor::Style style;
    for (const Case &c : cases)
        EXPECT_EQ(WebcamPiPCompositor::renderPreviewImage(solid(c.camera.width(), c.camera.height(), Qt::red), style, 240, nullptr).size(),
                  c.preview);
    EXPECT_TRUE(WebcamPiPCompositor::renderPreviewImage(QImage(), style, 240, nullptr).isNull());
}

TEST(WebcamPiPCamera, PreviewMirrorsAsTheStyleSaysWithoutBorderOrOpacity)
{
    QImage camera = solid(1280, 720, Qt::red);
    QPainter(&camera).fillRect(640, 0, 640, 720, Qt::blue);  // left red, right blue
    WebcamPiPCompositor::Style style;
    // Opacity and border are set so that a preview applying them could not pass for the plain
    // picture.
    style.opacity = 0.2;
    style.borderWidth = 6;
    for (bool mirror : {false, true}) {
        style.mirror = mirror;
        const QImage p = WebcamPiPCompositor::renderPreviewImage(camera, style, 240, nullptr);
        // Columns 5 and 234 mirror each other in a picture 240 wide (239 - 5 = 234), and row 67 is
        // the middle of 135.
        EXPECT_EQ(p.pixelColor(5, 67), mirror ? QColor(Qt::blue) : QColor(Qt::red));
        EXPECT_EQ(p.pixelColor(234, 67), mirror ? QColor(Qt::red) : QColor(Qt::blue));
        EXPECT_EQ(p.pixelColor(0, 0).alpha(), 255) << "no opacity, no rounded corners";
    }
}

// Calls the left half of the picture a person, or finds nobody and returns a null mask, so the
// expected result is known for each pixel probed.
class HalfSegmenter : public WebcamPiPCompositor::PersonSegmenter {
public:
    explicit HalfSegmenter(bool findsSomeone) : m_finds(findsSomeone) {}
    QImage personMask(const QImage &camera) override
    {
        if (!m_finds) return {};
        // A quarter of the camera's size, so the mask has to be scaled up: 320 × 180 gives 80 ×
        // 45, and its edge at 40 lands at 160.
        QImage mask(camera.width() / 4, camera.height() / 4, QImage::Format_Grayscale8);
        // A new QImage starts with uninitialised pixels.
        mask.fill(0);
        QPainter(&mask).fillRect(0, 0, mask.width() / 2, mask.height(), Qt::white);  // the person on the left
        return mask;
    }

private:
    bool m_finds;
};

TEST(WebcamPiPCamera, BackgroundTreatmentNeedsASegmenterThatFindsSomeone)
{
    const QImage camera = solid(320, 180, Qt::red);
    WebcamPiPCompositor::Style style;
    style.background = WebcamPiPBackground::solid;
    style.backgroundColorHex = QStringLiteral("0000FF");
    HalfSegmenter nobody(false), someone(true);
    // An empty result says that no treatment took place, for want of a segmenter or of a person.
    EXPECT_FALSE(WebcamPiPCompositor::applyBackground(camera, style, nullptr));
    EXPECT_FALSE(WebcamPiPCompositor::applyBackground(camera, style, &nobody));
    const auto treated = WebcamPiPCompositor::applyBackground(camera, style, &someone);
    ASSERT_TRUE(treated);
    // 20 and 300 lie far from the mask's edge at 160, where scaling may mix the colours.
    EXPECT_EQ(treated->pixelColor(20, 90), QColor(Qt::red));
    EXPECT_EQ(treated->pixelColor(300, 90), QColor(Qt::blue));
    style.background = WebcamPiPBackground::personOnly;
    EXPECT_EQ(WebcamPiPCompositor::applyBackground(camera, style, &someone)->pixelColor(300, 90).alpha(), 0);
    // With no treatment chosen, even a segmenter that finds someone gives an empty result.
    style.background = WebcamPiPBackground::none;
    EXPECT_FALSE(WebcamPiPCompositor::applyBackground(camera, style, &someone));
}

TEST(WebcamPiPCamera, NullOptionalLookReadsAsMissing)
{
    // %1 takes the extra keys before the closing brace; each extra brings its own leading comma,
    // so an empty one still gives valid JSON.
    const QByteArray base = R"({"editable":true,"shape":"circle","background":"none","backgroundColorHex":"1F2937",
        "blurRadius":12,"opacity":1,"borderWidth":2,"mirror":true,"keyframes":[]%1})";
    struct Case {
        const char *extra;
        bool readable;
        const char *colour, *style;
    };
    // Null falls back to the default for its own key only, so FF0000 survives beside a null style.
    const Case cases[] = {
        {R"(,"borderColorHex":null,"borderStyle":null)", true, "FFFFFF", "solid"},
        {R"(,"borderColorHex":"FF0000","borderStyle":null)", true, "FF0000", "solid"},
        {R"(,"borderStyle":"dotted")", true, "FFFFFF", "dotted"},
        {"", true, "FFFFFF", "solid"},
        {R"(,"borderColorHex":7)", false, "", ""},  // a wrong type still makes the file unreadable
    };
    for (const Case &c : cases) {
        const auto project = WebcamPiPEditProject::fromJsonBytes(QString::fromUtf8(base).arg(QString::fromUtf8(c.extra)).toUtf8());
        ASSERT_EQ(project.has_value(), c.readable) << c.extra;
        if (!project) continue;
        EXPECT_EQ(project->borderColorHex, QString::fromUtf8(c.colour)) << c.extra;
        EXPECT_EQ(project->borderStyle, QString::fromUtf8(c.style)) << c.extra;
        EXPECT_EQ(project->shape, QStringLiteral("circle"));
    }
}

}  // namespace
