/*
 * Drives WindowPeekActions against a window manager and two screens held in memory, then checks
 * which window each action reached and whether it reported success. Each test starts with fresh
 * fakes holding windows 100 and 101 of process 7 and window 200 of process 8. A test passes an
 * entry to the actions, they call the fakes, and the fakes record the presses, moves and
 * activations that succeeded for the test to compare. These records pile up within a test, so a
 * test that counts presses twice clears them in between.
 */
#include "switcher/WindowPeekActions.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// A window manager in memory: windows by id with owner, title and frame.
class FakeWindows : public WindowOperations {
public:
    struct Window {
        int64_t pid;
        QString title;
        QRectF frame;
    };
    std::map<uint32_t, Window> windowsById;
    // The map iterates by id, so the order is kept apart. windows() follows it, and it decides
    // which window counts as the first of an application.
    std::vector<uint32_t> order;  // the window manager's order
    bool isTrusted = true;
    // Fails presses of the close button only; minimising still works.
    bool refuseClose = false;
    std::vector<std::pair<uint32_t, QString>> pressed;
    std::vector<std::pair<uint32_t, QRectF>> moved;
    std::vector<uint32_t> activated;

    // Give each id once: a repeat would replace the window but list it twice in the order.
    void add(uint32_t id, int64_t pid, const QString &title, QRectF frame)
    {
        windowsById[id] = {pid, title, frame};
        order.push_back(id);
    }
    bool trusted() override { return isTrusted; }
    std::vector<uint32_t> windows(int64_t pid) override
    {
        std::vector<uint32_t> out;
        // count() comes before the subscript, because operator[] would insert an empty window for
        // an unknown id.
        for (uint32_t id : order)
            if (windowsById.count(id) && windowsById[id].pid == pid) out.push_back(id);
        return out;
    }
    // This and windowAtPoint() find nothing, so no test can pass by way of the focus or the
    // pointer.
    std::optional<uint32_t> focusedWindow(int64_t) override { return std::nullopt; }
    std::optional<QRectF> frame(uint32_t w) override
    {
        if (!windowsById.count(w)) return std::nullopt;
        return windowsById[w].frame;
    }
    // Stores the frame as well as recording it, so a later frame() reports the new place.
    bool setFrame(uint32_t w, const QRectF &f) override
    {
        if (!windowsById.count(w)) return false;
        moved.emplace_back(w, f);
        windowsById[w].frame = f;
        return true;
    }
    std::optional<TargetWindow> windowAtPoint(const QPointF &) override { return std::nullopt; }
    // A refused press is not recorded, so an empty list means that no press got through.
    bool pressButton(uint32_t w, const QString &button) override
    {
        if (!windowsById.count(w)) return false;
        if (button == "AXCloseButton" && refuseClose) return false;
        pressed.emplace_back(w, button);
        return true;
    }
    std::optional<QString> title(uint32_t w) override
    {
        if (!windowsById.count(w)) return std::nullopt;
        return windowsById[w].title;
    }
    bool activate(uint32_t w, uint32_t) override
    {
        if (!windowsById.count(w)) return false;
        activated.push_back(w);
        return true;
    }
};

class FakeScreens : public ScreenAreaProvider {
public:
    // The second rectangle is the usable area. On screen 1 it is 30 shorter than the full one,
    // which lets the maximise test tell the two apart; on screen 2 they are equal.
    std::vector<ScreenArea> list = {{1, {0, 0, 1920, 1080}, {0, 0, 1920, 1050}, true},
                                    {2, {1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}, false}};
    std::vector<ScreenArea> screens() override { return list; }
};

// The id joins process and window, as in "7-100"; placements name their windows by it.
WindowPeekEntry entryFor(uint32_t window, int32_t pid, const QString &title, QRectF bounds)
{
    WindowPeekEntry e;
    e.windowID = window;
    e.ownerPID = pid;
    e.id = WindowPeekEntry::makeID(pid, window);
    e.title = title;
    e.bounds = bounds;
    return e;
}

class SwitcherActions : public ::testing::Test {
protected:
    FakeWindows wm;
    FakeScreens screens;
    // Declared last, so both fakes are constructed before it and destroyed after it.
    WindowPeekActions actions{wm, screens};

    void SetUp() override
    {
        // Two windows of one application with the same title.
        wm.add(100, 7, "Untitled", {0, 0, 400, 300});
        wm.add(101, 7, "Untitled", {500, 0, 400, 300});
        wm.add(200, 8, "Other", {0, 500, 400, 300});
    }
};

}  // namespace

// Window 101 comes second and shares its title with 100, so a search by title or by order would
// act on 100 instead.
TEST_F(SwitcherActions, ActOnTheExactWindowEvenWithTwoSameTitles)
{
    const auto second = entryFor(101, 7, "Untitled", {500, 0, 400, 300});
    struct Case {
        WindowPeekEntryAction action;
        QString button;
    };
    for (const auto &c : std::vector<Case>{{WindowPeekEntryAction::close, "AXCloseButton"},
                                           {WindowPeekEntryAction::minimize, "AXMinimizeButton"}}) {
        wm.pressed.clear();
        EXPECT_TRUE(actions.perform(c.action, second));
        ASSERT_EQ(wm.pressed.size(), 1u);
        EXPECT_EQ(wm.pressed[0], std::make_pair(101u, c.button));
    }
    EXPECT_TRUE(actions.perform(WindowPeekEntryAction::focus, second, 1234));
    EXPECT_EQ(wm.activated, std::vector<uint32_t>{101});
    EXPECT_TRUE(actions.perform(WindowPeekEntryAction::maximize, second));
    ASSERT_EQ(wm.moved.size(), 1u);
    EXPECT_EQ(wm.moved[0].first, 101u);
}

