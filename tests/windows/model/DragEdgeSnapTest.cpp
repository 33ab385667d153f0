/*
 * Feeds made-up pointer events to a DragEdgeSnapMonitor and checks which snap action it hands on,
 * with which target and point, and what its preview shows meanwhile. The fixture wires a fake
 * input source, one movable window and one screen into the monitor; settings go in through one
 * callback and actions come out through another, which fills a list. A drag is a press, motions
 * with the left button held and a release, while the gesture is motion with Ctrl and Alt held and
 * no button. Pointer events use top-down root pixels, but window and screen frames count y upwards
 * from the bottom.
 */
#include "fakes/CoordinatorFakes.h"
#include "fakes/FakeInputMonitor.h"
#include "windows/DragEdgeSnapMonitor.h"
#include "windows/SnapFrameGeometry.h"
#include "windows/SnapPreviewOverlayView.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <gtest/gtest.h>

namespace {
using A = WindowSnapAction;

// A window of process 42 whose frame the test moves between the start of a
// drag and its release, as the window manager would while the user drags.
class DraggedWindow : public WindowOperations {
public:
    bool trusted() override { return true; }
    // Window 7 is the one id used throughout: frame() answers for no other, so this list,
    // focusedWindow() and `under` have to agree with it.
    std::vector<uint32_t> windows(int64_t) override { return {7}; }
    std::optional<uint32_t> focusedWindow(int64_t) override { return 7; }
    std::optional<QRectF> frame(uint32_t w) override
    {
        ++frameReads;
        return w == 7 ? std::optional<QRectF>(current) : std::nullopt;
    }
    bool setFrame(uint32_t, const QRectF &) override { return false; }
    std::optional<TargetWindow> windowAtPoint(const QPointF &) override
    {
        // Counted so that a test can tell one lookup per drag from one per motion.
        ++hitTests;
        return under;
    }
    bool pressButton(uint32_t, const QString &) override { return false; }
    std::optional<QString> title(uint32_t) override { return std::nullopt; }
    std::optional<int64_t> desktopOf(uint32_t) override { return desktop; }
    std::optional<int64_t> currentDesktop() override { return shownDesktop; }

    QRectF current{300, 200, 800, 600};
    // The window's desktop and the shown one are separate values, so a test can move the window,
    // the view or both. An empty `desktop` stands for a window shown on every desktop.
    std::optional<int64_t> desktop = 0;
    std::optional<int64_t> shownDesktop = 0;
    // Window id first, then process id. The process has to differ from the test's own, because the
    // monitor leaves windows of its own process alone.
    std::optional<TargetWindow> under = TargetWindow{7, 42};
    int frameReads = 0;
    int hitTests = 0;
};

// One 1920 × 1080 screen whose top 30 points a panel reserves.
class PanelScreen : public ScreenAreaProvider {
public:
    // The panel shortens the usable height and leaves y at 0, because y = 0 is the bottom edge:
    // the usable area runs from 0 to 1050 of 1080.
    std::vector<ScreenArea> screens() override { return {{1, QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1050), true}}; }
};

struct Performed {
    WindowSnapAction action;
    std::optional<TargetWindow> target;
    QPointF at;
};

