/*
 * Checks the arithmetic that turns a snap action, a usable screen area, a window frame and a gap
 * into a new frame, using examples worked out by hand. Around targetFrame() stand the helpers that
 * inset, fit, scale, tile and carry frames between displays, and those that step through cycles
 * and screens. The functions work on plain values, so no window or screen is needed. In these
 * rectangles y counts upwards: y() is the bottom edge, and top halves have the larger y.
 */
#include "windows/SnapFrameGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using A = WindowSnapAction;

// Compares within a millionth, since thirds and sixths have no exact binary value. `what` names
// the case in a failure message.
void expectRect(const QRectF &actual, const QRectF &expected, const std::string &what)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-6) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-6) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-6) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-6) << what;
}

// The area starts at y = 25, so a formula that forgets the origin gives a wrong result.
const QRectF kU(0, 25, 1440, 875);
const QRectF kF(100, 200, 800, 600);

TEST(SnapFrameGeometry, WorkedExamplesWithGap)
{
    struct Case {
        A action;
        double gap;
        QRectF expected;
    };
    // Gaps go between the parts, not along the outer edges. With a gap of 10 a half is (1440 − 10)
    // / 2 = 715 wide, a third (1440 − 20) / 3 = 473.33 and a sixth (1440 − 50) / 6 = 231.67; a
    // part spanning several also takes in the gaps between them, so two thirds are 2 × 473.33 + 10
    // = 956.67. `larger` and `smaller` scale the size by 1.1 and 0.9 and centre it in the area:
    // 720 − 880 / 2 = 280. `stash` leaves 24 points showing: 1440 − 24 = 1416.
    const std::vector<Case> cases = {
        {A::leftHalf, 10, {0, 25, 715, 875}},
        {A::rightHalf, 10, {725, 25, 715, 875}},
        {A::topHalf, 10, {0, 467.5, 1440, 432.5}},
        {A::bottomHalf, 10, {0, 25, 1440, 432.5}},
        {A::topLeft, 10, {0, 467.5, 715, 432.5}},
        {A::bottomRight, 10, {725, 25, 715, 432.5}},
        {A::centerThird, 10, {483.3333333333333, 25, 473.3333333333333, 875}},
        {A::firstThird, 10, {0, 25, 473.3333333333333, 875}},
        {A::lastThird, 10, {966.6666666666666, 25, 473.3333333333333, 875}},
        {A::leftTwoThirds, 10, {0, 25, 956.6666666666666, 875}},
        {A::rightTwoThirds, 10, {483.3333333333333, 25, 956.6666666666666, 875}},
        {A::firstFourth, 10, {0, 25, 352.5, 875}},
        {A::lastFourth, 10, {1087.5, 25, 352.5, 875}},
        {A::firstSixth, 10, {0, 25, 231.66666666666666, 875}},
        {A::thirdSixth, 10, {483.3333333333333, 25, 231.66666666666666, 875}},
        {A::lastSixth, 10, {1208.3333333333333, 25, 231.66666666666666, 875}},
        {A::leftFiveSixths, 10, {0, 25, 1198.3333333333333, 875}},
        {A::rightFiveSixths, 10, {241.66666666666666, 25, 1198.3333333333333, 875}},
        {A::grid3x3Center, 10, {483.3333333333333, 320, 473.3333333333333, 285}},
        {A::grid2x2BL, 10, {0, 25, 715, 432.5}},
        {A::grid2x2TR, 10, {725, 467.5, 715, 432.5}},
        {A::almostMaximize, 10, {24, 49, 1392, 827}},
        {A::maximize, 10, {0, 25, 1440, 875}},
        {A::fillLeft, 10, {0, 25, 715, 875}},
        {A::fillRight, 10, {725, 25, 715, 875}},
        // The window's own frame matters for these.
        {A::center, 10, {320, 162.5, 800, 600}},
        {A::throwRight, 10, {640, 200, 800, 600}},
        {A::throwLeft, 10, {0, 200, 800, 600}},
        {A::stash, 10, {1416, 200, 800, 600}},
        {A::larger, 10, {280, 132.5, 880, 660}},
        {A::smaller, 10, {360, 192.5, 720, 540}},
        {A::maximizeHeight, 10, {100, 25, 800, 875}},
        {A::maximizeWidth, 10, {0, 200, 1440, 600}},
        // A negative gap behaves as none.
        {A::leftHalf, -5, {0, 25, 720, 875}},
        {A::centerThird, -5, {480, 25, 480, 875}},
    };
    for (const auto &c : cases) {
        auto frame = targetFrame(c.action, kU, kF, c.gap);
        // Ends the test before an empty optional is dereferenced.
        ASSERT_TRUE(frame.has_value()) << rawValue(c.action).toStdString();
        expectRect(*frame, c.expected, rawValue(c.action).toStdString() + " gap " + std::to_string(c.gap));
    }
}

