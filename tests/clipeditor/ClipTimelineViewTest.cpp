/*
 * Drives a ClipTimelineView with synthetic mouse events and checks what it draws and reports. The
 * fixture closes the loop an editor would: the view's write callbacks change the inputs, which go
 * straight back through setInputs, so the next mouse step starts from the values just written.
 * Seeks and keyframe selections are logged in order, and drag begins are counted as undo steps.
 * The removed spans are tested apart from this, through a static function that needs no widget.
 */
#include "clipeditor/ClipTimelineView.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// The editor's side of the timeline: the bindings write back into these
// inputs as a project would, and every callback is logged in order.
struct TimelineFixture : ::testing::Test {
    ClipTimelineView::Inputs in;
    std::vector<std::string> log;
    int dragBegins = 0;
    std::unique_ptr<ClipTimelineView> view;

    // Has to run before anything else uses the view. With the default width, a ten-second clip
    // gets 50 points a second, so at(250) is 5 s.
    void make(double duration, double trimIn, double trimOut, int width = 500)
    {
        in.duration = duration;
        in.trimIn = trimIn;
        in.trimOut = trimOut;
        ClipTimelineView::Callbacks cb;
        // The in-point is floored at 0 by this binding, while the out-point is stored as it comes,
        // so its upper limit has to be kept by the view.
        cb.writeTrimIn = [this](double t) { in.trimIn = std::max(t, 0.0); view->setInputs(in); };
        cb.writeTrimOut = [this](double t) { in.trimOut = t; view->setInputs(in); };
        cb.writePlayhead = [this](double t) { in.playhead = t; view->setInputs(in); };
        // std::to_string writes six decimals, hence entries such as "seek 5.000000".
        cb.onSeek = [this](double t) { log.push_back("seek " + std::to_string(t)); };
        cb.onSelectPipKeyframe = [this](double t) { log.push_back("keyframe " + std::to_string(t)); };
        cb.onTrimDragBegin = [this] { ++dragBegins; };
        view = std::make_unique<ClipTimelineView>(std::move(cb), ClipTimelineView::Palette{});
        view->resize(width, view->sizeHint().height());
        view->setInputs(in);
    }
    int trackY() const { return int(ClipTimelineView::kTopMargin + ClipTimelineView::kTrackHeight / 2); }
    // The cast drops the fraction: 392.5 becomes 392.
    QPoint at(double x) const { return {int(x), trackY()}; }
    // Returns copies, so a result stays usable after the next setInputs.
    std::vector<ClipTimelineView::Element> named(const QString &id) const
    {
        std::vector<ClipTimelineView::Element> out;
        for (const auto &e : view->elements())
            if (e.identifier == id) out.push_back(e);
        return out;
    }
};

ClipCutout cut(double a, double b) { return {QUuid::createUuid(), a, b}; }

}  // namespace

TEST(ClipTimelineGeometry, RemovedSpansFollowTheTrimAndTheMergedCuts)
{
    using Spans = std::vector<std::pair<double, double>>;
    // Cuts may come unsorted: 5-7, 2-4 and 3-6 join into 2-7. A cut is limited to the trimmed
    // range but not joined with the removed tail: with the out-point at 8, a cut from 7 to 9.5
    // gives 7-8 and then 8-10.
    struct Case {
        const char *name;
        double trimIn, trimOut;
        std::vector<ClipCutout> cuts;
        Spans expected;
    } cases[] = {
        {"untouched", 0, 10, {}, {}},
        {"a millisecond at each end", 0.001, 9.999, {}, {}},
        {"head and tail", 1, 9, {}, {{0, 1}, {9, 10}}},
        {"overlapping cuts merge", 0, 10, {cut(5, 7), cut(2, 4), cut(3, 6)}, {{2, 7}}},
        {"a cut past the trim is clipped", 1, 8, {cut(7, 9.5)}, {{0, 1}, {7, 8}, {8, 10}}},
        {"a cut under 0.05 s draws no band", 0, 10, {cut(4, 4.03)}, {}},
    };
    for (const auto &c : cases) {
        ClipTimelineView::Inputs in;
        in.duration = 10;
        in.trimIn = c.trimIn;
        in.trimOut = c.trimOut;
        in.cutouts = c.cuts;
        const auto got = ClipTimelineView::removedSpans(in);
        // Stops the test on a size mismatch, since the loop below indexes both lists by the same
        // counter.
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, c.expected[i].first, 1e-9) << c.name;
            EXPECT_NEAR(got[i].second, c.expected[i].second, 1e-9) << c.name;
        }
    }
}