TEST_F(SwitcherActions, LookupOnlyWhenTheWindowIsGone)
{
    struct Case {
        const char *name;
        WindowPeekEntry entry;
        std::optional<uint32_t> found;
    };
    // The id wins even when the title differs. Once it is gone, the title is tried before the
    // bounds: the second entry has exactly the frame of 101, yet 100 is the first "Untitled". A
    // renamed window at x 600 to 1000 overlaps only 101, which spans 500 to 900. The search stays
    // within the process, so process 55 gets nothing although the title exists in process 7.
    const std::vector<Case> cases = {
        {"own window", entryFor(101, 7, "Whatever", {}), 101},
        {"gone: first same title", entryFor(999, 7, "Untitled", {500, 0, 400, 300}), 100},
        {"gone: largest overlap", entryFor(999, 7, "Renamed", {600, 0, 400, 300}), 101},
        {"gone: no overlap takes the first", entryFor(999, 7, "Renamed", {5000, 5000, 10, 10}), 100},
        {"gone with its application", entryFor(999, 55, "Untitled", {}), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(actions.findWindow(c.entry), c.found);
    }
}

TEST_F(SwitcherActions, FailuresAreReportedAsFailures)
{
    const auto gone = entryFor(999, 55, "x", {});
    for (auto a : {WindowPeekEntryAction::focus, WindowPeekEntryAction::close, WindowPeekEntryAction::minimize,
                   WindowPeekEntryAction::maximize, WindowPeekEntryAction::quitApp,
                   WindowPeekEntryAction::closeAllInApp, WindowPeekEntryAction::minimizeAllInApp})
        EXPECT_FALSE(actions.perform(a, gone));

    // quitApp fails along with close because it works by pressing the close buttons.
    wm.refuseClose = true;
    const auto first = entryFor(100, 7, "Untitled", {});
    EXPECT_FALSE(actions.perform(WindowPeekEntryAction::close, first));
    EXPECT_FALSE(actions.perform(WindowPeekEntryAction::quitApp, first));
    wm.refuseClose = false;

    wm.isTrusted = false;
    EXPECT_FALSE(actions.perform(WindowPeekEntryAction::close, first));
    // The list was not cleared in this test, so this covers the gone, the refused and the
    // untrusted attempts together.
    EXPECT_TRUE(wm.pressed.empty());
}

TEST_F(SwitcherActions, QuitClosesEveryWindowOfTheApplicationOnly)
{
    const auto first = entryFor(100, 7, "Untitled", {});
    EXPECT_TRUE(actions.perform(WindowPeekEntryAction::quitApp, first));
    std::vector<std::pair<uint32_t, QString>> expected = {{100, "AXCloseButton"}, {101, "AXCloseButton"}};
    EXPECT_EQ(wm.pressed, expected);

    // A close press does not remove a window from the fake, so both are still there to minimise.
    wm.pressed.clear();
    EXPECT_TRUE(actions.perform(WindowPeekEntryAction::minimizeAllInApp, first));
    EXPECT_EQ(wm.pressed.size(), 2u);
    for (const auto &p : wm.pressed) EXPECT_EQ(p.second, "AXMinimizeButton");
}

// The entries have empty bounds, so the screen must be found from the frame the window manager
// reports. Window 300 lies on screen 2; window 301 touches neither screen and falls back to screen
// 1.
TEST_F(SwitcherActions, MaximiseFillsTheUsableAreaOfItsScreen)
{
    wm.add(300, 9, "Right", {2000, 100, 300, 200});
    EXPECT_TRUE(actions.maximize(entryFor(300, 9, "Right", {})));
    EXPECT_EQ(wm.moved.back().second, QRectF(1920, 0, 1280, 1024));
    wm.add(301, 9, "Nowhere", {9000, 9000, 300, 200});
    EXPECT_TRUE(actions.maximize(entryFor(301, 9, "Nowhere", {})));
    EXPECT_EQ(wm.moved.back().second, QRectF(0, 0, 1920, 1050));
}

TEST_F(SwitcherActions, ApplyPlacementsCountsWindowsMoved)
{
    const std::vector<WindowPeekEntry> session = {entryFor(100, 7, "Untitled", {}), entryFor(200, 8, "Other", {})};
    const std::vector<WindowPeekArrangePlacement> plan = {
        {"7-100", {0, 0, 640, 1050}}, {"8-200", {640, 0, 640, 1050}}, {"3-3", {1280, 0, 640, 1050}}};
    // "3-3" has no entry in the session, so it is skipped and not counted. With an empty session
    // below, no placement finds its window.
    EXPECT_EQ(actions.applyPlacements(plan, session), 2);
    EXPECT_EQ(wm.windowsById[100].frame, QRectF(0, 0, 640, 1050));
    EXPECT_EQ(wm.windowsById[200].frame, QRectF(640, 0, 640, 1050));
    EXPECT_EQ(actions.applyPlacements(plan, {}), 0);
}