TEST(SnapFrameGeometry, ActionsWithoutFormulaGiveNone)
{
    for (A a : {A::nextDisplay, A::previousDisplay, A::restore, A::cycleLeft, A::cycleRight, A::cycleMaximize,
                A::unstash, A::cascadeApp, A::tileApp, A::saveLayout, A::restoreLayout})
        EXPECT_FALSE(targetFrame(a, kU, kF, 0)) << rawValue(a).toStdString();
    // Every other action has a frame.
    int withFrame = 0;
    // Adds 1 for each action that has a frame. A new action changes the total of 53, and one
    // without a formula also belongs in the list above.
    for (A a : allWindowSnapActions()) withFrame += targetFrame(a, kU, kF, 0).has_value();
    EXPECT_EQ(withFrame, 53 - 11);
}

TEST(SnapFrameGeometry, PortraitThirdsAreRowsOtherActionsUnchanged)
{
    const QRectF portrait(0, 0, 1080, 1920);
    // The rows count from the bottom, as y does: the first third starts at y = 0 and the last at
    // 1280.
    expectRect(*targetFrame(A::firstThird, portrait, kF, 0), {0, 0, 1080, 640}, "firstThird");
    expectRect(*targetFrame(A::centerThird, portrait, kF, 0), {0, 640, 1080, 640}, "centerThird");
    expectRect(*targetFrame(A::lastThird, portrait, kF, 0), {0, 1280, 1080, 640}, "lastThird");
    expectRect(*targetFrame(A::leftHalf, portrait, kF, 0), {0, 0, 540, 1920}, "leftHalf");
    EXPECT_FALSE(portraitThirdFrame(A::leftHalf, portrait, 0));
    EXPECT_FALSE(portraitThirdFrame(A::firstThird, kU, 0));  // landscape
}

TEST(SnapFrameGeometry, StashStripAndDegenerateInput)
{
    // A window narrower than the strip keeps an 8-point strip.
    auto narrow = targetFrame(A::stash, kU, QRectF(100, 200, 6, 300), 0);
    // 1440 − 8 = 1432, so the whole 6-point window stays in view.
    expectRect(*narrow, {1432, 200, 6, 300}, "narrow stash");
    // Stashing keeps the vertical position pulled inside the area.
    auto low = targetFrame(A::stash, kU, QRectF(100, -50, 800, 600), 0);
    // The window's y of −50 is raised to 25, the bottom of the area.
    expectRect(*low, {1416, 25, 800, 600}, "low stash");
    // A gap larger than the area gives negative widths, as computed.
    auto thirds = targetFrame(A::firstThird, QRectF(0, 0, 100, 100), kF, 64);
    // Two gaps of 64 take 128 of the 100 points: (100 − 128) / 3 = −9.33. Callers have to expect
    // such a width.
    EXPECT_NEAR(thirds->width(), -9.3333333, 1e-6);
    // An inset larger than the area gives none rather than a null rectangle.
    EXPECT_FALSE(targetFrame(A::almostMaximize, QRectF(0, 0, 40, 400), kF, 0));
    // 8 points on each side need more than 16, and there are only 10.
    EXPECT_FALSE(insetRect(QRectF(0, 0, 10, 10), 8));
    EXPECT_TRUE(usableVisibleFrame(QRectF(0, 0, 100, 100), QRectF(0, 0, 10, 10)).isEmpty());
}

TEST(SnapFrameGeometry, UsableVisibleFrameInsetRule)
{
    // An area well short of the display in either direction is inset by 8 points on each side. 800
    // of 900 points is short enough, 875 of 900 is not, and 1200 of 1440 is short in width.
    // Without a display size there is nothing to compare, and the area stays as it is.
    const QRectF display(0, 0, 1440, 900);
    expectRect(usableVisibleFrame(display, QRectF(0, 0, 1440, 800)), {8, 8, 1424, 784}, "ratio 0.889");
    expectRect(usableVisibleFrame(display, QRectF(0, 0, 1440, 875)), {0, 0, 1440, 875}, "ratio 0.972");
    expectRect(usableVisibleFrame(display, QRectF(100, 0, 1200, 900)), {108, 8, 1184, 884}, "narrow");
    expectRect(usableVisibleFrame(QRectF(), QRectF(0, 0, 10, 10)), {0, 0, 10, 10}, "no display size");
}