// Each test gets a fresh fixture, so counters such as hitTests start at zero. Within one test they
// add up over several drags, which is why the table tests clear `performed` before each case.
class DragEdgeSnapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        monitor = std::make_unique<DragEdgeSnapMonitor>(
            DragEdgeSnapMonitor::Platform{input, windows, std::make_shared<PanelScreen>(), std::make_shared<FakeDisplays>()});
        // Hands out the fixture's current prefs at each call, so a test can change them after
        // start() and later events follow the new values.
        monitor->preferences = [this] { return prefs; };
        monitor->onZoneAction = [this](WindowSnapAction a, std::optional<TargetWindow> t, QPointF at) {
            performed.push_back({a, t, at});
        };
        monitor->start();
        // Without monitoring the tests that expect no action would pass for the wrong reason, so a
        // failed start ends the test here.
        ASSERT_TRUE(monitor->isMonitoring());
    }

    // Presses on the title bar, drags to `to` (root pixels) while the window
    // moves by `moved` and changes size by `grown` (and `meanwhile` happens),
    // and lets go there.
    void drag(QPoint to, QPointF moved, QSizeF grown = {}, const std::function<void()> &meanwhile = {})
    {
        // The press comes before the window moves, because the frame found at the press is what
        // the release is compared with.
        input->press({700, 300});
        input->motion({705, 305}, FakeInputMonitor::kLeft);
        // translate() keeps the size and setSize() keeps the origin, so a move and a resize can be
        // tried separately or together.
        windows->current.translate(moved);
        windows->current.setSize(windows->current.size() + grown);
        // Runs in the middle of the drag, after its first motion and before the pointer reaches
        // `to`, as a desktop switch would.
        if (meanwhile) meanwhile();
        input->motion(to, FakeInputMonitor::kLeft);
        // Has to be read before the release, which hides the preview.
        previewWhileDragging = monitor->preview().shownFrame();
        input->release(to);
        // Lets pending events run, so that an action handed on through the event loop is in
        // `performed` before the caller looks.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

    std::shared_ptr<FakeInputMonitor> input = std::make_shared<FakeInputMonitor>();
    std::shared_ptr<DraggedWindow> windows = std::make_shared<DraggedWindow>();
    std::unique_ptr<DragEdgeSnapMonitor> monitor;
    WindowSnapPreferences prefs;
    std::vector<Performed> performed;
    std::optional<QRectF> previewWhileDragging;
};

const QRectF kUsable(0, 0, 1920, 1050);  // the screen minus the panel
// Two pixels from the left edge and half way down. Counted from the bottom, pixel row 540 becomes
// y = 1080 − 541 = 539, the value a performed action carries.
const QPoint kLeftEdge(2, 540);

