// The pure models of the capture overlays: selection, displays, windows,
// panel and pin geometry.
#include "capture/PinnedImageController.h"
#include "capture/QuickAccessOverlayController.h"
#include "capture/RecordableDisplay.h"
#include "capture/RecordableWindow.h"
#include "capture/SelectionSession.h"
#include "common/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using Kind = SelectionSession::Phase::Kind;
// The clamped results below follow from this size: a drag from (1200, 1000) past the corner leaves
// 1280 - 1200 = 80 by 1024 - 1000 = 24.
const QRectF kBounds(0, 0, 1280, 1024);

TEST(SelectionSessionModel, DragsEndInCommittedOrArmed)
{
    struct Row {
        const char *what;
        bool snap;
        std::optional<double> ratio;
        QPointF from, to;
        Kind want;
        QRectF rect;  // committed rectangle when `want` is committed
    };
    // A side shorter than 4 doesn't count as a selection, and snapping comes before that test.
    // From 10.2 to 13.6 is only 3.4 wide, but the ends round to 10 and 14, so it is committed.
    // From 10.4 to 13.4 they round to 10 and 13, so it is not. With an aspect ratio of 2 the
    // height follows from the width: 100 / 2 = 50, whatever the pointer's height.
    const Row rows[] = {
        {"click without movement", true, {}, {50, 50}, {50, 50}, Kind::armed, {}},
        {"3.6 wide without snap", false, {}, {10, 10}, {13.6, 40}, Kind::armed, {}},
        {"10.2 to 13.6 snaps to 4 wide", true, {}, {10.2, 10}, {13.6, 14}, Kind::committed, {10, 10, 4, 4}},
        {"10.4 to 13.4 snaps to 3 wide", true, {}, {10.4, 10}, {13.4, 20}, Kind::armed, {}},
        {"dragged up and left", true, {}, {100, 100}, {50, 20}, Kind::committed, {50, 20, 50, 80}},
        {"past the bottom-right edge", true, {}, {1200, 1000}, {5000, 5000}, Kind::committed, {1200, 1000, 80, 24}},
        {"past the top-left edge", true, {}, {30, 40}, {-100, -100}, Kind::committed, {0, 0, 30, 40}},
        {"aspect 2 keeps the width", true, 2.0, {0, 0}, {100, 80}, Kind::committed, {0, 0, 100, 50}},
        {"exactly 4 by 4", false, {}, {1, 1}, {5, 5}, Kind::committed, {1, 1, 4, 4}},
    };
    for (const auto &r : rows) {
        SelectionSession s;
        // Both options are set before begin(), so they apply to the whole drag.
        s.snapToPixelGrid = r.snap;
        s.lockAspectRatio = r.ratio;
        s.begin(kBounds, r.from);
        ASSERT_EQ(s.phase.kind, Kind::dragging) << r.what;
        s.drag(r.to);
        s.end(r.to);
        EXPECT_EQ(s.phase.kind, r.want) << r.what;
        // The provisional rectangle exists only during a drag and has to be gone whichever way the
        // drag ended.
        EXPECT_FALSE(s.provisionalRect) << r.what;
        // The rectangle is compared for committed drags only; the other rows leave it empty in the
        // table.
        if (r.want == Kind::committed) { EXPECT_EQ(s.phase.rect, r.rect) << r.what; }
    }
}

