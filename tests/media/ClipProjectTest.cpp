/*
 * Checks the arithmetic of a clip project: how trim, cuts and split points are put in order, which
 * stretches of the source are kept, and how times map between source and output. Most tests build
 * a project, let normalize() clamp and merge it, and compare the result with worked numbers close
 * to the tolerances. Others write fields directly and skip that step, to see what the unnormalised
 * values do. The last test walks the undo history, which stores whole projects.
 */
#include "shared/ClipProject.h"
#include "media/ClipProjectHistory.h"

#include <QJsonArray>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Segments = std::vector<ClipProject::Segment>;

// Without a trimOut the range runs to the end of the source. The cuts are stored as given, not
// through addCutout, so normalize() meets overlapping, reversed and overlong ones itself.
ClipProject projectWith(double duration, std::vector<std::pair<double, double>> cuts, double trimIn = 0,
                        std::optional<double> trimOut = std::nullopt)
{
    ClipProject p = ClipProject::make(QStringLiteral("/videos/talk.mp4"), 30, duration);
    p.trimIn = trimIn;
    p.trimOut = trimOut.value_or(duration);
    for (auto [s, e] : cuts) p.cutouts.push_back(ClipCutout{QUuid::createUuid(), s, e});
    p.normalize();
    return p;
}

}  // namespace

TEST(ClipProject, NewProjectClampsDurationAndFrameRate)
{
    // NaN compares false with everything, so a plain test for a negative duration would let it
    // through.
    for (double bad : {-1.0, std::numeric_limits<double>::quiet_NaN()}) {
        const ClipProject p = ClipProject::make(QStringLiteral("/v/a b.mov"), 0, bad);
        EXPECT_EQ(p.sourceFileName, QStringLiteral("a b.mov"));
        EXPECT_EQ(p.duration, 0);
        EXPECT_EQ(p.trimOut, 0);
        EXPECT_EQ(p.outputFPS, 1);
        EXPECT_TRUE(p.keptSegments().empty());
        EXPECT_EQ(p.exportValidationMessage(), QStringLiteral("Source has no duration"));
    }
}