TEST_F(DragEdgeSnapTest, ReleaseInAZoneSnapsOnlyARealMoveOfTheDraggedWindow)
{
    // A snap needs a window under the pointer, a move of at least 4 points and a size that stays
    // nearly the same. Moves of 3 and 4 points lie on either side of the limit; a size change of 1
    // point is tolerated, one of 30 is not.
    struct Case {
        const char *name;
        QPointF moved;
        QSizeF grown;
        bool windowUnderPointer;
        bool snaps;
    };
    const Case cases[] = {
        {"moved 3 points", {3, 0}, {}, true, false},
        {"moved 4 points", {0, -4}, {}, true, true},
        {"moved far, size kept within 1 point", {-250, 10}, {1, -1}, true, true},
        {"corner resize into the zone", {0, 0}, {-200, 40}, true, false},
        {"moved and resized", {-100, 0}, {-30, 0}, true, false},
        {"text selection: no window under the pointer", {-100, 0}, {}, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        performed.clear();
        // drag() shifts this frame and leaves it shifted, so each case puts it back.
        windows->current = QRectF(300, 200, 800, 600);
        windows->under = c.windowUnderPointer ? std::optional<TargetWindow>(TargetWindow{7, 42}) : std::nullopt;
        drag(kLeftEdge, c.moved, c.grown);
        // The preview shows for every drag into a zone, moved or not.
        ASSERT_TRUE(previewWhileDragging.has_value());
        // For the left half of 1920 × 1050 without a gap this is (0, 0, 960, 1050).
        EXPECT_EQ(*previewWhileDragging, *targetFrame(A::leftHalf, kUsable, QRectF(), 0));
        EXPECT_FALSE(monitor->preview().isShown()) << "every release hides the preview";
        EXPECT_FALSE(monitor->isDragging());
        ASSERT_EQ(performed.size(), c.snaps ? 1u : 0u);
        if (c.snaps) {
            EXPECT_EQ(performed[0].action, A::leftHalf);
            EXPECT_EQ(performed[0].target, (TargetWindow{7, 42}));
            // The release's point goes along: the result belongs on its screen.
            EXPECT_EQ(performed[0].at, QPointF(2, 1080 - 541));
        }
    }
}

// A window manager that switches desktops at the screen's edge takes the
// dragged window along and puts the pointer at the opposite edge: the
// release there was no drop at that edge.
TEST_F(DragEdgeSnapTest, AWindowThatLeftItsDesktopDuringTheDragIsNotSnapped)
{
    // Both the window's desktop and the shown one have to be the same at the release as at the
    // start. The third case needs the second check, since a window on every desktop has no desktop
    // of its own to compare.
    struct Case {
        const char *name;
        std::optional<int64_t> windowDesktop;
        std::optional<int64_t> shownDesktop;
        bool snaps;
    };
    const Case cases[] = {
        {"both stay", 0, 0, true},
        {"window and view carried to the next desktop", 1, 1, false},
        {"the view switched, the window shown on every desktop", std::nullopt, 1, false},
        {"the window sent to another desktop", 2, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        performed.clear();
        windows->current = QRectF(300, 200, 800, 600);
        windows->desktop = 0;
        windows->shownDesktop = 0;
        // The window moves 200 points in each case, far beyond the 4 needed, so the desktops alone
        // decide the outcome.
        drag(kLeftEdge, {-200, 0}, {}, [&] {
            windows->desktop = c.windowDesktop;
            windows->shownDesktop = c.shownDesktop;
        });
        EXPECT_EQ(performed.size(), c.snaps ? 1u : 0u);
    }
}

TEST_F(DragEdgeSnapTest, SwitchesDecideWhatADragShowsAndDoes)
{
    struct Case {
        const char *name;
        std::function<void(WindowSnapPreferences &)> change;
        bool preview;
        std::optional<WindowSnapAction> performed;
    };
    // 5 % of 1920 is 96 pixels, so the zone covers x = 2. Its action has no target frame, hence
    // nothing to preview, yet the release still performs it.
    SnapZone nextDisplayZone{QStringLiteral("z"), QStringLiteral("Left"), CodableRect{0, 0, 0.05, 1}, A::nextDisplay};
    const Case cases[] = {
        {"defaults", [](WindowSnapPreferences &) {}, true, A::leftHalf},
        {"preview off still snaps", [](WindowSnapPreferences &p) { p.snapPreviewEnabled = false; }, false, A::leftHalf},
        {"dragging to edges off", [](WindowSnapPreferences &p) { p.dragToEdgeEnabled = false; }, false, std::nullopt},
        {"a zone without a frame of its own",
         [&](WindowSnapPreferences &p) {
             // Custom zones take effect only with the screen-aware edges off, so both settings
             // change together.
             p.screenAwareEdgesEnabled = false;
             p.customZones = {nextDisplayZone};
         },
         false, A::nextDisplay},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the defaults again, or one case's switches would carry over into the next.
        prefs = WindowSnapPreferences{};
        c.change(prefs);
        performed.clear();
        windows->current = QRectF(300, 200, 800, 600);
        drag(kLeftEdge, {-200, 0});
        EXPECT_EQ(previewWhileDragging.has_value(), c.preview);
        ASSERT_EQ(performed.size(), c.performed ? 1u : 0u);
        if (c.performed) {
            EXPECT_EQ(performed[0].action, *c.performed);
        }
    }
}

TEST_F(DragEdgeSnapTest, CustomZonesIgnoreTheEdgeThickness)
{
    prefs.screenAwareEdgesEnabled = false;
    prefs.edgeThickness = 200;  // would reach the point were it used
    // 150 lies inside a thickness of 200 but outside 0.04 × 1920 = 76.8, so a snap here would show
    // that the thickness was used. The drag to 60 below lies inside the zone.
    drag({150, 540}, {-200, 0});
    EXPECT_TRUE(performed.empty()) << "the stored zones are 4 % wide: 77 points";
    drag({60, 540}, {-200, 0});
    ASSERT_EQ(performed.size(), 1u);
    EXPECT_EQ(performed[0].action, A::leftHalf);
}

TEST_F(DragEdgeSnapTest, PreviewFollowsTheZoneAndRedrawsOnlyWhenItChanges)
{
    input->press({700, 300});
    input->motion({2, 540}, FakeInputMonitor::kLeft);
    ASSERT_TRUE(monitor->preview().isShown());
    // Kept to compare with later on. It is valid only until the preview hides, because hiding
    // releases the window.
    auto *window = monitor->preview().window();
    EXPECT_EQ(window->objectName(), QStringLiteral("snapPreviewOverlay"));
    EXPECT_TRUE(window->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowTransparentForInput));
    // The window covers the whole screen and only the highlight changes with the zone. Turned
    // top-down, a frame with y = 0 and height 1050 starts at 1080 − 1050 = 30, just below the
    // panel.
    EXPECT_EQ(window->geometry(), QRect(0, 0, 1920, 1080));
    // The highlight is drawn in the window's own top-down coordinates.
    EXPECT_EQ(window->highlightRect(), QRectF(0, 30, 960, 1050));

    input->motion({3, 600}, FakeInputMonitor::kLeft);
    input->motion({1, 700}, FakeInputMonitor::kLeft);
    EXPECT_EQ(monitor->preview().contentUpdates(), 1) << "moving inside one zone redraws nothing";
    EXPECT_EQ(windows->hitTests, 1) << "the window under the pointer is looked up once per drag";

    input->motion({2, 2}, FakeInputMonitor::kLeft);  // the top-left corner
    EXPECT_EQ(monitor->preview().shownFrame(), targetFrame(A::topLeft, kUsable, QRectF(), 0));
    EXPECT_EQ(monitor->preview().contentUpdates(), 2);
    EXPECT_EQ(monitor->preview().window(), window) << "the window is reused while the pointer stays in zones";

    input->motion({960, 540}, FakeInputMonitor::kLeft);  // the middle: no zone
    EXPECT_FALSE(monitor->preview().isShown());
    input->motion({1918, 540}, FakeInputMonitor::kLeft);
    ASSERT_TRUE(monitor->preview().isShown());
    EXPECT_EQ(monitor->preview().windowsBuilt(), 2) << "a hidden preview is released and built afresh";
    input->release({1918, 540});
}

TEST_F(DragEdgeSnapTest, PreviewUsesTheGapAndAStandInWindowForSizeDependentActions)
{
    prefs.gap = 10;
    input->press({700, 300});
    input->motion({2, 540}, FakeInputMonitor::kLeft);
    // The gap narrows the half to (1920 − 10) / 2 = 955 points.
    EXPECT_EQ(monitor->preview().shownFrame(), targetFrame(A::leftHalf, kUsable, QRectF(), 10));
    input->release({2, 540});
}

TEST_F(DragEdgeSnapTest, ControlAltGestureFiresOncePerZoneEntry)
{
    // `performed` is not cleared in this test, so the expected counts grow step by step: 1, 3, 4,
    // 5 and still 5 at the end.
    const uint32_t ctrlAlt = InputModifier::control | InputModifier::option;
    auto actions = [this] {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::vector<WindowSnapAction> out;
        for (const auto &p : performed) out.push_back(p.action);
        return out;
    };
    input->motion({2, 540}, 0, ctrlAlt);                                // into the left zone
    input->motion({3, 560}, 0, ctrlAlt | InputModifier::shift);         // within it, more modifiers
    EXPECT_EQ(actions(), (std::vector<A>{A::leftHalf}));
    // Entering another zone fires at once without letting go of the keys, and so does coming back
    // to the first one.
    input->motion({2, 2}, 0, ctrlAlt);                                  // the top-left corner
    input->motion({3, 540}, 0, ctrlAlt);                                // back to the left zone
    EXPECT_EQ(actions(), (std::vector<A>{A::leftHalf, A::topLeft, A::leftHalf}));
    EXPECT_FALSE(monitor->preview().isShown()) << "the gesture shows no preview";

    // Ctrl alone is not enough for the gesture. Dropping Alt forgets the last zone, so the same
    // zone fires again without the pointer leaving it.
    input->motion({3, 545}, 0, InputModifier::control);                 // Alt let go: armed again
    EXPECT_FALSE(monitor->lastGestureAction().has_value());
    input->motion({3, 550}, 0, ctrlAlt);
    EXPECT_EQ(actions().size(), 4u);

    input->motion({960, 540}, 0, ctrlAlt);                              // outside every zone
    windows->under.reset();
    input->motion({2, 540}, 0, ctrlAlt);
    ASSERT_EQ(actions().size(), 5u);
    EXPECT_FALSE(performed.back().target.has_value()) << "no window under the pointer: handed on without one";

    prefs.cursorGestureEnabled = false;
    // Leaves the zone and enters it again, which would fire a sixth action were the gesture still
    // on.
    input->motion({960, 540}, 0, ctrlAlt);
    input->motion({2, 540}, 0, ctrlAlt);
    EXPECT_EQ(actions().size(), 5u);
}

TEST_F(DragEdgeSnapTest, GestureWorksWithDraggingToEdgesOff)
{
    prefs.dragToEdgeEnabled = false;
    input->motion({1918, 540}, 0, InputModifier::control | InputModifier::option);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    ASSERT_EQ(performed.size(), 1u);
    EXPECT_EQ(performed[0].action, A::rightHalf);
}

TEST_F(DragEdgeSnapTest, OwnWindowsAreNeverMoved)
{
    windows->under = TargetWindow{7, QCoreApplication::applicationPid()};
    drag(kLeftEdge, {-200, 0});
    EXPECT_FALSE(previewWhileDragging.has_value());
    // The gesture also stays silent over an own window. That differs from having no window under
    // the pointer, where the action is handed on without a target.
    input->motion({960, 540}, 0, InputModifier::control | InputModifier::option);
    input->motion({2, 540}, 0, InputModifier::control | InputModifier::option);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    EXPECT_TRUE(performed.empty());
}

TEST_F(DragEdgeSnapTest, NoEventsWhereTheDesktopOffersNone)
{
    auto silent = std::make_shared<FakeInputMonitor>();
    silent->available = false;
    // A second monitor on its own input, so the motion below reaches this one and not the
    // fixture's.
    DragEdgeSnapMonitor m({silent, windows, std::make_shared<PanelScreen>(), std::make_shared<FakeDisplays>()});
    m.start();
    EXPECT_FALSE(m.isMonitoring());
    silent->motion({2, 540}, FakeInputMonitor::kLeft);
    EXPECT_FALSE(m.isDragging());
}

}  // namespace