TEST(SelectionSessionModel, PhasesAndResets)
{
    SelectionSession s;
    EXPECT_EQ(s.phase, SelectionSession::Phase::idle());
    EXPECT_TRUE(s.snapToPixelGrid);

    // A drag outside the dragging phase changes nothing.
    const SelectionSession before = s;
    s.drag({10, 10});
    EXPECT_EQ(s, before);

    // The press is clamped; drags update the provisional rectangle.
    s.begin(kBounds, {-5, 2000});
    // The press at (-5, 2000) moves to the nearest point of the bounds, x = 0 and y = 1024.
    EXPECT_EQ(s.phase, SelectionSession::Phase::dragging({0, 1024}));
    EXPECT_EQ(s.displayBounds, kBounds);
    s.drag({20.4, 1000.6});
    ASSERT_TRUE(s.provisionalRect);
    // The pointer rounds to (20, 1001). It lies above the press, so the rectangle starts at its y
    // and is 1024 - 1001 = 23 high.
    EXPECT_EQ(*s.provisionalRect, QRectF(0, 1001, 20, 23));

    // Escape from a drag: cancelled, the drag forgotten.
    s.cancel();
    // Cancelled is a phase of its own; the session becomes idle only with reset().
    EXPECT_EQ(s.phase.kind, Kind::cancelled);
    EXPECT_FALSE(s.provisionalRect);

    // Closing: idle, no aspect lock; bounds and snap flag stay.
    s.lockAspectRatio = 1.5;
    s.snapToPixelGrid = false;
    s.reset();
    EXPECT_EQ(s.phase.kind, Kind::idle);
    EXPECT_FALSE(s.lockAspectRatio);
    EXPECT_EQ(s.displayBounds, kBounds);
    EXPECT_FALSE(s.snapToPixelGrid);

    // A release after a too-small drag forgets the press; a new drag works.
    s.snapToPixelGrid = true;
    s.begin(kBounds, {10, 10});
    // No drag() came before this: end() measures from the press to the release point itself, here
    // 2 by 2.
    s.end({12, 12});
    EXPECT_EQ(s.phase.kind, Kind::armed);
    s.end({300, 300});  // no drag in progress and nothing provisional
    EXPECT_EQ(s.phase.kind, Kind::armed);
    s.begin(kBounds, {10, 10});
    s.end({30, 30});
    EXPECT_EQ(s.phase, SelectionSession::Phase::committed({10, 10, 20, 20}));
    // Equality of phases covers the rectangle and not only the kind.
    EXPECT_NE(SelectionSession::Phase::committed({10, 10, 20, 20}), SelectionSession::Phase::committed({10, 10, 20, 21}));
}

TEST(RecordableDisplayModel, LabelsTitlesAndChoices)
{
    // Two screens, the second with blanks around its name and the pointer on it.
    std::vector<DisplayInfo> screens(2);
    screens[0] = {7, "Studio", QRect(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1080), 1.0, true};
    // The last rectangle is in points, with y growing upwards from the bottom of the first screen.
    // The second screen is 1024 high and aligned at the top, so its bottom lies at 1080 - 1024 =
    // 56.
    screens[1] = {9, "  Side \n", QRect(1920, 0, 1280, 1024), QRectF(1920, 56, 1280, 1024), 1.0, false};
    auto displays = RecordableDisplay::fromScreens(screens, 7, QPointF(2000, 500));
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(displays[0].label(), QStringLiteral("1 — Studio (Main)"));
    EXPECT_EQ(displays[1].label(), QStringLiteral("2 — Side · pointer"));
    EXPECT_EQ(displays[1].frame, QRectF(1920, 56, 1280, 1024));

    // A display without an id is skipped but counted.
    std::vector<DisplayInfo> withGap = {DisplayInfo{0, "x", {}, {}, 1.0, false}, screens[0]};
    // The index is the place in the screen list starting from 1, so the first usable display here
    // is number 2.
    EXPECT_EQ(RecordableDisplay::fromScreens(withGap, 7, {}).front().index, 2);

    // The pointer on the top pixel row of the left monitor (y = 1080 in points) is on it.
    EXPECT_TRUE(RecordableDisplay::fromScreens(screens, 7, QPointF(10, 1080))[0].containsPointer);
    // The bottom edge is outside: y = 0 in points would be pixel row 1080, one below the last row,
    // 1079.
    EXPECT_FALSE(RecordableDisplay::fromScreens(screens, 7, QPointF(10, 0))[0].containsPointer);

    // label() takes a position counted from 0 but shows it from 1, and uses "Display" when there
    // is no name.
    EXPECT_EQ(RecordableDisplay::label(0, QString(), false, false), QStringLiteral("Display 1"));
    EXPECT_EQ(RecordableDisplay::recordingTitle({}), QStringLiteral("Recording"));
    EXPECT_EQ(RecordableDisplay::recordingTitle({displays[0]}), QStringLiteral("Recording 1 — Studio (Main)"));
    // Entries are counted as given, so a display listed twice counts twice.
    EXPECT_EQ(RecordableDisplay::recordingTitle({displays[0], displays[1], displays[0]}),
              QStringLiteral("Recording 3 displays → 3 files"));
    struct Title { int n; const char *want; };
    for (const Title &t : {Title{0, "Select a display"}, Title{1, "Record 1 display"}, Title{3, "Record 3 displays"}})
        EXPECT_EQ(RecordableDisplay::recordButtonTitle(t.n), QString::fromUtf8(t.want));

    // The third argument wins if it is in the list, then the second, then the first entry of the
    // list. With 3 and 9 the 9 isn't listed, so 3 is taken; with 8 and no third argument, 1. An
    // empty list gives nothing.
    EXPECT_EQ(RecordableDisplay::preferredID({}, 1, 2), std::nullopt);
    EXPECT_EQ(RecordableDisplay::preferredID({1, 2, 3}, 1, 2), 2u);
    EXPECT_EQ(RecordableDisplay::preferredID({1, 2, 3}, 3, 9), 3u);
    EXPECT_EQ(RecordableDisplay::preferredID({1, 2, 3}, 8, std::nullopt), 1u);
    EXPECT_EQ(RecordableDisplay::otherDisplayID(1, {1, 2}), 2u);
    // With a single display there is no other one, so the same id comes back.
    EXPECT_EQ(RecordableDisplay::otherDisplayID(1, {1}), 1u);
    EXPECT_EQ(RecordableDisplay::otherDisplayID(1, {}), std::nullopt);
    const auto chosen = RecordableDisplay::selectedDisplays({9, 7}, displays);
    ASSERT_EQ(chosen.size(), 2u);
    // Display 7 comes first, as it does in `displays`, although 9 is written first in the request.
    EXPECT_EQ(chosen[0].id, 7u);

    // Takes a screen other than the given one; without an id to avoid, the first screen will do.
    EXPECT_EQ(screenAvoidingDisplay(7, screens)->id, 9u);
    EXPECT_EQ(screenAvoidingDisplay(std::nullopt, screens)->id, 7u);
    EXPECT_EQ(screenAvoidingDisplay(7, {screens[0]})->id, 7u);  // a single screen: that one
    EXPECT_FALSE(screenForDisplayID(5, screens));
}

