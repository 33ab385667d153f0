/*
 * Checks the arithmetic of the switcher: how large its panel and tiles become for a number of
 * windows, which windows an arrange preset picks and where it puts them. No window manager takes
 * part: the helpers build entries, the functions under test get them with a size, limit or area,
 * and the returned numbers are compared. Generated entries have their index as id, so an id in a
 * result tells the entry's place in the input. In the arrange tests y grows upwards, so the upper
 * row has the larger y.
 */
#include "switcher/WindowPeekArrange.h"
#include "switcher/WindowPeekPreferences.h"
#include "switcher/WindowPeekSession.h"

#include <gtest/gtest.h>

namespace {

// Fills only the filtered list, which is what the layout counts; all else but the style keeps its
// default.
WindowPeekSession withCount(int n, WindowPeekStyle style = WindowPeekStyle::thumbnails)
{
    WindowPeekSession s;
    s.style = style;
    for (int i = 0; i < n; ++i) {
        WindowPeekEntry e;
        e.id = QString::number(i);
        s.filtered.push_back(e);
    }
    return s;
}

void expectNear(const QSizeF &a, const QSizeF &b)
{
    EXPECT_NEAR(a.width(), b.width(), 0.01);
    EXPECT_NEAR(a.height(), b.height(), 0.01);
}

WindowPeekEntry sized(const QString &id, const QRectF &bounds)
{
    WindowPeekEntry e;
    e.id = id;
    e.bounds = bounds;
    return e;
}

// The default size of 500 × 400 matters to the center preset, which keeps it.
std::vector<WindowPeekEntry> many(int n, const QRectF &bounds = QRectF(0, 0, 500, 400))
{
    std::vector<WindowPeekEntry> out;
    for (int i = 0; i < n; ++i) out.push_back(sized(QString::number(i), bounds));
    return out;
}

void expectRect(const QRectF &a, const QRectF &b)
{
    EXPECT_NEAR(a.x(), b.x(), 0.01);
    EXPECT_NEAR(a.y(), b.y(), 0.01);
    EXPECT_NEAR(a.width(), b.width(), 0.01);
    EXPECT_NEAR(a.height(), b.height(), 0.01);
}

}  // namespace