TEST_F(TimelineFixture, MarkersComeFromTheStoredCutsAndThePendingBandNeedsDistance)
{
    make(10, 0, 10);
    // The first cut lasts 0.03 s, too short for a band but still marked at both ends. That makes
    // one band and four scissors for two cuts.
    in.cutouts = {cut(4, 4.03), cut(6, 8)};
    in.pendingCutStart = 2.0;
    // Only 0.03 s from the pending start, so the start marker shows without a band.
    in.playhead = 2.03;
    view->setInputs(in);
    EXPECT_EQ(named(QStringLiteral("clipCutoutMarker")).size(), 1u);
    EXPECT_EQ(named(QStringLiteral("clipScissorsMarker")).size(), 4u) << "the short cut keeps its two scissors";
    EXPECT_EQ(named(QStringLiteral("clipPendingCutMarker")).size(), 1u);
    EXPECT_TRUE(named(QStringLiteral("clipPendingCutBand")).empty());
    // The playhead may lie before the pending start. The band then runs from the playhead at 1 s,
    // x 50, to the start at 2 s, x 100.
    in.playhead = 1.0;
    view->setInputs(in);
    const auto band = named(QStringLiteral("clipPendingCutBand"));
    ASSERT_EQ(band.size(), 1u);
    EXPECT_NEAR(band[0].rect.left(), 50, 1e-9);
    EXPECT_NEAR(band[0].rect.right(), 100, 1e-9);

    // A zero duration puts everything at the left edge.
    in = {};
    // Turning a time into a position by dividing by this duration would give no finite number, so
    // the view needs an answer of its own for zero.
    view->setInputs(in);
    EXPECT_EQ(named(QStringLiteral("clipPlayhead"))[0].rect.left(), -1);
    EXPECT_EQ(named(QStringLiteral("clipTrimOut"))[0].rect.center().x(), 0);
}

TEST_F(TimelineFixture, HandleDragsStayApartInsideTheClipWithOneUndoStepPerDrag)
{
    make(10, 2, 8);  // 50 points a second
    // The in-handle dragged right past the out-handle stops 0.05 s before it.
    QTest::mousePress(view.get(), Qt::LeftButton, {}, at(100));
    QTest::mouseMove(view.get(), at(300));
    QTest::mouseMove(view.get(), at(490));
    // The drag keeps the handle it began with, even with the pointer at 490, well past the
    // out-handle at 400.
    EXPECT_EQ(view->dragKind(), ClipTimelineView::DragKind::start);
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, at(490));
    // The pointer's 9.8 s is cut back to the out-point less the gap: 8 - 0.05 = 7.95.
    EXPECT_NEAR(in.trimIn, 7.95, 1e-9);
    EXPECT_EQ(dragBegins, 1);
    EXPECT_EQ(log.back(), "seek 7.950000");
    EXPECT_FALSE(view->dragKind());

    // Back to before 0: held at 0. The handles overlap now; the in-handle's
    // outer half is still its own.
    QTest::mousePress(view.get(), Qt::LeftButton, {}, at(view->xForTime(in.trimIn) - 5));
    QTest::mouseMove(view.get(), at(-200));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, at(-200));
    EXPECT_EQ(in.trimIn, 0);
    EXPECT_EQ(dragBegins, 2);

    // The out-handle can pass neither the end nor the in-handle.
    in.trimIn = 3;
    view->setInputs(in);
    // The out-point is still 8, so its handle is at 8 × 50 = 400.
    QTest::mousePress(view.get(), Qt::LeftButton, {}, at(400));
    QTest::mouseMove(view.get(), at(700));
    EXPECT_EQ(in.trimOut, 10);
    // Still the same drag, now the other way: the pointer is at 0 s, but the out-point stops at 3
    // + 0.05 = 3.05. Turning round adds no second undo step.
    QTest::mouseMove(view.get(), at(0));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, at(0));
    EXPECT_NEAR(in.trimOut, 3.05, 1e-9);
    EXPECT_EQ(dragBegins, 3);
}

TEST_F(TimelineFixture, ScrubbingSeeksEveryStepPinnedToTheEndsWithoutAnUndoStep)
{
    make(10, 0, 10);
    // The press alone already moves the playhead and seeks, before any movement.
    QTest::mousePress(view.get(), Qt::LeftButton, {}, at(250));
    EXPECT_EQ(in.playhead, 5);
    // Passing over a handle keeps the drag a scrub.
    QTest::mouseMove(view.get(), at(2));
    QTest::mouseMove(view.get(), at(-40));
    EXPECT_EQ(in.playhead, 0);
    QTest::mouseMove(view.get(), at(900));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, at(900));
    EXPECT_EQ(in.playhead, 10);
    EXPECT_EQ(dragBegins, 0);
    // One seek for the press and one for each move: x 2 is 0.04 s, -40 is held at 0 and 900, which
    // would be 18 s, at 10. The release at the same point adds none.
    EXPECT_EQ(log, (std::vector<std::string>{"seek 5.000000", "seek 0.040000", "seek 0.000000", "seek 10.000000"}));
}

TEST_F(TimelineFixture, TappingAKeyframeSelectsItThenSeeks)
{
    make(10, 0, 10);
    in.pipKeyframeTimes = {4.0};
    view->setInputs(in);
    const auto marker = named(QStringLiteral("clipPipKeyframeMarker"));
    ASSERT_EQ(marker.size(), 1u);
    const QPoint centre = marker[0].rect.center().toPoint();
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centre);
    // The order matters here: the selection is reported before the seek. The seek callback only
    // logs, so the playhead would change only if the view also called writePlayhead.
    EXPECT_EQ(log, (std::vector<std::string>{"keyframe 4.000000", "seek 4.000000"}));
    EXPECT_EQ(in.playhead, 0) << "a tap is no scrub";
}