// The first motion seen may come after the window manager has moved the
// window (a busy machine, a pointer moved by warps): where the drag started
// is what the press found, so the release still snaps.
TEST_F(DragEdgeSnapTest, ADragWhoseFirstMotionComesLateStillSnaps)
{
    input->press({700, 300});
    // The window has already travelled with the pointer from x = 700 to x = 2 before any motion is
    // seen. Taking the start frame at the first motion would find no move at all.
    windows->current.translate(-698, 240);
    input->motion(kLeftEdge, FakeInputMonitor::kLeft);
    input->release(kLeftEdge);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    ASSERT_EQ(performed.size(), 1u);
    EXPECT_EQ(performed[0].action, A::leftHalf);
    EXPECT_EQ(windows->hitTests, 1);
}

// The press may be read after the window manager has moved the window from
// under the place pressed (a busy machine): the window is then the one the
// drag carries under the pointer, and its move from there still snaps.
TEST_F(DragEdgeSnapTest, APressReadAfterTheWindowMovedAwayStillSnaps)
{
    // The press finds no window, so the lookup has to be repeated once the drag is under way.
    windows->under.reset();
    input->press({700, 300});
    windows->under = TargetWindow{7, 42};
    input->motion({650, 320}, FakeInputMonitor::kLeft);
    // Only the travel after the motion that found the window counts: 650 − 648 = 2, the edge's x.
    windows->current.translate(-648, 220);
    input->motion(kLeftEdge, FakeInputMonitor::kLeft);
    input->release(kLeftEdge);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    ASSERT_EQ(performed.size(), 1u);
    EXPECT_EQ(performed[0].action, A::leftHalf);
    EXPECT_EQ(performed[0].target, (TargetWindow{7, 42}));
}
