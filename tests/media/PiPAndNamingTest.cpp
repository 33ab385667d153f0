/*
 * Checks edited-clip file names, the webcam bubble's keyframe project and the compositor that
 * paints the bubble. The project tests follow keyframes through lookup, insertion and removal,
 * then through styleAt, which turns stored strings and numbers into a style, and last through JSON
 * and a file beside the video. The compositor tests take such a style to a rectangle and then to
 * pixels.
 */
#include "shared/ClipExportFormat.h"
#include "shared/WebcamPiPCompositor.h"
#include "shared/WebcamPiPEditProject.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(EditedClipName, PatternCollapsesEarlierEdits)
{
    // Only a suffix of "-edited-" plus digits counts as an earlier edit, and a run of them shrinks
    // to one: "clip-edited-12-edited-345" gives "clip-edited-{HHmmss}". In "clip-edited-x" the
    // tail is no number, so it stays part of the name and gets a new suffix.
    const std::tuple<std::optional<QString>, ClipExportFormat, const char *> cases[] = {
        {std::nullopt, ClipExportFormat::mov, "Vellumark-clip-edited-{HHmmss}.mov"},
        {QStringLiteral("/r/clip-edited-12-edited-345.mov"), ClipExportFormat::mp4, "clip-edited-{HHmmss}.mp4"},
        {QStringLiteral("/r/clip-edited-x.mov"), ClipExportFormat::m4v, "clip-edited-x-edited-{HHmmss}.m4v"},
        {QStringLiteral("/r/talk-edited-1.mp4"), ClipExportFormat::gif, "talk-edited-{HHmmss}.gif"},
    };
    for (const auto &[source, format, pattern] : cases)
        EXPECT_EQ(editedClipFileTemplate(source, format), QString::fromLatin1(pattern));
    EXPECT_STREQ(muxerName(ClipExportFormat::m4v), "ipod");
    EXPECT_EQ(muxerName(ClipExportFormat::gif), nullptr);
}

TEST(PiPEditProject, KeyframesAndStyles)
{
    const auto at = [](double t) {
        WebcamPiPKeyframe k;
        k.id = QUuid::createUuid();
        k.time = t;
        return k;
    };
    // The list is out of time order on purpose: lookup must go by time, not by position.
    const std::vector<WebcamPiPKeyframe> list{at(10), at(0), at(5)};
    // A lookup takes the latest keyframe at or before the time, with a tiny tolerance: 4.99995 is
    // 0.00005 short of 5 and still gets 5, while 4.9998 is 0.0002 short and gets 0. Before the
    // first keyframe, the earliest one answers.
    const std::pair<double, double> lookups[] = {{4.99995, 5}, {4.9998, 0}, {12, 10}, {-3, 0}};
    for (auto [t, expected] : lookups) EXPECT_EQ(WebcamPiPEditProject::keyframeAt(list, t)->time, expected) << t;

    // 5.1 lies within 0.15 of the keyframe at 5, so that one takes the new corner but keeps its
    // own id and time. 5.2 is too far off and becomes a third keyframe.
    WebcamPiPKeyframe moved = at(5.1);
    moved.corner = QStringLiteral("topLeading");
    const auto upserted = WebcamPiPEditProject::upsertKeyframe(moved, {list[1], list[2]}, 0.15);
    ASSERT_EQ(upserted.size(), 2u);
    EXPECT_EQ(upserted[1].time, 5);
    EXPECT_EQ(upserted[1].id, list[2].id);
    EXPECT_EQ(upserted[1].corner, QStringLiteral("topLeading"));
    EXPECT_EQ(WebcamPiPEditProject::upsertKeyframe(at(5.2), {list[1], list[2]}, 0.15).size(), 3u);
    EXPECT_EQ(WebcamPiPEditProject::removeKeyframe(list[0].id, {list[0]}).size(), 1u);  // the last one stays

    WebcamPiPEditProject p;
    p.keyframes = {at(0)};
    p.keyframes[0].shape = QStringLiteral("hexagon");
    p.keyframes[0].borderWidth = -4;
    p.keyframes[0].opacity = 3;
    p.keyframes[0].normalizedX = 0.2;  // without normalizedY: no custom centre
    p.shape = QStringLiteral("circle");
    // An unknown shape name ends as the project's circle and a negative border becomes 0, but an
    // opacity of 3 passes through unchanged, so the drawing code has to cope with values outside 0
    // to 1.
    const auto style = p.styleAt(1);
    EXPECT_EQ(style.shape, WebcamPiPShape::circle);
    EXPECT_EQ(style.borderWidth, 0);
    EXPECT_EQ(style.opacity, 3);
    EXPECT_FALSE(style.customCenterNormalized);

    const QByteArray minimal = R"({"editable":true,"shape":"x","background":"none","backgroundColorHex":"000000",)"
                               R"("blurRadius":1,"opacity":1,"borderWidth":1,"mirror":false,"keyframes":[]})";
    const auto read = WebcamPiPEditProject::fromJsonBytes(minimal);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->borderColorHex, QStringLiteral("FFFFFF"));
    EXPECT_EQ(read->borderStyle, QStringLiteral("solid"));
    // The border fields may be absent and get defaults, but without opacity the whole document is
    // refused.
    QByteArray noOpacity = minimal;
    noOpacity.replace("\"opacity\":1,", "");
    EXPECT_FALSE(WebcamPiPEditProject::fromJsonBytes(noOpacity));

    QTemporaryDir dir;
    const QString video = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(read->save(video));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("clip-pip.json"))));
    EXPECT_EQ(WebcamPiPEditProject::load(video)->keyframes.size(), 1u);  // normalised on the way out
}