// A grid takes the square root of the count, rounded up, as its columns if they fit. The panel
// adds 12 between tiles, 48 to the width and 104 to the height: twenty windows give 5 × 120 + 4 ×
// 12 + 48 = 696 by 4 × 78 + 3 × 12 + 104 = 452.
TEST(SwitcherLayout, MetricsForTheDefaultMaximum)
{
    struct Case {
        const char *name;
        WindowPeekSession session;
        QSizeF maximum;
        int columns, rows;
        QSizeF tile, panel;
        bool list;
    };
    // Three windows are far below the threshold, so only the flag can make this a list.
    auto forced = withCount(3);
    forced.forceCompactList = true;
    forced.listDirection = WindowPeekListDirection::horizontal;
    auto fixedThumbs = withCount(4);
    fixedThumbs.autoSize = false;
    auto fixedIcons = withCount(10, WindowPeekStyle::appIcons);
    fixedIcons.autoSize = false;
    // A threshold of zero or less turns the automatic list off: forty windows stay a grid, while
    // thirty-six become a list by default.
    auto noThreshold = withCount(40);
    noThreshold.compactThreshold = 0;
    auto negativeThreshold = withCount(40);
    negativeThreshold.compactThreshold = -2;
    const QSizeF m(1040, 720);
    // No windows are laid out like one. "narrow" drops to one column because two need 2 × 174.55 +
    // 12 + 48 = 409.1, more than 400; its nine rows would then pass 720, so the panel height stops
    // there. The horizontal list takes the whole maximum width, although its three tiles need only
    // 672.
    const std::vector<Case> cases = {
        {"none", withCount(0), m, 1, 1, {253.33, 158.33}, {301.33, 262.33}, false},
        {"one", withCount(1), m, 1, 1, {253.33, 158.33}, {301.33, 262.33}, false},
        {"three", withCount(3), m, 2, 2, {261.82, 163.91}, {583.64, 443.82}, false},
        {"six", withCount(6), m, 3, 2, {229.09, 144.55}, {759.27, 405.09}, false},
        {"nine", withCount(9), m, 3, 3, {174.55, 111.27}, {595.64, 461.82}, false},
        {"twenty", withCount(20), m, 5, 4, {120, 78}, {696, 452}, false},
        {"thirty-five", withCount(35), m, 6, 6, {120, 78}, {828, 632}, false},
        {"thirty-six", withCount(36), m, 1, 36, {420, 52}, {468, 720}, true},
        {"titles", withCount(3, WindowPeekStyle::titles), m, 1, 3, {420, 36}, {468, 236}, true},
        {"forced horizontal", forced, m, 3, 1, {200, 52}, {1040, 156}, true},
        {"fixed thumbnails", fixedThumbs, m, 2, 2, {240, 150}, {540, 416}, false},
        {"fixed icons", fixedIcons, m, 4, 3, {88, 96}, {436, 416}, false},
        {"narrow", withCount(9), {400, 720}, 1, 9, {174.55, 111.27}, {222.55, 720}, false},
        {"threshold off", noThreshold, m, 7, 6, {120, 78}, {960, 632}, false},
        {"threshold negative", negativeThreshold, m, 7, 6, {120, 78}, {960, 632}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto l = c.session.layout(c.maximum);
        EXPECT_EQ(l.columns, c.columns);
        EXPECT_EQ(l.rows, c.rows);
        EXPECT_EQ(l.isList, c.list);
        expectNear(l.tileSize, c.tile);
        expectNear(l.panelSize, c.panel);
    }
    // A large area is capped at the 1040 × 720 used above; a small one gives a panel smaller than
    // itself on both sides.
    expectNear(windowPeekMaximumPanelSize({1920, 1050}), {1040, 720});
    expectNear(windowPeekMaximumPanelSize({1000, 600}), {920, 492});
}

TEST(SwitcherArrange, PresetsByRawValueAndTitle)
{
    ASSERT_EQ(allWindowPeekArrangePresets().size(), 15u);
    for (auto p : allWindowPeekArrangePresets()) EXPECT_EQ(windowPeekArrangePresetFromRawValue(rawValue(p)), p);
    // An unknown raw value gives no preset, not a default one.
    EXPECT_FALSE(windowPeekArrangePresetFromRawValue("Thirds").has_value());
    EXPECT_EQ(title(WindowPeekArrangePreset::splitLeftRight), "Left | Right");
    EXPECT_EQ(title(WindowPeekArrangePreset::bottomRight), "Bottom Right");
    // Quarters can be used with two windows; the remaining places stay empty.
    EXPECT_EQ(minimumWindowCount(WindowPeekArrangePreset::quarters), 2);
    EXPECT_EQ(minimumWindowCount(WindowPeekArrangePreset::center), 1);
}

// Counting starts at the selected entry and wraps past the end. Without a selection, or with one
// no longer in the list, it starts at the first. A limit above the count stops after one round, so
// no entry comes twice.
TEST(SwitcherArrange, CandidatesWrapFromTheSelection)
{
    const auto five = many(5);
    auto idsOf = [](const std::vector<WindowPeekEntry> &l) {
        QStringList out;
        for (const auto &e : l) out << e.id;
        return out;
    };
    EXPECT_EQ(idsOf(arrangeCandidates(five, QString("3"), 3)), (QStringList{"3", "4", "0"}));
    EXPECT_EQ(idsOf(arrangeCandidates(five, std::nullopt, 3)), (QStringList{"0", "1", "2"}));
    EXPECT_EQ(idsOf(arrangeCandidates(five, QString("gone"), 2)), (QStringList{"0", "1"}));
    EXPECT_EQ(idsOf(arrangeCandidates(five, QString("2"), 9)), (QStringList{"2", "3", "4", "0", "1"}));
    EXPECT_TRUE(arrangeCandidates(five, std::nullopt, 0).empty());
    EXPECT_TRUE(arrangeCandidates({}, std::nullopt, 3).empty());
}

TEST(SwitcherArrange, Placements)
{
    using P = WindowPeekArrangePreset;
    const QRectF V(0, 0, 1000, 800);
    struct Case {
        const char *name;
        P preset;
        int count;
        double gap;
        std::vector<QRectF> frames;
    };
    // Gaps lie between windows, not at the edges: thirds with gap 10 are (1000 - 20) / 3 = 326.67
    // wide and the second starts at 336.67. Maximize ignores the gap. Surplus windows get no
    // frame, as in the split of five, and missing ones leave their place empty, as in thirds of
    // two. Tile needs at least two windows; five make three columns and two rows, filled from the
    // top left.
    const std::vector<Case> cases = {
        {"tile of one", P::tile, 1, 0, {}},
        {"left of one", P::leftHalf, 1, 0, {{0, 0, 500, 800}}},
        {"split of five", P::splitLeftRight, 5, 0, {{0, 0, 500, 800}, {500, 0, 500, 800}}},
        {"thirds of two", P::thirds, 2, 0, {{0, 0, 333.33, 800}, {333.33, 0, 333.33, 800}}},
        {"thirds with gap", P::thirds, 3, 10,
         {{0, 0, 326.67, 800}, {336.67, 0, 326.67, 800}, {673.33, 0, 326.67, 800}}},
        {"negative gap is none", P::thirds, 3, -4, {{0, 0, 333.33, 800}, {333.33, 0, 333.33, 800}, {666.67, 0, 333.33, 800}}},
        {"quarters of three", P::quarters, 3, 0, {{0, 400, 500, 400}, {500, 400, 500, 400}, {0, 0, 500, 400}}},
        {"tile of five", P::tile, 5, 0,
         {{0, 400, 333.33, 400}, {333.33, 400, 333.33, 400}, {666.67, 400, 333.33, 400}, {0, 0, 333.33, 400},
          {333.33, 0, 333.33, 400}}},
        {"top right", P::topRight, 2, 20, {{510, 410, 490, 390}}},
        {"maximize", P::maximize, 1, 8, {V}},
        {"center keeps a fitting size", P::center, 1, 0, {{250, 200, 500, 400}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = placements(c.preset, many(c.count), V, c.gap);
        // Must stop the test here, as the loop indexes both lists by the same i.
        ASSERT_EQ(out.size(), c.frames.size());
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].entryID, QString::number(static_cast<int>(i)));
            expectRect(out[i].frame, c.frames[i]);
        }
    }
    // Only the side that does not fit is cut.
    const auto tall = placements(P::center, {sized("t", {0, 0, 300, 1200})}, V, 0);
    ASSERT_EQ(tall.size(), 1u);
    // The width of 300 fits and is centred at (1000 - 300) / 2 = 350; the height of 1200 becomes
    // 800.
    expectRect(tall[0].frame, {350, 0, 300, 800});
}

