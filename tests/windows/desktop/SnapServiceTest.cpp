/*
 * Drives WindowSnapService on a live X11 desktop with two monitors and checks where real client
 * windows end up. The SnapDesktop fixture builds the service over real window operations and a
 * settings file in a temporary directory, and turns its callback-style calls into blocking ones by
 * running the event loop until they report. The tests start a TestClient, name its window as the
 * target or activate it so that the service picks it, and compare its place on screen with a
 * computed or written-down frame. Where window managers differ, desk queries choose the expected
 * outcome.
 */
#include "DesktopSupport.h"
#include "platform/SettingsStore.h"
#include "platform/x11/X11RunningApplications.h"
#include "platform/x11/X11ScreenAreas.h"
#include "platform/x11/X11WindowOperations.h"
#include "windows/SnapFrameGeometry.h"
#include "windows/WindowSnapService.h"

#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using A = WindowSnapAction;

// Frames in points have y growing upwards from the bottom of the left monitor, while TestClient
// arguments and desk rectangles are pixels with y growing down from the top.
const QRectF kLeftArea(0, 0, 1920, 1080);
// The right monitor is 1024 high beside one of 1080 and their tops are level, so its bottom edge
// sits at 1080 - 1024 = 56.
const QRectF kRightArea(1920, 56, 1280, 1024);

