/*
 * Pins down the fixed names and numbers of the capture modes and choices, and the arithmetic of
 * the rectangle helpers. The mode names are checked in both directions, to text and back, and
 * unknown input must give no value. The rectangle tests share expectRect and tables of input and
 * expected output, with rows for negative sizes and, where a ratio or step is taken, for unusable
 * values of it.
 */
#include "shared/CaptureMode.h"
#include "capture/RectHelpers.h"

#include "common/QtPrinters.h"
#include <gtest/gtest.h>

namespace {

// Compares the four numbers one by one, so a failure shows which of them is off. EXPECT_DOUBLE_EQ
// tolerates the last-digit noise of sums such as 1.3 + 5.
void expectRect(const QRectF &got, const QRectF &want, const char *what)
{
    EXPECT_DOUBLE_EQ(got.x(), want.x()) << what;
    EXPECT_DOUBLE_EQ(got.y(), want.y()) << what;
    EXPECT_DOUBLE_EQ(got.width(), want.width()) << what;
    EXPECT_DOUBLE_EQ(got.height(), want.height()) << what;
}

TEST(CaptureMode, RawValuesTitlesAndDecoding)
{
    struct Row { CaptureMode mode; const char *raw; const char *name; };
    const Row rows[] = {
        {CaptureMode::area, "area", "Capture Area"},
        {CaptureMode::window, "window", "Capture Window"},
        {CaptureMode::fullscreen, "fullscreen", "Capture Fullscreen"},
        {CaptureMode::allDisplays, "allDisplays", "Capture All Displays"},
        {CaptureMode::timed, "timed", "Timed Capture"},
        {CaptureMode::freezeThenSelect, "freezeThenSelect", "Freeze & Select"},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(rawValue(r.mode), r.raw);
        EXPECT_EQ(displayName(r.mode), r.name);
        EXPECT_EQ(captureModeFromRaw(r.raw), r.mode);
    }
    // Decoding is case-sensitive and has no default: "Area" isn't "area", and an empty string is
    // no mode.
    EXPECT_FALSE(captureModeFromRaw("Area").has_value());
    EXPECT_FALSE(captureModeFromRaw("").has_value());
}

TEST(CaptureChoice, ResponsesMapToChoicesOrCancel)
{
    EXPECT_EQ(captureChoiceFromResponse(1000), CaptureChoice::area);
    EXPECT_EQ(captureChoiceFromResponse(1001), CaptureChoice::window);
    EXPECT_EQ(captureChoiceFromResponse(1002), CaptureChoice::fullscreen);
    // Any other response is a cancel, including the number right after the last choice.
    EXPECT_FALSE(captureChoiceFromResponse(1003).has_value());
    EXPECT_FALSE(captureChoiceFromResponse(0).has_value());
    EXPECT_EQ(title(CaptureChoice::fullscreen), "Fullscreen");
}

TEST(RectHelpers, ClampRect)
{
    const QRectF bounds(0, 0, 100, 100);
    struct Row { QRectF in; QRectF want; const char *what; };
    // Edges are clamped, not the position: -10 to 40 becomes 0 to 40, so the width shrinks from 50
    // to 40. A rectangle wholly outside has both edges on the same border, hence a width or height
    // of 0 there.
    const Row rows[] = {
        {{-10, -10, 50, 50}, {0, 0, 40, 40}, "overlap top-left"},
        {{150, 20, 30, 30}, {100, 20, 0, 30}, "wholly right: zero wide on the edge"},
        {{40, 40, -50, -50}, {0, 0, 40, 40}, "negative size standardised first"},
        {{10, 10, 20, 20}, {10, 10, 20, 20}, "inside unchanged"},
        {{-50, 120, 300, 10}, {0, 100, 100, 0}, "below and wider"},
    };
    for (const auto &r : rows) expectRect(clampRect(r.in, bounds), r.want, r.what);
}

TEST(RectHelpers, FitRectToAspect)
{
    struct Row { QRectF in; double ratio; QRectF want; const char *what; };
    // The side that has to change less is adjusted, and the top-left corner stays. For 100x40 at
    // ratio 2 the width would drop by 20 to 80, but the height grows by only 10 to 50, so the
    // height moves. For 100x10 at 0.5 the width loses 95 where the height would gain 190, so the
    // width moves.
    const Row rows[] = {
        {{0, 0, 100, 100}, 2, {0, 0, 100, 50}, "height moves less"},
        {{0, 0, 100, 40}, 2, {0, 0, 100, 50}, "10 points against 20"},
        {{0, 0, 10, 100}, 2, {0, 0, 10, 5}, "tie-free: height again"},
        {{0, 0, 100, 10}, 0.5, {0, 0, 5, 10}, "width moves less"},
        {{5, 5, 30, 20}, 0, {5, 5, 30, 20}, "ratio 0 unchanged"},
        {{35, 25, -30, -20}, -1, {5, 5, 30, 20}, "negative ratio: standardised"},
        {{0, 0, 100, 50}, std::nan(""), {0, 0, 100, 50}, "not a number"},
    };
    for (const auto &r : rows) expectRect(fitRectToAspect(r.in, r.ratio), r.want, r.what);
}

TEST(RectHelpers, SnapRectToPixelGrid)
{
    struct Row { QRectF in; double step; QRectF want; const char *what; };
    // With step 1 the edges 0.4 and 10.6 round to 0 and 11, which makes the width 11, though the
    // size 10.2 alone would round to 10. With step 0.5, 1.25 is 2.5 steps and goes to 3 steps, or
    // 1.5; -1.25 goes to -1.5. A step of 0 or less rounds nothing, but a negative size is still
    // turned round.
    const Row rows[] = {
        {{0.4, 0.4, 10.2, 10.2}, 1, {0, 0, 11, 11}, "edges, not size, are rounded"},
        {{1.25, -1.25, 1, 1}, 0.5, {1.5, -1.5, 1.0, 1.0}, "halves away from zero"},
        {{3.3, 3.3, 0.1, 0.1}, 10, {0, 0, 0, 0}, "never negative"},
        {{1.3, 2.7, 5, 5}, 0, {1.3, 2.7, 5, 5}, "step 0 leaves edges"},
        {{6.3, 7.7, -5, -5}, -2, {1.3, 2.7, 5, 5}, "negative step: standardised"},
    };
    for (const auto &r : rows) expectRect(snapRectToPixelGrid(r.in, r.step), r.want, r.what);
}

}  // namespace
