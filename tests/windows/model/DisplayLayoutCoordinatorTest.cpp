#include "fakes/FakeTaskClock.h"
#include "windows/DisplayLayoutCoordinator.h"

#include <gtest/gtest.h>

namespace {

const DisplaySetup kOne = DisplaySetup::fromFrames({QRectF(0, 0, 1920, 1080)});
const DisplaySetup kTwo = DisplaySetup::fromFrames({QRectF(0, 0, 1920, 1080), QRectF(1920, 56, 1280, 1024)});

WindowLayoutEntry entry(const QString &title, double x)
{
    return WindowLayoutEntry{QStringLiteral("App"), title, CodableRect{x, 100, 800, 600}};
}

// The coordinator over a memory, a window list and a screen list the test
// controls, with a clock it advances by hand.
class CoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        c.isEnabled = [this] { return enabled; };
        c.memory = [this] { return memory; };
        c.updateMemory = [this](const DisplayLayoutMemory &m) {
            memory = m;
            ++memoryWrites;
        };
        // The windows are read and moved at once; a test that needs them
        // to take their time keeps the completions (deferred) and calls
        // them later.
        c.captureWindows = [this](const DisplayLayoutCoordinator::Captured &done) {
            if (deferred) captures.push_back(done);
            else done(windowsNow);
        };
        c.applyLayout = [this](const std::vector<WindowLayoutEntry> &entries, const DisplayLayoutCoordinator::Applied &done) {
            applied.push_back(entries);
            const int moved = movable < 0 ? static_cast<int>(entries.size()) : movable;
            if (deferred) applies.push_back([done, moved] { done(moved); });
            else done(moved);
        };
        c.announce = [this](const QString &text) { notices << text; };
        c.screens = [this] { return screensNow; };
    }

    // Screen-change notifications `gapMs` apart, then time for them to settle.
    void changeScreens(const DisplaySetup &to, int notifications = 1, int gapMs = 300)
    {
        screensNow = to;
        for (int i = 0; i < notifications; ++i) {
            if (i > 0) clock->advance(gapMs);
            c.screenParametersChanged();
        }
    }

    std::shared_ptr<FakeTaskClock> clock = std::make_shared<FakeTaskClock>();
    DisplayLayoutCoordinator c{clock};
    bool enabled = true;
    DisplayLayoutMemory memory;
    int memoryWrites = 0;
    std::vector<WindowLayoutEntry> windowsNow{entry(QStringLiteral("a"), 100), entry(QStringLiteral("b"), 2000),
                                              entry(QStringLiteral("c"), 2500)};
    std::vector<std::vector<WindowLayoutEntry>> applied;
    int movable = -1;  // how many windows applyLayout moves; −1: all
    bool deferred = false;
    std::vector<DisplayLayoutCoordinator::Captured> captures;
    std::vector<std::function<void()>> applies;
    QStringList notices;
    DisplaySetup screensNow = kTwo;
};