// The first window sits in the top left corner, its top edge at 50 + 800 = 850, and each further
// one lies 28 to the right and 28 lower. The gap of 5 has no effect.
TEST(SwitcherArrange, Cascade)
{
    const QRectF V(100, 50, 1000, 800);
    const auto small = placements(WindowPeekArrangePreset::cascade, many(3, {0, 0, 400, 300}), V, 5);
    ASSERT_EQ(small.size(), 3u);
    for (int i = 0; i < 3; ++i)
        expectRect(small[static_cast<size_t>(i)].frame, {100.0 + 28 * i, 850.0 - 300 - 28 * i, 400, 300});
    // Windows too large for a cascade are cut to 70 percent of the area, here 700 × 560.
    const auto large = placements(WindowPeekArrangePreset::cascade, many(2, {0, 0, 2000, 2000}), V, 0);
    expectRect(large[0].frame, {100, 850 - 560, 700, 560});
    expectRect(large[1].frame, {128, 850 - 560 - 28, 700, 560});
    // Far down the list the windows are held inside the area.
    const auto lots = placements(WindowPeekArrangePreset::cascade, many(20, {0, 0, 400, 300}), V, 0);
    for (const auto &p : lots) EXPECT_TRUE(V.contains(p.frame)) << p.frame.x() << "," << p.frame.y();
    // Unbounded, the last window would be at 850 - 300 - 19 × 28 = 18, below the area's lower edge
    // of 50.
    EXPECT_DOUBLE_EQ(lots.back().frame.y(), V.y());
}