TEST(SnapFrameGeometry, FitScaleGridMove)
{
    // The size is cut to the area first and the place corrected after that: 2000 becomes 1440 and
    // x becomes 0. Past the far edges the window is pulled back by its own size: 1440 − 200 = 1240
    // and 900 − 200 = 700.
    expectRect(fitFrameInside(QRectF(-50, 10, 2000, 500), kU), {0, 25, 1440, 500}, "fit");
    expectRect(fitFrameInside(QRectF(100, 100, 200, 200), kU), {100, 100, 200, 200}, "inside unchanged");
    expectRect(fitFrameInside(QRectF(1400, 880, 200, 200), kU), {1240, 700, 200, 200}, "past max");

    // Factors are clamped to 0.2 … 2.5.
    expectRect(scaledFrame(QRectF(0, 0, 100, 100), 10, QRectF(0, 0, 1000, 1000)), {375, 375, 250, 250}, "clamp up");
    // The scaled window is centred in the area rather than kept in place: (1000 − 20) / 2 = 490.
    expectRect(scaledFrame(QRectF(0, 0, 100, 100), 0.01, QRectF(0, 0, 1000, 1000)), {490, 490, 20, 20}, "clamp down");

    // Three windows take a grid of two columns and two rows, filled from the top left. The top row
    // has y = 400, and the fourth cell stays empty.
    const auto three = gridFrames(3, QRectF(0, 0, 1000, 800), 0);
    ASSERT_EQ(three.size(), 3u);
    expectRect(three[0], {0, 400, 500, 400}, "grid 0");
    expectRect(three[1], {500, 400, 500, 400}, "grid 1");
    expectRect(three[2], {0, 0, 500, 400}, "grid 2");
    EXPECT_TRUE(gridFrames(0, QRectF(0, 0, 10, 10), 0).empty());
    const auto two = gridFrames(2, QRectF(0, 0, 1000, 800), 10);
    expectRect(two[1], {505, 0, 495, 800}, "grid two");
    // Five windows take three columns and two rows, so index 4 is the middle cell of the bottom
    // row.
    const auto five = gridFrames(5, QRectF(0, 0, 900, 800), 0);
    // For the move below, x is a tenth of the way across the source: 1000 + 0.1 × 2000 = 1200. The
    // width is 0.4 × 2000 = 800. A source without a size allows no such ratio, so the window is
    // cut to the destination and centred there.
    expectRect(five[4], {300, 0, 300, 400}, "grid five, last cell");

    // Relative place and size kept between displays.
    expectRect(frameMovedToDisplay(QRectF(100, 100, 400, 300), QRectF(0, 0, 1000, 1000), QRectF(1000, 0, 2000, 500)),
               {1200, 50, 800, 150}, "moved");
    // A zero-size source centres the window on the destination.
    expectRect(frameMovedToDisplay(QRectF(0, 0, 4000, 300), QRectF(0, 0, 0, 0), QRectF(1000, 0, 2000, 500)),
               {1000, 100, 2000, 300}, "centred");
}

TEST(SnapFrameGeometry, CyclesAndIndices)
{
    const std::vector<A> list = {A::maximize, A::almostMaximize, A::center};
    EXPECT_EQ(nextCycleAction(A::almostMaximize, list), A::center);
    EXPECT_EQ(nextCycleAction(A::center, list), A::maximize);
    // An action that isn't in the list starts the cycle at its first entry, as no previous action
    // does.
    EXPECT_EQ(nextCycleAction(A::leftHalf, list), A::maximize);
    EXPECT_EQ(nextCycleAction(std::nullopt, list), A::maximize);
    EXPECT_EQ(nextCycleAction(A::center, {}), std::nullopt);

    EXPECT_EQ(wrappedIndex(0, 3, -1), 2);
    EXPECT_EQ(wrappedIndex(2, 3, 1), 0);
    // The remainder of −7 by 3 is −1 in C++, so 3 has to be added to reach index 2.
    EXPECT_EQ(wrappedIndex(-7, 3, 0), 2);
    // With no entries the result is 0, not a division by zero. The caller still has to check that
    // the list isn't empty before using it.
    EXPECT_EQ(wrappedIndex(5, 0, 1), 0);

    EXPECT_EQ(screenIndexOf(7, {3, 7, 9}), 1);
    EXPECT_EQ(screenIndexOf(8, {3, 7, 9}), std::nullopt);
}

}  // namespace