TEST(PiPCompositor, PlacesAndDrawsTheBubble)
{
    WebcamPiPCompositor::Style style;
    style.shape = WebcamPiPShape::circle;
    // The bubble is 0.26 of the frame's width, 499.2, and 280.8 high by the camera's 16:9. With a
    // margin of 16, x is 1920 - 499.2 - 16 = 1404.8. y counts up from the bottom edge.
    const QRectF r = WebcamPiPCompositor::bubbleRect(style, 1920, 1080, 16.0 / 9.0);
    EXPECT_NEAR(r.x(), 1404.8, 1e-9);
    EXPECT_NEAR(r.y(), 16, 1e-9);
    EXPECT_NEAR(r.width(), 499.2, 1e-9);
    EXPECT_NEAR(r.height(), 280.8, 1e-9);
    style.corner = WebcamPiPLayout::Corner::bottomLeading;
    // A custom centre wins over the corner, and one outside the frame is pulled back until the
    // whole bubble fits, with no margin.
    style.customCenterNormalized = QPointF(1.5, -2);
    const QRectF clamped = WebcamPiPCompositor::bubbleRect(style, 1920, 1080, 16.0 / 9.0);
    EXPECT_NEAR(clamped.x(), 1920 - 499.2, 1e-9);
    EXPECT_NEAR(clamped.y(), 0, 1e-9);
    EXPECT_EQ(WebcamPiPCompositor::dashPattern(WebcamPiPBorderStyle::dashed, 0.5), (std::vector<double>{4, 2.5}));

    QImage screen(640, 360, QImage::Format_RGB32);
    screen.fill(Qt::black);
    QImage camera(320, 180, QImage::Format_RGB32);
    camera.fill(Qt::red);
    WebcamPiPCompositor::Style plain;
    plain.borderWidth = 0;
    plain.hidden = true;
    // Equal pixel pointers show that a hidden bubble returns the screen image itself, not a copy.
    EXPECT_EQ(WebcamPiPCompositor::composite(screen, camera, plain, nullptr).constBits(), screen.constBits());
    plain.hidden = false;
    plain.opacity = -0.2;
    plain.borderWidth = 4;
    const QImage faint = WebcamPiPCompositor::composite(screen, camera, plain, nullptr);
    const QRectF b = WebcamPiPCompositor::bubbleRect(plain, 640, 360, 16.0 / 9.0);
    // QImage rows count down from the top, so y is flipped with 360 - y. For the same reason
    // bottom(), the larger y, is the bubble's upper edge on screen.
    EXPECT_EQ(faint.pixelColor(int(b.center().x()), int(360 - b.center().y())), QColor(Qt::black));  // no picture
    EXPECT_EQ(faint.pixelColor(int(b.center().x()), int(360 - b.bottom())), QColor(Qt::white));     // the border stays
    plain.opacity = 1.7;
    EXPECT_EQ(WebcamPiPCompositor::composite(screen, camera, plain, nullptr).pixelColor(int(b.center().x()), int(360 - b.center().y())),
              QColor(Qt::red));
}
