/*
 * Checks caption drawing on two levels: the numbers the layout derives from a frame size, and the
 * pixels of frames burned with cues. The layout measures y upwards from the bottom edge while
 * QImage counts rows down from the top, so the pixel checks go through one helper that flips y.
 * Frames start as one flat grey, which makes any other colour in the result part of a caption.
 */
#include "shared/SubtitleBurnInCompositor.h"

#include <QColor>
#include <gtest/gtest.h>

namespace {

SubtitleCue cue(double start, double end, const QString &text) { return {QUuid::createUuid(), start, end, text}; }

QImage grey(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(200, 200, 200));
    return image;
}

// y measured from the bottom edge, as the layout gives it.
QColor pixelFromBottom(const QImage &image, double x, double y)
{
    // Fractions are cut off before the flip, and the 1 keeps y = 0 on the last row: in a 1080-row
    // frame y = 48.6 reads row 1080 - 1 - 48 = 1031.
    return image.pixelColor(int(x), image.height() - 1 - int(y));
}

}  // namespace

TEST(BurnIn, LayoutNumbersFollowTheFrameSize)
{
    struct Case {
        int w, h;
        double fontSize, padX, padY, bannerY, widest;
    };
    // At 1080 rows a size of 42 gives 42 * 0.72 = 30.24, with padding of 0.65 and 0.22 of that;
    // the banner starts at 4.5 % of the height and spans at most 90 % of the width. Small frames
    // meet lower limits: 360 rows would give 10.08, but the font stays at 16 and the padding at 14
    // and 5.
    const Case cases[] = {{640, 360, 16, 14, 5, 16.2, 576},
                          {1280, 720, 20.16, 14, 5, 32.4, 1152},
                          {1920, 1080, 30.24, 19.656, 6.6528, 48.6, 1728},
                          {3840, 2160, 60.48, 39.312, 13.3056, 97.2, 3456}};
    // With no place to break and far too wide for any of the frames, this text pushes the banner
    // to its widest.
    const QString unbreakable(200, QLatin1Char('W'));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.w);
        const auto l = SubtitleBurnInCompositor::layout(unbreakable, 42, c.w, c.h);
        EXPECT_NEAR(l.fontSize, c.fontSize, 1e-9);
        EXPECT_NEAR(l.padX, c.padX, 1e-9);
        EXPECT_NEAR(l.padY, c.padY, 1e-9);
        EXPECT_NEAR(l.banner.y(), c.bannerY, 1e-9);
        EXPECT_NEAR(l.banner.width(), c.widest, 1e-9);
        EXPECT_NEAR(l.banner.x(), (c.w - c.widest) / 2, 1e-9);
        // Only a lower bound, because the real line height depends on the font found on the
        // machine.
        EXPECT_GE(l.banner.height(), 2 * l.padY + l.fontSize);
    }
    const auto shortWord = SubtitleBurnInCompositor::layout(QStringLiteral("i"), 42, 1920, 1080);
    EXPECT_GE(shortWord.banner.width(), 40);
    EXPECT_NEAR(shortWord.banner.center().x(), 960, 1e-9);
    // The 90 % limit wins over the 40-pixel minimum: 30 * 0.9 = 27.
    EXPECT_NEAR(SubtitleBurnInCompositor::layout(QStringLiteral("hello"), 42, 30, 20).banner.width(), 27, 1e-9);

    const QString five = QStringLiteral("one two three four five six seven eight nine ten eleven twelve thirteen "
                                        "fourteen fifteen sixteen seventeen eighteen nineteen twenty twentyone "
                                        "twentytwo twentythree twentyfour twentyfive twentysix twentyseven");
    const auto three = SubtitleBurnInCompositor::layout(five, 42, 1920, 1080);
    EXPECT_EQ(three.lines.size(), 3);
    EXPECT_NEAR(three.banner.height(), 2 * three.padY + 3 * three.lineHeight, 1e-6);
    // Empty text still lays out as one empty line, so the line count can't tell whether there is a
    // caption.
    EXPECT_EQ(SubtitleBurnInCompositor::layout(QString(), 42, 100, 100).lines, QStringList{QString()});
}