// Member order matters: service is initialised by make(), which uses dir, ops and apps, so these
// must be declared before it. Destruction runs the other way round, so the service goes before the
// directory that holds its settings file.
class SnapDesktop : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::shared_ptr<X11WindowOperations> ops = std::make_shared<X11WindowOperations>();
    std::shared_ptr<X11RunningApplications> apps = std::make_shared<X11RunningApplications>();
    std::unique_ptr<WindowSnapService> service = make();

    // Services made here open the same settings file in dir, so a second make() sees what the
    // first one stored; the persistence checks rely on that.
    std::unique_ptr<WindowSnapService> make(std::optional<WindowSnapPreferences> prefs = std::nullopt)
    {
        auto store = std::make_shared<SettingsStore>(dir.filePath("vellumark.conf"));
        return std::make_unique<WindowSnapService>(
            WindowSnapService::Platform{ops, apps, std::make_shared<X11ScreenAreas>(), store}, prefs);
    }
    QRectF frame(uint32_t w) { return ops->frame(w).value_or(QRectF()); }
    // The service's queued operations, each run to its end with the event
    // loop turning until it reports back.
    template <typename T, typename Start>
    static T finished(Start start, T ifUnfinished)
    {
        // The result is shared with the callback: if the wait gives up first, a callback arriving
        // later still writes into live memory instead of a dead stack frame.
        auto result = std::make_shared<std::optional<T>>();
        start([result](T value) { *result = std::move(value); });
        // The outcome of the wait is not looked at. An operation that never reports yields
        // ifUnfinished, which each caller picks so that a check for success fails.
        desk::waitUntil([&] { return result->has_value(); });
        return result->value_or(ifUnfinished);
    }
    // Without a target the service chooses the window itself. False can mean refused, failed or
    // never finished, so lastError() is what tells a refusal from a timeout.
    bool perform(A action, std::optional<TargetWindow> target = std::nullopt)
    {
        return finished([&](auto done) { service->perform(action, target, done); }, false);
    }
    std::vector<WindowLayoutEntry> captureLayout()
    {
        // T is spelled out because it cannot be deduced from the empty braces given as the
        // fallback. The inner lambda takes the entries by reference and passes them to a callback
        // that takes its vector by value, so the result is a copy of its own.
        return finished<std::vector<WindowLayoutEntry>>(
            [&](auto done) { service->captureLayout([done](const auto &entries) { done(entries); }); }, {});
    }
    int applyLayout(const std::vector<WindowLayoutEntry> &entries)
    {
        // With -1 as the fallback, a layout that moved nothing (0) differs from one that never
        // reported.
        return finished([&](auto done) { service->applyLayout(entries, done); }, -1);
    }
    bool pinFocusedWindow()
    {
        return finished([&](auto done) { service->pinFocusedWindow(done); }, false);
    }
    // Reads the place through desk, not through ops, which made the move. Converting the expected
    // points turns y over: y 56 with height 984 becomes 1080 - 56 - 984 = 40 from the top.
    static bool at(uint32_t w, const QRectF &points) { return desk::near(desk::frameOnScreen(w), desk::toPixels(points)); }
    static std::string show(uint32_t w)
    {
        const QRect r = desk::frameOnScreen(w);
        return QStringLiteral("on screen %1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    }
};

// The actions follow one another without a reset, so each starts from the frame the previous one
// left. That is why the frame is read afresh before every action: center, for one, depends on the
// current size.
TEST_F(SnapDesktop, EveryFrameActionPutsTheWindowAtItsFrameOnItsMonitor)
{
    TestClient client({"--class", "Families", "--window", "left", "300", "200", "500", "400", "--window", "right",
                       "2300", "300", "500", "400"});
    ASSERT_TRUE(client.ok());
    struct Side {
        uint32_t window;
        QRectF area;
        double gap;
    };
    for (const Side &side : {Side{client.window(0), kLeftArea, 0}, Side{client.window(1), kRightArea, 10}}) {
        service->updateGap(side.gap);
        for (A action : allWindowSnapActions()) {
            const QRectF before = frame(side.window);
            const auto expected = targetFrame(action, side.area, before, side.gap);
            if (!expected || action == A::stash) continue;  // stash has its own test
            const TargetWindow target{side.window, client.pid()};
            ASSERT_TRUE(perform(action, target))
                << rawValue(action).toStdString() << ": " << service->lastErrorText().toStdString();
            EXPECT_EQ(service->lastActionTitle(), title(action));
            EXPECT_TRUE(at(side.window, fitFrameInside(*expected, side.area)))
                << rawValue(action).toStdString() << " gap " << side.gap << " " << show(side.window);
            if (action == A::center) {
                // Centring keeps the size.
                EXPECT_NEAR(frame(side.window).width(), before.width(), 1);
            }
        }
    }
    // There is one entry per window, however many actions ran on it.
    EXPECT_EQ(service->restoreFrames().size(), 2u);
}

// The original frame has to survive the second snap: restore goes back to the place before
// leftHalf, not to the left half that rightHalf started from.
TEST_F(SnapDesktop, LeftRightThenRestoreReturnsTheFrontWindowToItsPlace)
{
    TestClient client({"--class", "Restorer", "--window", "doc", "400", "300", "600", "450"});
    ASSERT_TRUE(client.ok());
    ASSERT_TRUE(desk::activate(client.window()));
    const QRectF original = frame(client.window());
    // No window is handed in: the frontmost application's focused window is the target.
    ASSERT_TRUE(perform(A::leftHalf)) << service->lastErrorText().toStdString();
    EXPECT_TRUE(at(client.window(), QRectF(0, 0, 960, 1080))) << show(client.window());
    ASSERT_TRUE(perform(A::rightHalf)) << service->lastErrorText().toStdString();
    EXPECT_TRUE(at(client.window(), QRectF(960, 0, 960, 1080))) << show(client.window());
    ASSERT_TRUE(perform(A::restore)) << service->lastErrorText().toStdString();
    EXPECT_EQ(service->lastActionTitle(), "Restore");
    EXPECT_TRUE(at(client.window(), original)) << show(client.window());
    // A successful restore uses up the remembered frame, so a second one is refused, and the
    // refusal also clears the last action title.
    EXPECT_FALSE(perform(A::restore));
    EXPECT_EQ(service->lastError(), "Nothing to restore for that window yet.");
    EXPECT_FALSE(service->lastActionTitle());
}

// Snapping has to place the edges the user sees, not those of the outer window. The last four
// numbers of the drawn window are its shadow at the left, right, top and bottom: a visible frame
// of 960x1080 at 0,0 needs a client window 960 + 20 + 20 = 1000 wide and 1080 + 12 + 28 = 1120
// high, placed at -20,-12.
TEST_F(SnapDesktop, LeftHalfPutsTheVisibleFrameOnTheHalfWhateverTheDecorationWindow)
{
    // One window decorated by the window manager, one that draws its own
    // title bar with a shadow inside its window.
    TestClient client({"--class", "Framed", "--window", "decorated", "300", "200", "500", "400", "--csd-window",
                       "drawn", "700", "300", "500", "400", "20", "20", "12", "28"});
    ASSERT_TRUE(client.ok());
    const uint32_t decorated = client.window(0), drawn = client.window(1);
    // The decoration window is larger than what the user sees: the shadow,
    // and metacity's invisible borders and room for its own shadows.
    EXPECT_NE(desk::decorationOnScreen(drawn), desk::frameOnScreen(drawn));
    if (desk::windowManager() == QLatin1String("metacity")) {
        EXPECT_NE(desk::decorationOnScreen(decorated), desk::frameOnScreen(decorated));
    }

    // A half depends on the area alone, so an empty current frame will do.
    const QRect leftHalf = desk::toPixels(*targetFrame(A::leftHalf, kLeftArea, QRectF(), 0));
    ASSERT_EQ(leftHalf, QRect(0, 0, 960, 1080));
    for (uint32_t w : {decorated, drawn}) {
        EXPECT_EQ(desk::toPixels(frame(w)), desk::frameOnScreen(w)) << "the frame read is the one seen";
        ASSERT_TRUE(perform(A::leftHalf, TargetWindow{w, client.pid()})) << service->lastErrorText().toStdString();
        EXPECT_EQ(desk::frameOnScreen(w), leftHalf) << show(w);
    }
    // The drawn window's shadow reaches past the half, off the screen.
    EXPECT_EQ(desk::clientOnScreen(drawn), QRect(-20, -12, 1000, 1120));
}

// The window manager decides which of two outcomes is right. Where windows may leave the monitor,
// stash succeeds and leaves a strip; where they are kept on screen, stash reports failure yet
// still remembers the original place, so unstash has to work in both cases.
TEST_F(SnapDesktop, StashLeavesAStripAndBringBackReturnsTheWindow)
{
    TestClient client({"--class", "Stasher", "--window", "left", "300", "200", "500", "400", "--window", "right",
                       "2300", "300", "500", "400"});
    ASSERT_TRUE(client.ok());
    for (uint32_t w : client.windows()) {
        const TargetWindow target{w, client.pid()};
        const QRectF original = frame(w);
        const bool onLeft = w == client.window(0);
        const QRectF area = onLeft ? kLeftArea : kRightArea;
        const bool stashed = perform(A::stash, target);
        if (desk::keepsMovedWindowsOnScreen()) {
            // The window manager will not park the window off its monitor:
            // that is never a success, and the message says what it did
            // instead: from the left monitor it puts the window on the right
            // one, at the right edge of the screen it keeps it in view.
            EXPECT_FALSE(stashed);
            EXPECT_EQ(service->lastError(),
                      onLeft ? "The window manager keeps windows on screen: it moved that window onto another display "
                               "instead of sliding it off. Bring Back returns it."
                             : "The window manager keeps windows on screen: it left that window in view instead of "
                               "sliding it off. Bring Back returns it.");
            EXPECT_FALSE(service->lastActionTitle());
            EXPECT_TRUE((onLeft ? kRightArea : area).contains(frame(w))) << show(w);
            // A second slide from where it was put keeps the place it came from.
            EXPECT_FALSE(perform(A::stash, target));
            ASSERT_TRUE(perform(A::unstash, target)) << service->lastErrorText().toStdString();
            EXPECT_TRUE(at(w, original)) << show(w);
            continue;
        }
        ASSERT_TRUE(stashed) << service->lastErrorText().toStdString() << show(w);
        EXPECT_EQ(service->lastActionTitle(), "Slide Off-Screen");
        const QRectF parked = frame(w);
        EXPECT_NEAR(parked.width(), original.width(), 1);
        EXPECT_NEAR(parked.y(), original.y(), 1);
        // QRectF::right() is x plus width, here 1920, so the parked window's left edge belongs at
        // 1896.
        if (onLeft) {
            // Exactly the 24-point strip stays on the monitor.
            EXPECT_NEAR(parked.x(), area.right() - 24, 1) << show(w);
        } else {
            // At the edge of the whole screen the window manager keeps a
            // little more of the window visible; most of it is still gone.
            EXPECT_GE(area.right() - parked.x(), 23) << show(w);
            // With the right edge at 3200 and a frame 500 wide, the two bounds allow a left edge
            // from 2950 to 3177.
            EXPECT_LE(area.right() - parked.x(), parked.width() / 2) << show(w);
        }
        // Stashing a stashed window keeps the place it came from.
        ASSERT_TRUE(perform(A::stash, target)) << service->lastErrorText().toStdString();
        ASSERT_TRUE(perform(A::unstash, target)) << service->lastErrorText().toStdString();
        EXPECT_EQ(service->lastActionTitle(), "Bring Back");
        EXPECT_TRUE(at(w, original)) << show(w);
        // Bringing a window back spends its stash entry.
        EXPECT_FALSE(perform(A::unstash, target));
        EXPECT_EQ(service->lastError(), "Nothing stashed for that window.");
    }
}

// The service keeps the position in a cycle between calls. The left cycle runs leftHalf,
// leftTwoThirds, firstThird and back to leftHalf; the maximize cycle runs maximize,
// almostMaximize, center.
TEST_F(SnapDesktop, CyclesStepThroughTheirSizes)
{
    TestClient client({"--class", "Cycler", "--window", "c", "300", "200", "500", "400"});
    ASSERT_TRUE(client.ok());
    const TargetWindow t{client.window(), client.pid()};
    // ASSERT_TRUE returns only from this lambda, so after a failed step the test carries on with
    // the next one. The target is computed from the frame after the move, which suits actions that
    // depend on the area alone.
    auto step = [&](A cycle, A expected) {
        ASSERT_TRUE(perform(cycle, t));
        EXPECT_EQ(service->lastActionTitle(), title(expected));
        EXPECT_TRUE(at(t.window, *targetFrame(expected, kLeftArea, frame(t.window), 0))) << rawValue(expected).toStdString();
    };
    step(A::cycleLeft, A::leftHalf);
    step(A::cycleLeft, A::leftTwoThirds);
    step(A::cycleLeft, A::firstThird);
    step(A::cycleLeft, A::leftHalf);
    // Another sequence starts from its beginning, and so does one after any other action.
    step(A::cycleRight, A::rightHalf);
    step(A::cycleLeft, A::leftHalf);
    step(A::cycleLeft, A::leftTwoThirds);
    ASSERT_TRUE(perform(A::topHalf, t)) << service->lastErrorText().toStdString();
    // topHalf has broken the sequence; without the reset this step would give firstThird.
    step(A::cycleLeft, A::leftHalf);
    step(A::cycleMaximize, A::maximize);
    step(A::cycleMaximize, A::almostMaximize);
    // center depends on the window's own size, so it does not go through step. Its target is
    // worked out from the frame before the move, which also shows that the size was kept.
    const QRectF beforeCentre = frame(t.window);
    ASSERT_TRUE(perform(A::cycleMaximize, t)) << service->lastErrorText().toStdString();
    EXPECT_EQ(service->lastActionTitle(), "Center");
    EXPECT_TRUE(at(t.window, *targetFrame(A::center, kLeftArea, beforeCentre, 0)));
}

// With two monitors, nextDisplay from the right one and previousDisplay from the left one both
// have to wrap round the end of the list.
TEST_F(SnapDesktop, DisplayMovesWrapAroundTheMonitors)
{
    TestClient client({"--class", "Mover", "--window", "m", "480", "270", "960", "540"});
    ASSERT_TRUE(client.ok());
    const TargetWindow t{client.window(), client.pid()};
    const QRectF start = frame(t.window);
    ASSERT_TRUE(perform(A::nextDisplay, t)) << service->lastErrorText().toStdString();
    EXPECT_EQ(service->lastActionTitle(), "Next Display");
    // The expected frames are chained: the move back is computed from this one, since the service
    // starts from where the window is now, not from its first place.
    const QRectF onRight = fitFrameInside(frameMovedToDisplay(start, kLeftArea, kRightArea), kRightArea);
    EXPECT_TRUE(at(t.window, onRight)) << show(t.window);
    ASSERT_TRUE(perform(A::nextDisplay, t)) << service->lastErrorText().toStdString();  // from the last display to the first
    EXPECT_TRUE(at(t.window, fitFrameInside(frameMovedToDisplay(onRight, kRightArea, kLeftArea), kLeftArea)));
    ASSERT_TRUE(perform(A::previousDisplay, t)) << service->lastErrorText().toStdString();  // from the first to the last
    EXPECT_LT(std::abs(frame(t.window).x() - onRight.x()), 2);
}

TEST_F(SnapDesktop, TileAndCascadeArrangeEveryWindowOfTheApp)
{
    TestClient client({"--class", "Arranger", "--window", "a", "100", "100", "700", "500", "--window", "b", "300",
                       "300", "400", "300", "--window", "c", "500", "500", "400", "300"});
    ASSERT_TRUE(client.ok());
    // A window manager may place a new window on another monitor than asked
    // (metacity follows the pointer): the arrangement starts from the app's
    // windows on the left display.
    for (size_t i = 0; i < 3; ++i)
        if (!kLeftArea.contains(frame(client.window(i)).center()))
            ops->setFrame(client.window(i), QRectF(kLeftArea.x() + 100 + 60.0 * i, kLeftArea.y() + 100 + 60.0 * i, 400, 300));
    ASSERT_TRUE(desk::waitUntil([&] {
        for (size_t i = 0; i < 3; ++i)
            if (!kLeftArea.contains(frame(client.window(i)).center())) return false;
        return true;
    })) << show(client.window(0));
    // The third window is the active one, yet the first still gets the first cell: focus picks the
    // application, not the order of its windows.
    ASSERT_TRUE(desk::activate(client.window(2)));
    service->updateGap(8);
    ASSERT_TRUE(perform(A::tileApp)) << service->lastErrorText().toStdString();
    EXPECT_EQ(service->lastActionTitle(), "Tile App Windows");
    const auto cells = gridFrames(3, kLeftArea, 8);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(at(client.window(i), cells[i])) << i << " " << show(client.window(i));

    ASSERT_TRUE(perform(A::cascadeApp)) << service->lastErrorText().toStdString();
    EXPECT_EQ(service->lastActionTitle(), "Cascade App Windows");
    // Every window takes the first one's size (capped at 70 % of the area),
    // 28 points further right and down each.
    const QRectF first = cells[0];
    // The caps come to 1344 by 756 points; a smaller grid cell keeps its size.
    const double cw = std::min(first.width(), 0.7 * 1920), ch = std::min(first.height(), 0.7 * 1080);
    for (size_t i = 0; i < 3; ++i) {
        // Since y grows upwards, the first window touches the top of the area at y = 1080 - ch,
        // and subtracting 28 per window moves the later ones down.
        const QRectF expected(28.0 * i, 1080 - ch - 28.0 * i, cw, ch);
        EXPECT_TRUE(at(client.window(i), expected)) << i << " " << show(client.window(i));
    }
}

// Two windows are titled Doc, so the title alone does not say which frame belongs to which. If
// both entries led to the first match, that window would end at the second frame and the other
// would stay where tileApp put it.
TEST_F(SnapDesktop, SavedLayoutRestoresEveryWindowEvenWithSharedTitles)
{
    TestClient client({"--class", "Layouts", "--window", "Doc", "100", "100", "500", "400", "--window", "Doc", "700",
                       "200", "400", "300", "--window", "Other", "2200", "300", "600", "500"});
    ASSERT_TRUE(client.ok());
    ASSERT_TRUE(desk::activate(client.window(0)));
    std::vector<QRectF> saved;
    for (uint32_t w : client.windows()) saved.push_back(frame(w));
    ASSERT_TRUE(perform(A::saveLayout)) << service->lastErrorText().toStdString();
    EXPECT_EQ(service->lastActionTitle(), "Save Layout");
    ASSERT_EQ(service->preferences().savedLayout.size(), 3u);
    EXPECT_EQ(service->preferences().savedLayout[0].bundleID, "Layouts");
    EXPECT_EQ(service->preferences().savedLayout[2].title, "Other");

    // Tiling moves the windows off their saved frames, so that the restore has something to undo.
    ASSERT_TRUE(perform(A::tileApp)) << service->lastErrorText().toStdString();
    ASSERT_TRUE(perform(A::restoreLayout)) << service->lastErrorText().toStdString();
    EXPECT_EQ(service->lastActionTitle(), "Restore Layout");
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(at(client.window(i), saved[i])) << i << " " << show(client.window(i));

    // The saved layout survives in the stored preferences.
    auto reloaded = make();
    // The first service is still alive here, so the layout must have reached the settings without
    // waiting for its destruction.
    EXPECT_EQ(reloaded->preferences().savedLayout, service->preferences().savedLayout);
}

TEST_F(SnapDesktop, CapturedLayoutIsPutBackWindowByWindow)
{
    TestClient client({"--class", "Capture", "--window", "one", "100", "100", "500", "400", "--window", "two", "700",
                       "200", "400", "300"});
    ASSERT_TRUE(client.ok());
    auto captured = captureLayout();
    // The capture is not limited to this client, so entries of other applications on the desktop
    // are left out before counting.
    std::vector<WindowLayoutEntry> ours;
    for (const auto &e : captured)
        if (e.bundleID == "Capture") ours.push_back(e);
    ASSERT_EQ(ours.size(), 2u);
    EXPECT_EQ(ours[0].title, "one");
    EXPECT_EQ(ours[0].frame.rect(), frame(client.window(0)));
    ops->setFrame(client.window(0), QRectF(1000, 100, 300, 300));
    ops->setFrame(client.window(1), QRectF(1300, 100, 300, 300));
    EXPECT_EQ(applyLayout(ours), 2);
    EXPECT_TRUE(at(client.window(0), ours[0].frame.rect()));
    EXPECT_TRUE(at(client.window(1), ours[1].frame.rect()));
    // The same window twice is moved once.
    EXPECT_EQ(applyLayout({ours[0], ours[0]}), 1);
}

// A program may run in several processes (a terminal per window): a layout
// entry finds its window by title among the windows of every process with
// that identifier, both when windows are put back and when the saved layout
// is restored. The process started first comes first in the lists.
TEST_F(SnapDesktop, LayoutsFindTheirWindowsInEveryProcessOfTheProgram)
{
    // Two clients with one class give two processes under the identifier Twins, and the wanted
    // window belongs to the one started later. A search that stopped at the first process would
    // not find the title there.
    TestClient first({"--class", "Twins", "--window", "first", "100", "100", "500", "400"});
    TestClient second({"--class", "Twins", "--window", "second", "800", "200", "400", "300"});
    ASSERT_TRUE(first.ok() && second.ok());
    const QRectF firstAt = frame(first.window()), secondAt = frame(second.window());
    const WindowLayoutEntry entry{QStringLiteral("Twins"), QStringLiteral("second"), CodableRect(secondAt)};

    ASSERT_TRUE(ops->setFrame(second.window(), QRectF(1200, 100, 400, 300)));
    EXPECT_EQ(applyLayout({entry}), 1);
    EXPECT_TRUE(at(second.window(), secondAt)) << show(second.window());
    EXPECT_TRUE(at(first.window(), firstAt)) << "the first process's window took the frame: " << show(first.window());

    // The same entry now goes in through the preferences and the restoreLayout action instead of
    // applyLayout.
    auto prefs = service->preferences();
    prefs.savedLayout = {entry};
    service->setPreferences(prefs);
    // The window is moved away again because applyLayout left it at its saved frame, where the
    // check below would pass without a restore.
    ASSERT_TRUE(ops->setFrame(second.window(), QRectF(1200, 100, 400, 300)));
    ASSERT_TRUE(desk::activate(second.window()));
    ASSERT_TRUE(perform(A::restoreLayout)) << service->lastErrorText().toStdString();
    EXPECT_TRUE(at(second.window(), secondAt)) << show(second.window());
    EXPECT_TRUE(at(first.window(), firstAt)) << "the first process's window took the frame: " << show(first.window());
}

// The toggle acts on the target application, so the client is activated first. A refused action
// must leave no trace: the window stays where it is and no restore frame is recorded, or a later
// restore would answer a snap that never happened.
TEST_F(SnapDesktop, IgnoredApplicationsAreRefusedAndToggled)
{
    TestClient client({"--class", "Ignored", "--window", "i", "300", "200", "500", "400"});
    ASSERT_TRUE(client.ok());
    ASSERT_TRUE(desk::activate(client.window()));
    const QRectF before = frame(client.window());
    service->toggleIgnoredTargetApp();
    EXPECT_EQ(service->lastActionTitle(), "Ignoring Ignored");
    EXPECT_TRUE(service->preferences().ignoredBundleIDs.contains("Ignored"));
    EXPECT_FALSE(perform(A::leftHalf));
    EXPECT_EQ(service->lastError(), "That app is on the ignored list.");
    EXPECT_TRUE(service->restoreFrames().empty());
    EXPECT_TRUE(at(client.window(), before));
    // The ignore list is stored; toggling again takes it off.
    EXPECT_TRUE(make()->preferences().ignoredBundleIDs.contains("Ignored"));
    service->toggleIgnoredTargetApp();
    EXPECT_EQ(service->lastActionTitle(), "Snaps apply to Ignored");
    EXPECT_TRUE(perform(A::leftHalf));
}

TEST_F(SnapDesktop, RulesPinnedFramesAndTargets)
{
    TestClient client({"--class", "Ruled", "--window", "Inbox", "300", "200", "600", "400"});
    ASSERT_TRUE(client.ok());
    ASSERT_TRUE(desk::activate(client.window()));
    auto target = service->currentTarget();
    ASSERT_TRUE(target);
    EXPECT_EQ(target->displayName(), QString::fromUtf8("Ruled — Inbox"));

    // This is a copy, so edits to it count only once they go through setPreferences.
    WindowSnapPreferences prefs = service->preferences();
    prefs.appRules = {WindowAppRule{"Ruled", A::maximize, std::nullopt}};
    service->setPreferences(prefs);
    // The rule turns leftHalf into Maximize. The next action, leftTwoThirds, is carried out as
    // asked, so a rule does not override every snap while it is set.
    ASSERT_TRUE(perform(A::leftHalf)) << service->lastErrorText().toStdString();
    EXPECT_EQ(service->lastActionTitle(), "Maximize");
    EXPECT_TRUE(at(client.window(), kLeftArea));
    ASSERT_TRUE(perform(A::leftTwoThirds)) << service->lastErrorText().toStdString();
    EXPECT_EQ(service->lastActionTitle(), "Left Two-Thirds");
    prefs.appRules = {WindowAppRule{"Ruled", A::tileApp, std::nullopt}};
    service->setPreferences(prefs);
    // tileApp arranges several windows and gives no frame for a single one. As a rule's action it
    // makes the snap fail instead of falling back to rightHalf.
    EXPECT_FALSE(perform(A::rightHalf));
    EXPECT_EQ(service->lastError(), "Could not compute snap frame.");
    prefs.appRules.clear();
    service->setPreferences(prefs);

    // A pinned frame pushes an overlapping window beside it, one gap away.
    service->updateGap(10);
    ops->setFrame(client.window(), QRectF(660, 340, 600, 400));
    // The window already stands where center would put it, at x 660 to 1260 and y 340 to 740,
    // which overlaps the pin at x 1000 to 1400 and y 300 to 700. So only the pin can move it: its
    // right edge goes 10 points left of the pin, giving x = 1000 - 10 - 600 = 390.
    service->setPinFrame(QRectF(1000, 300, 400, 400));
    ASSERT_TRUE(perform(A::center)) << service->lastErrorText().toStdString();
    EXPECT_TRUE(at(client.window(), QRectF(390, 340, 600, 400))) << show(client.window());
    service->setPinFrame(std::nullopt);

    pinFocusedWindow();
    EXPECT_EQ(service->lastActionTitle(), "Pinned frame");
    EXPECT_EQ(service->preferences().pinFrame->rect(), frame(client.window()));
}

TEST_F(SnapDesktop, UsableAreaHonoursDocksAndAnEmptyAreaRefusesToSnap)
{
    TestClient client({"--class", "Docked", "--window", "d", "2300", "300", "500", "400"});
    ASSERT_TRUE(client.ok());
    const TargetWindow t{client.window(), client.pid()};
    {
        // After the dock's geometry come the twelve _NET_WM_STRUT_PARTIAL values: 40 pixels at the
        // top for columns 1920 to 3199. The usable height drops to 1024 - 40 = 984 while y stays
        // 56, because y counts from the bottom.
        TestClient panel({"--class", "Panel", "--dock", "1920", "0", "1280", "40", "0", "0", "40", "0", "0", "0", "0",
                          "0", "1920", "3199", "0", "0"});
        ASSERT_TRUE(panel.ok());
        ASSERT_TRUE(perform(A::maximize, t)) << service->lastErrorText().toStdString();
        EXPECT_TRUE(at(t.window, QRectF(1920, 56, 1280, 984))) << show(t.window);
    }
    ops->setFrame(t.window, QRectF(2300, 300, 500, 400));
    {
        // A reservation covering the whole right monitor leaves no area.
        TestClient wall({"--class", "Wall", "--dock", "3190", "0", "10", "1024", "0", "1280", "0", "0", "0", "0", "0",
                         "1023", "0", "0", "0", "0"});
        // This dock is only 10 pixels wide but reserves 1280 from the right edge for rows 0 to
        // 1023. The screen ends at 3200, so the reservation reaches back to 1920 and takes in the
        // whole right monitor.
        ASSERT_TRUE(wall.ok());
        // Some window managers push windows out of reserved space: then the
        // window is on the other monitor, where snapping works.
        if (desk::keepsWindowsOutOfReservedSpace()) {
            ASSERT_TRUE(desk::waitUntil([&] { return !kRightArea.contains(frame(t.window).center()); })) << show(t.window);
        }
        const QRectF before = frame(t.window);
        // The branch follows where the window is now. On the monitor without a usable area the
        // action is refused and the window stays put; on the left one it snaps as usual.
        if (kRightArea.contains(before.center())) {
            EXPECT_FALSE(perform(A::almostMaximize, t));
            EXPECT_EQ(service->lastError(), "No screen available for snapping.");
            EXPECT_TRUE(at(t.window, before));
        } else {
            ASSERT_TRUE(perform(A::leftHalf, t)) << service->lastErrorText().toStdString();
            EXPECT_TRUE(at(t.window, QRectF(0, 0, 960, 1080))) << show(t.window);
        }
    }
}

// The remembered frames are keyed with a process id. They have to go when the process exits,
// because the system reuses ids and a new program could otherwise inherit them.
TEST_F(SnapDesktop, ExitedProcessesLeaveTheMapsAndTheTarget)
{
    auto client = std::make_unique<TestClient>(QStringList{"--class", "Leaver", "--window", "x", "300", "200", "500", "400"});
    ASSERT_TRUE(client->ok());
    const int64_t pid = client->pid();
    ASSERT_TRUE(desk::activate(client->window()));
    // The service must have recorded the client as the last application in front, since the final
    // check is that this record goes with the process.
    ASSERT_TRUE(desk::waitUntil([&] { return service->lastExternalPID() == pid; }));
    // The stash is remembered even where the window manager keeps the
    // window on screen.
    const bool stashed = perform(A::stash);
    EXPECT_TRUE(stashed || desk::keepsMovedWindowsOnScreen()) << service->lastErrorText().toStdString();
    ASSERT_TRUE(perform(A::cycleLeft)) << service->lastErrorText().toStdString();
    auto has = [&](const auto &map) {
        return std::any_of(map.begin(), map.end(), [&](const auto &e) { return e.first.pid == pid; });
    };
    // Without this the check after the kill would prove nothing, as maps that were never filled
    // would pass it too.
    ASSERT_TRUE(has(service->restoreFrames()) && has(service->stashFrames()) && has(service->cycleState()));
    client->kill();
    // The exit is noticed some time after the kill, so the maps are polled, not read once.
    EXPECT_TRUE(desk::waitUntil([&] {
        return !has(service->restoreFrames()) && !has(service->stashFrames()) && !has(service->cycleState());
    }));
    // The application that was in front is gone: nothing to move.
    EXPECT_FALSE(perform(A::leftHalf));
    EXPECT_EQ(service->lastError(), "Nothing to move yet. Click a window in another app to choose it, then come back "
                                    "— or press a shortcut while you are using that app.");
}

// With a window of this very process in front, the target stays the last other application, so
// that using the program's own window does not make it move itself.
TEST_F(SnapDesktop, OwnWindowInFrontLeavesTheLastOtherAppAsTarget)
{
    TestClient client({"--class", "Other", "--window", "o", "300", "200", "500", "400"});
    ASSERT_TRUE(client.ok());
    ASSERT_TRUE(desk::activate(client.window()));
    // This has to come before the own window is shown: unless the service has seen the client in
    // front, it has no other application to fall back on.
    ASSERT_TRUE(desk::waitUntil([&] { return service->lastExternalPID() == client.pid(); }));

    // This program's own window comes to the front.
    QWidget own;
    own.setWindowTitle("own");
    own.resize(300, 200);
    own.show();
    ASSERT_TRUE(desk::waitUntil([&] { return desk::isManaged(static_cast<uint32_t>(own.winId())); }));
    ASSERT_TRUE(desk::activate(static_cast<uint32_t>(own.winId())));
    EXPECT_EQ(service->targetProcessID(), client.pid());
    ASSERT_TRUE(perform(A::leftHalf)) << service->lastErrorText().toStdString();
    EXPECT_TRUE(at(client.window(), QRectF(0, 0, 960, 1080))) << show(client.window());
}

}  // namespace