TEST(RecordableWindowModel, FiltersAndNames)
{
    const CoordinateSpace space(1117, 1.0);  // a primary monitor 1117 points high
    // Derives the frame in points from the pixel frame, so the two can't disagree. The window is
    // viewable by default, so a row is left out only for the size, type or state that it varies.
    auto window = [&](uint32_t id, QRect px, QString owner, QString title, WindowType type = WindowType::normal) {
        WindowInfo w;
        w.id = id;
        w.pixelFrame = px;
        w.frame = space.toPoints(QRectF(px));
        w.ownerName = owner;
        w.title = title;
        w.type = type;
        w.viewable = true;
        return w;
    };
    // Both sides must be at least 80: 79 by 500 is left out, 80 by 80 is kept. Docks, desktops and
    // menus are left out by type, however large they are.
    std::vector<WindowInfo> list = {
        window(1, {10, 25, 400, 600}, "Editor", "notes.txt"),
        window(2, {0, 0, 79, 500}, "Thin", "t"),
        window(3, {0, 0, 80, 80}, "Square", ""),
        window(4, {0, 0, 1920, 30}, "Panel", "bar", WindowType::dock),
        window(5, {0, 0, 1920, 1080}, "Desk", "desktop", WindowType::desktop),
        window(6, {0, 0, 300, 300}, "", "untitled owner"),
        window(7, {0, 0, 300, 300}, "Editor", "notes.txt"),
        window(8, {0, 0, 300, 300}, "Menu", "m", WindowType::menu),
    };
    // Still marked viewable, so being minimized is enough by itself to leave it out.
    WindowInfo hidden = window(9, {0, 0, 300, 300}, "Hidden", "h");
    hidden.minimized = true;
    list.push_back(hidden);

    const auto out = recordableWindows(list);
    std::vector<uint32_t> ids;
    for (const auto &w : out) ids.push_back(w.id);
    // The windows keep the order of the input list.
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 3, 6, 7}));
    EXPECT_EQ(out[0].name, QStringLiteral("Editor — notes.txt"));
    EXPECT_EQ(out[0].bounds, QRectF(10, 492, 400, 600));  // bottom-left based: 1117 - 25 - 600
    // Without a title the owner's name stands alone; without an owner, "App" takes its place.
    EXPECT_EQ(out[1].name, QStringLiteral("Square"));
    EXPECT_EQ(out[2].name, QStringLiteral("App — untitled owner"));
    EXPECT_EQ(out[2].ownerName, QStringLiteral("App"));
    EXPECT_EQ(out[3].name, out[0].name);  // same names are both listed
}