TEST(BurnIn, FramesWithoutACaptionPassThroughUntouched)
{
    const QImage frame = grey(320, 180);
    const std::vector<SubtitleCue> cues{cue(1, 2, QStringLiteral("Hello")), cue(3, 4, QString())};
    // Before any cue, exactly at a cue's end (the end is exclusive), and inside a cue whose text
    // is empty.
    for (double t : {0.5, 2.0, 3.5}) {
        const QImage out = SubtitleBurnInCompositor::burnIn(frame, cues, t);
        EXPECT_EQ(out.constBits(), frame.constBits()) << t;  // the very same pixels, no copy
    }
    const QImage drawn = SubtitleBurnInCompositor::burnIn(frame, cues, 1.5);
    EXPECT_NE(drawn.constBits(), frame.constBits());
    // Row 170 of 180 is 9 up from the bottom, just above the banner's start at 180 * 0.045 = 8.1,
    // so drawing on the input would show here.
    EXPECT_EQ(frame.pixelColor(160, 170), QColor(200, 200, 200));  // the input is never drawn on
}

TEST(BurnIn, BannerSitsWhereTheLayoutPlacesItOnA1080pFrame)
{
    const QImage frame = grey(1920, 1080);
    const QString text = QStringLiteral("Captions are drawn near the bottom edge");
    const QImage out = SubtitleBurnInCompositor::burnIn(frame, {cue(0, 5, text)}, 1);
    ASSERT_EQ(out.size(), frame.size());
    const auto l = SubtitleBurnInCompositor::layout(text, 42, 1920, 1080, &out);
    // As y grows upwards, b.top() is the edge nearer the bottom of the picture and b.bottom() the
    // one nearer its top.
    const QRectF b = l.banner;
    // Inside the banner, in the text's side padding: grey under 72 % black.
    const QColor inside = pixelFromBottom(out, b.left() + l.padX / 2, b.center().y());
    EXPECT_NEAR(inside.red(), 200 * 0.28, 3);
    // Just outside each edge: untouched.
    for (auto [x, y] : {std::pair{b.left() - 2, b.center().y()}, {b.right() + 2, b.center().y()},
                        {b.center().x(), b.top() - 2}, {b.center().x(), b.bottom() + 2}})
        EXPECT_EQ(pixelFromBottom(out, x, y), QColor(200, 200, 200)) << x << "," << y;
    // The text is white inside the banner.
    int white = 0;
    for (int x = int(b.left()); x < int(b.right()); ++x)
        for (int y = int(b.top()); y < int(b.bottom()); ++y)
            if (pixelFromBottom(out, x, y).lightness() > 240) ++white;
    // Neither the frame's grey of 200 nor the banner's 56 passes the 240 limit, so only text
    // pixels are counted.
    EXPECT_GT(white, 200);
}

TEST(BurnIn, OnlyTheLastCoveringCueAndAtMostThreeLinesAreDrawn)
{
    const QImage frame = grey(640, 360);
    const QImage first = SubtitleBurnInCompositor::burnIn(frame, {cue(0, 5, QStringLiteral("iiii"))}, 1);
    // Both cues cover the same time, so their order in the list decides. Drawing the two would
    // darken the shared area twice and break the equality with the last one alone.
    const QImage both = SubtitleBurnInCompositor::burnIn(
        frame, {cue(0, 5, QStringLiteral("iiii")), cue(0, 5, QStringLiteral("WWWWWWWWWWWWWWWW"))}, 1);
    const QImage last = SubtitleBurnInCompositor::burnIn(frame, {cue(0, 5, QStringLiteral("WWWWWWWWWWWWWWWW"))}, 1);
    EXPECT_EQ(both, last);
    EXPECT_NE(both, first);

    QString many;
    for (int i = 0; i < 12; ++i) many += QStringLiteral("abcdefghij ");
    const QImage out = SubtitleBurnInCompositor::burnIn(frame, {cue(0, 5, many)}, 1);
    // The rows sampled below run from 2 pixels above the banner's upper edge to the top of the
    // frame.
    const auto l = SubtitleBurnInCompositor::layout(many, 42, 640, 360, &out);
    EXPECT_EQ(l.lines.size(), 3);
    // Nothing is drawn above the three-line banner.
    for (int y = int(l.banner.bottom()) + 2; y < 360; y += 3)
        for (int x = 0; x < 640; x += 7) ASSERT_EQ(pixelFromBottom(out, x, y), QColor(200, 200, 200)) << x << "," << y;
}