TEST(ClipProject, CutoutsMergeClipAndLeaveKeptSegments)
{
    struct Case {
        const char *name;
        std::vector<std::pair<double, double>> cuts;
        Segments kept;
        size_t cutoutCount;
    };
    // Cuts from 2 to 3 and 3.0005 to 4 become one from 2 to 4, but a gap of 0.002 s stays as a
    // kept segment. A cut from 9.98 to 12 is first clipped to end at 10, and the 0.02 s left is
    // too short to count.
    const Case cases[] = {
        {"overlapping merge", {{2, 3}, {2.9995, 5}}, {{0, 2}, {5, 10}}, 1},
        {"gap of 0.0005 merges", {{2, 3}, {3.0005, 4}}, {{0, 2}, {4, 10}}, 1},
        {"gap of 0.002 stays", {{2, 3}, {3.002, 4}}, {{0, 2}, {3, 3.002}, {4, 10}}, 2},
        {"clipped to trim and too short", {{9.98, 12}}, {{0, 10}}, 0},
        {"reversed span dropped", {{5, 4}}, {{0, 10}}, 0},
        {"whole range cut", {{0, 10}}, {}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ClipProject p = projectWith(10, c.cuts);
        EXPECT_EQ(p.cutouts.size(), c.cutoutCount);
        const Segments kept = p.keptSegments();
        ASSERT_EQ(kept.size(), c.kept.size());
        for (size_t i = 0; i < kept.size(); ++i) {
            EXPECT_NEAR(kept[i].start, c.kept[i].start, 1e-12);
            EXPECT_NEAR(kept[i].end, c.kept[i].end, 1e-12);
        }
    }
    ClipProject merged = ClipProject::make(QStringLiteral("a.mp4"), 30, 10);
    const QUuid first = QUuid::createUuid();
    // The merged cut keeps the id of the earlier one, so a reference to that cut stays valid. It
    // spans 2 to 5, leaving 10 - 3 = 7 s.
    merged.cutouts = {{first, 2, 3}, {QUuid::createUuid(), 2.9995, 5}};
    merged.normalize();
    ASSERT_EQ(merged.cutouts.size(), 1u);
    EXPECT_EQ(merged.cutouts[0].id, first);
    EXPECT_EQ(merged.cutouts[0].end, 5);
    EXPECT_DOUBLE_EQ(merged.keptDuration(), 7);
}

TEST(ClipProject, AddRemoveAndFindCutouts)
{
    ClipProject p = ClipProject::make(QStringLiteral("a.mp4"), 30, 10);
    // addCutout swaps ends given in reverse, whereas normalize() drops a reversed cut.
    p.addCutout(5, 4);
    ASSERT_EQ(p.cutouts.size(), 1u);
    EXPECT_EQ(p.cutouts[0].start, 4);
    EXPECT_EQ(p.cutouts[0].end, 5);
    const ClipProject before = p;
    // A span of 0.04 s is too short to add, and the project stays exactly as it was.
    p.addCutout(4, 4.04);
    EXPECT_EQ(p, before);

    // Unknown id: false, and not even normalised.
    ClipProject raw = ClipProject::make(QStringLiteral("a.mp4"), 30, 10);
    // An impossible value serves as a tell-tale: normalising would pull it back to 10.
    raw.trimOut = 99;
    EXPECT_FALSE(raw.removeCutout(QUuid::createUuid()));
    EXPECT_EQ(raw.trimOut, 99);
    EXPECT_TRUE(p.removeCutout(p.cutouts[0].id));
    EXPECT_TRUE(p.cutouts.empty());

    const ClipProject q = projectWith(10, {{2, 3}});
    // The search reaches about a millisecond beyond either end of the cut: 3.0009 still finds it,
    // 3.0011 does not.
    EXPECT_TRUE(q.cutoutAt(1.9995));
    EXPECT_TRUE(q.cutoutAt(3.0009));
    EXPECT_FALSE(q.cutoutAt(3.0011));
}

TEST(ClipProject, NormaliseClampsTrimSplitsAndPendingMark)
{
    ClipProject p = ClipProject::make(QStringLiteral("a.mp4"), 30, 10);
    p.trimIn = -2;
    p.trimOut = 12;
    // Splits on the trim's ends, 0 and 10, divide nothing and go. The rest are sorted, and the
    // double 3 is kept.
    p.splitPoints = {7, 0, 3, 10, 3};
    p.pendingCutStart = 11;
    p.normalize();
    EXPECT_EQ(p.trimIn, 0);
    EXPECT_EQ(p.trimOut, 10);
    EXPECT_EQ(p.splitPoints, (std::vector<double>{3, 3, 7}));
    EXPECT_EQ(p.pendingCutStart, 10);
}

TEST(ClipProject, ValidationMessages)
{
    // A range of 0.5 ms and a range cut away completely give the same message.
    EXPECT_EQ(projectWith(10, {}, 1, 1.0005).exportValidationMessage(), QStringLiteral("Trimmed range is too short"));
    EXPECT_EQ(projectWith(10, {{0, 10}}).exportValidationMessage(), QStringLiteral("Trimmed range is too short"));
    ClipProject p = ClipProject::make(QStringLiteral("a.mp4"), 30, 10);
    // Set without normalising, which would clamp it to 10. An overrun of 0.005 s is tolerated, one
    // of 0.02 s is not.
    p.trimOut = 10.005;
    EXPECT_EQ(p.exportValidationMessage(), std::nullopt);
    p.trimOut = 10.02;
    EXPECT_EQ(p.exportValidationMessage(), QStringLiteral("Trim is out of bounds"));
}

TEST(ClipProject, TimeMapsBetweenSourceAndOutput)
{
    const Segments kept{{0, 2}, {5, 10}};
    struct Case {
        double in;
        std::optional<double> out;
    };
    // Source second 6 lies 1 s into the second segment, after 2 s of output, hence 3. A time
    // inside the cut has no output time, but 4.9996 is near enough to 5 to snap to that segment's
    // start.
    for (const Case &c : {Case{6, 3}, Case{3.5, std::nullopt}, Case{4.9996, 2}, Case{10.0004, 7}, Case{10.001, std::nullopt}}) {
        SCOPED_TRACE(c.in);
        const auto out = ClipProject::outputTime(kept, c.in);
        ASSERT_EQ(out.has_value(), c.out.has_value());
        if (out) {
            EXPECT_NEAR(*out, *c.out, 1e-9);
        }
    }
    // At the join, output second 2 gives the end of the first segment, not the start of the next
    // at 5. Times beyond the output clamp to its ends.
    for (const Case &c : {Case{2, 2}, Case{2.5, 5.5}, Case{50, 10}, Case{-1, 0}}) {
        SCOPED_TRACE(c.in);
        EXPECT_NEAR(ClipProject::sourceTime(kept, c.in).value(), *c.out, 1e-9);
    }
    EXPECT_FALSE(ClipProject::sourceTime({}, 1));
    EXPECT_FALSE(ClipProject::outputTime({}, 1));
}

TEST(ClipProject, GifSampleTimes)
{
    const ClipProject p = projectWith(10, {{2, 5}});
    const auto times = p.gifSampleTimes(12, 48);
    ASSERT_EQ(times.size(), 48u);
    EXPECT_EQ(times.front(), 0);
    EXPECT_NEAR(times.back(), 10, 1e-9);
    // The 48 samples include both ends of the 7 s kept, so they lie 7/47 s apart.
    EXPECT_NEAR(times[1], 7.0 / 47, 1e-9);
    for (double t : times) EXPECT_FALSE(t > 2 + 1e-9 && t < 5 - 1e-9) << t;  // never inside the cut

    // A range of 0.04 s still gives one sample, at its start.
    const ClipProject tiny = projectWith(10, {}, 3, 3.04);
    EXPECT_EQ(tiny.gifSampleTimes(12, 48), std::vector<double>{3});
}

TEST(ClipProject, FormatClipTime)
{
    // Tenths are cut off, not rounded: 59.96 shows as 59.9. In floating point 1.2 - 0.9 falls just
    // below 0.3 and must still show as 0.3. Minutes run past 60 without an hours field.
    const std::pair<double, const char *> cases[] = {
        {75.25, "1:15.2"}, {3725, "62:05.0"}, {-3, "0:00.0"}, {1.2 - 0.9, "0:00.3"}, {59.96, "0:59.9"},
        {std::numeric_limits<double>::quiet_NaN(), "0:00.0"}};
    for (auto [t, text] : cases) EXPECT_EQ(formatClipTime(t), QString::fromLatin1(text)) << t;
}

TEST(ClipProject, JsonRoundTripAndStrictReading)
{
    ClipProject p = projectWith(10, {{2, 3}});
    p.pendingCutStart = 4;
    p.splitPoints = {6};
    const auto back = ClipProject::fromJson(p.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, p);
    EXPECT_TRUE(p.toJson().value(QStringLiteral("cutouts")).toArray()[0].toObject().value(QStringLiteral("id")).toString()
                    == p.cutouts[0].id.toString(QUuid::WithoutBraces).toUpper());
    QJsonObject broken = p.toJson();
    // A number where a boolean belongs fails the whole reading, as does a missing trimIn; a
    // missing pendingCutStart or an unknown key does not.
    broken.insert(QStringLiteral("muted"), 1);
    EXPECT_FALSE(ClipProject::fromJson(broken));
    broken = p.toJson();
    broken.remove(QStringLiteral("trimIn"));
    EXPECT_FALSE(ClipProject::fromJson(broken));
    broken = p.toJson();
    broken.remove(QStringLiteral("pendingCutStart"));
    broken.insert(QStringLiteral("unknown"), true);
    EXPECT_TRUE(ClipProject::fromJson(broken));
}

TEST(ClipProjectHistory, UndoRedoAndLimit)
{
    ClipProjectHistory h;
    const ClipProject a = projectWith(10, {});
    EXPECT_FALSE(h.undo(a));
    const ClipProject b = projectWith(10, {{1, 2}});
    // The state before the edit is recorded. undo() then takes the current state, which it keeps
    // for redo(), and hands back the recorded one.
    h.record(a);
    const auto undone = h.undo(b);
    ASSERT_TRUE(undone);
    EXPECT_EQ(*undone, a);
    const auto redone = h.redo(*undone);
    ASSERT_TRUE(redone);
    EXPECT_EQ(*redone, b);
    EXPECT_FALSE(h.redo(b));

    ClipProjectHistory full;
    // The durations run from 10 to 60, which tells the steps apart: with 51 recorded and room for
    // 50, the one of 10 s drops out.
    for (int i = 0; i < 51; ++i) full.record(projectWith(10 + i, {}));
    EXPECT_EQ(full.undoStack.size(), 50u);
    EXPECT_EQ(full.undoStack.front().duration, 11);  // the first step went
    // A redo step is put in by hand so that the next record() can be seen to clear it.
    full.redoStack.push_back(a);
    full.record(a);
    EXPECT_TRUE(full.redoStack.empty());
}