TEST(QuickAccessGeometry, PanelSizeAndBadge)
{
    struct Row { int w, h; QSizeF want; const char *badge; };
    // The wanted heights agree with a picture fitted to a width of 360, its height held between
    // 120 and 240, plus 80 for the rest of the panel. For 1920 by 1080 that is 202.5 + 80 = 282.5.
    // A small picture is enlarged: 100 by 50 gives 180 + 80 = 260. Unknown dimensions get the
    // tallest panel.
    const Row rows[] = {
        {1920, 1080, {460, 282.5}, "1920×1080"},
        {100, 50, {460, 260}, "100×50"},
        {0, 0, {460, 320}, "—"},
        {100, 4000, {460, 320}, "100×4000"},
        {3600, 100, {460, 200}, "3600×100"},  // fitted height 10, raised to 120
    };
    for (const auto &r : rows) {
        StillCaptureResult result;
        result.pixelWidth = r.w;
        result.pixelHeight = r.h;
        EXPECT_EQ(quickAccessPanelSize(result), r.want) << r.w << "x" << r.h;
        // The badge shows the real pixel size, not the fitted one, and a dash when there is none.
        EXPECT_EQ(quickAccessSizeText(result), QString::fromUtf8(r.badge));
    }
}

TEST(PinnedImageGeometry, SizesZoomFactorsAndLimits)
{
    const QRectF v(0, 0, 1440, 875);
    // At scale 2 the picture is 1440 by 900 points, too large for the frame. It shrinks to 525
    // high, which is 60% of 875, and keeps its proportions: 525 × 1.6 = 840.
    EXPECT_EQ(pinnedImageSize({2880, 1800}, 2, v), QSizeF(840, 525));
    EXPECT_EQ(pinnedImageSize({100, 40}, 2, v), QSizeF(50, 20));   // never enlarged
    EXPECT_EQ(pinnedImageSize({100, 40}, 0.5, v), QSizeF(100, 40));  // scale below 1 counts as 1
    // A picture with an empty side has no proportions to keep and gets the smallest square.
    EXPECT_EQ(pinnedImageSize({0, 40}, 1, v), QSizeF(60, 60));

    // The short side is raised to 60 on any zoom, then held there.
    EXPECT_EQ(pinnedZoomSize({50, 20}, 0.9, v), QSizeF(150, 60));
    EXPECT_EQ(pinnedZoomSize({150, 60}, 0.5, v), QSizeF(150, 60));
    // Growth stops at the visible frame.
    EXPECT_EQ(pinnedZoomSize({1000, 500}, 1.5, v), QSizeF(1440, 720));
    // A size with an empty side comes back unchanged; there is no ratio to scale by.
    EXPECT_EQ(pinnedZoomSize({0, 500}, 1.5, v), QSizeF(0, 500));

    struct F { double delta; bool precise; std::optional<double> want; };
    // A coarse step counts 0.1 per unit and a precise one 0.01, so 1 and 10 both give 1.1. The
    // factor is held between 0.5 and 1.5: a precise 300 would be 4 and becomes 1.5. A delta of 0
    // gives no factor at all.
    const F rows[] = {{1, false, 1.1}, {10, true, 1.1}, {100, false, 1.5}, {-100, false, 0.5},
                      {-1, false, 0.9}, {0, true, std::nullopt}, {300, true, 1.5}};
    for (const auto &r : rows) {
        const auto f = pinnedZoomFactor(r.delta, r.precise);
        ASSERT_EQ(f.has_value(), r.want.has_value()) << r.delta;
        // Compared with a tolerance, because factors such as 1.1 have no exact binary form.
        if (f) { EXPECT_NEAR(*f, *r.want, 1e-9) << r.delta; }
    }
}

}  // namespace