TEST_F(CoordinatorTest, ABurstOfChangesSettlesOnceAndPutsTheWindowsBack)
{
    c.start();
    clock->advance(60'000);  // recorded for two displays
    ASSERT_EQ(memory.layouts.at(kTwo.id()).size(), 3u);

    changeScreens(kOne);  // unplugged
    clock->advance(900);
    EXPECT_EQ(c.currentSetup(), kOne);
    EXPECT_TRUE(applied.empty()) << "nothing was remembered for one display";

    changeScreens(kTwo, 3, 300);  // plugged back in: three notifications 0.3 s apart
    clock->advance(899);
    EXPECT_TRUE(applied.empty());
    EXPECT_TRUE(c.isSettlePending());
    clock->advance(1);
    ASSERT_EQ(applied.size(), 1u) << "one settle, 0.9 s after the last notification";
    EXPECT_EQ(applied[0], windowsNow);
    EXPECT_EQ(notices, QStringList{QStringLiteral("Put 3 windows back for 2 displays.")});
    EXPECT_EQ(c.currentSetup(), kTwo);
    clock->advance(5000);
    EXPECT_EQ(applied.size(), 1u);
}

TEST_F(CoordinatorTest, AnnouncementCountsTheWindowsMoved)
{
    struct Case {
        int moved;
        QStringList notices;
    };
    const Case cases[] = {
        {1, {QStringLiteral("Put 1 window back for 2 displays.")}},
        {2, {QStringLiteral("Put 2 windows back for 2 displays.")}},
        {0, {}},
    };
    for (const auto &cs : cases) {
        SCOPED_TRACE(cs.moved);
        DisplayLayoutCoordinator fresh(clock);
        fresh.isEnabled = c.isEnabled;
        fresh.memory = c.memory;
        fresh.applyLayout = c.applyLayout;
        fresh.announce = c.announce;
        fresh.screens = c.screens;
        memory = {};
        memory.record(kTwo.id(), windowsNow);
        movable = cs.moved;
        notices.clear();
        screensNow = kOne;
        fresh.start();
        screensNow = kTwo;
        fresh.screenParametersChanged();
        clock->advance(900);
        EXPECT_EQ(notices, cs.notices);
    }
}

TEST_F(CoordinatorTest, RecordsOnceAMinuteOnlyForASettledArrangement)
{
    c.start();
    clock->advance(59'999);
    EXPECT_EQ(memoryWrites, 0) << "the first recording is one minute after the start";
    clock->advance(1);
    EXPECT_EQ(memoryWrites, 1);

    // Unplugged: recordings are skipped while the change settles, and the
    // squeezed windows never land under the two-display arrangement.
    windowsNow = {entry(QStringLiteral("a"), 100)};
    screensNow = kOne;
    clock->advance(59'500);
    c.screenParametersChanged();
    clock->advance(500);  // the recording falls due while the settle is pending
    EXPECT_EQ(memoryWrites, 1);
    EXPECT_EQ(memory.layouts.at(kTwo.id()).size(), 3u);

    // The screens changed but no notification has come yet: not recorded either.
    clock->advance(400);  // settled on one display
    screensNow = kTwo;
    clock->advance(60'000);
    EXPECT_EQ(memoryWrites, 1);
    EXPECT_FALSE(memory.layouts.contains(kOne.id()));

    screensNow = kOne;
    windowsNow.clear();
    clock->advance(60'000);
    EXPECT_EQ(memoryWrites, 2) << "an empty capture hands the memory back unchanged";
    EXPECT_FALSE(memory.layouts.contains(kOne.id()));
}

TEST_F(CoordinatorTest, WithTheFeatureOffOnlyTheArrangementIsFollowed)
{
    enabled = false;
    memory.record(kOne.id(), windowsNow);
    c.start();
    changeScreens(kOne);
    clock->advance(60'000);
    EXPECT_EQ(c.currentSetup(), kOne);
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(memoryWrites, 0);

    c.rememberNow();
    EXPECT_EQ(memoryWrites, 1) << "remembering on request works with the feature off";
    EXPECT_EQ(memory.lastSetupID, kOne.id());
}

TEST_F(CoordinatorTest, AMomentWithoutDisplaysKeepsTheArrangement)
{
    memory.record(kTwo.id(), windowsNow);
    c.start();
    changeScreens(DisplaySetup{});
    clock->advance(900);
    EXPECT_EQ(c.currentSetup(), kTwo);
    changeScreens(kTwo);
    clock->advance(900);
    EXPECT_TRUE(applied.empty()) << "the same arrangement as before puts nothing back";

    screensNow = DisplaySetup{};
    const int writes = memoryWrites;
    c.rememberNow();
    EXPECT_EQ(memoryWrites, writes) << "remembering without displays does nothing";
}

TEST_F(CoordinatorTest, RememberNowRecordsAndAdoptsTheArrangement)
{
    screensNow = kOne;
    c.rememberNow();
    EXPECT_EQ(c.currentSetup(), kOne);
    EXPECT_EQ(memory.layouts.at(kOne.id()), windowsNow);
    EXPECT_FALSE(c.isStarted());
    c.screenParametersChanged();
    EXPECT_FALSE(c.isSettlePending()) << "nothing is watched before the start";
}

TEST_F(CoordinatorTest, TasksDieWithTheCoordinator)
{
    {
        DisplayLayoutCoordinator gone(clock);
        gone.screens = c.screens;
        gone.start();
        gone.screenParametersChanged();
    }
    clock->advance(120'000);  // would crash if a task still reached it
    EXPECT_EQ(clock->pending(), 0u);
}

// The windows are read and moved on a worker: what comes back late is
// judged by the state the coordinator is in by then.
TEST_F(CoordinatorTest, LateResultsAreRecordedOrAnnouncedOnlyWhileTheyStillHold)
{
    deferred = true;
    memory.record(kTwo.id(), windowsNow);
    c.start();

    // A recording whose windows come back once the screens began to change
    // would put squeezed windows under the old arrangement: dropped.
    clock->advance(60'000);
    ASSERT_EQ(captures.size(), 1u);
    screensNow = kOne;
    c.screenParametersChanged();
    captures[0]({entry(QStringLiteral("squeezed"), 10)});
    EXPECT_EQ(memoryWrites, 0);
    EXPECT_EQ(memory.layouts.at(kTwo.id()), windowsNow);

    // Remembering asked on one arrangement and answered on another records nothing.
    clock->advance(900);
    c.rememberNow();
    ASSERT_EQ(captures.size(), 2u);
    screensNow = kTwo;
    captures[1](windowsNow);
    EXPECT_EQ(memoryWrites, 0);

    // The put back is announced when the windows have moved, not before.
    c.screenParametersChanged();
    clock->advance(900);
    ASSERT_EQ(applies.size(), 1u);
    EXPECT_TRUE(notices.isEmpty());
    applies[0]();
    EXPECT_EQ(notices, QStringList{QStringLiteral("Put 3 windows back for 2 displays.")});

    // A coordinator gone before its windows came back is never reached.
    {
        DisplayLayoutCoordinator gone(clock);
        gone.captureWindows = c.captureWindows;
        gone.updateMemory = c.updateMemory;
        gone.screens = c.screens;
        gone.rememberNow();
    }
    ASSERT_EQ(captures.size(), 3u);
    captures[2](windowsNow);
    EXPECT_EQ(memoryWrites, 0);
}

}  // namespace
