// The window switcher in the real program: Alt+Tab through XTest over
// windows of another program, under the test desktop's window manager.
#include "SwitcherProcessDriver.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using realprocess::waitFor;

// The cases share one running program and one client with three windows,
// started once. A case that fails may leave either in any state (the panel
// up, in arrange mode, a window minimised or renamed): both are then started
// afresh, so that each case begins from the same known state and one failure
// stays one failure.
class SwitcherRealProcess : public ::testing::Test {
protected:
    static void SetUpTestSuite() { startAfresh(); }
    static void TearDownTestSuite() { stop(); }
    void SetUp() override
    {
        ASSERT_TRUE(s_client && s_app) << "the program or the client windows did not start";
        ASSERT_TRUE(keys.ok());
    }
    void TearDown() override
    {
        if (!HasFailure()) return;
        // Keys a failed case may have left held go up first.
        for (xkb_keysym_t held : {XKB_KEY_Alt_L, XKB_KEY_Super_L}) keys.up(held);
        startAfresh();
    }
    static void stop()
    {
        delete s_app;
        s_app = nullptr;
        delete s_client;
        s_client = nullptr;
    }
    static void startAfresh()
    {
        stop();
        auto client = std::make_unique<switcherprocess::ClientWindows>();
        ASSERT_TRUE(client->start(QStringLiteral("VmSwitchClient"),
                                  {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}));
        s_openKey = switcherprocess::switcherKey();
        auto app = std::make_unique<realprocess::RealVellumark>();
        ASSERT_TRUE(app->start());
        // The start is over when the window manager has focused the main
        // window: a focus that moves there later would make the program the
        // front application the switcher starts from.
        switcherprocess::WindowManagerView wm;
        const uint32_t main = app->mainWindow()->id;
        ASSERT_TRUE(waitFor([&] { return wm.activeWindow() == main; }))
            << "the main window was never focused; active window " << wm.activeWindow();
        ASSERT_TRUE(realprocess::waitForShortcut(s_openKey, XCB_MOD_MASK_1)) << "the switcher's shortcut was never taken";
        s_client = client.release();
        s_app = app.release();
    }

    bool activate(uint32_t window) { return wm.makeActive(window); }
    bool panelShown() { return wm.hasViewableWindow(s_app->pid(), QStringLiteral("Switcher")); }
    struct ShownAndGone {
        bool shown, gone;
    };
    // Alt held, the open key, `typed` and then `closer` before Alt goes up.
    ShownAndGone showThen(const char *typed, xkb_keysym_t closer)
    {
        keys.down(XKB_KEY_Alt_L);
        keys.tap(s_openKey);
        const bool shown = waitFor([&] { return panelShown(); });
        for (const char *letter = typed; *letter; ++letter) keys.tap(static_cast<xkb_keysym_t>(*letter));
        keys.tap(closer);
        const bool gone = waitFor([&] { return !panelShown(); });
        keys.up(XKB_KEY_Alt_L);
        return {shown, gone};
    }

    static switcherprocess::ClientWindows *s_client;
    static realprocess::RealVellumark *s_app;
    static xkb_keysym_t s_openKey;
    switcherprocess::Keys keys;
    switcherprocess::WindowManagerView wm;
};

switcherprocess::ClientWindows *SwitcherRealProcess::s_client = nullptr;
realprocess::RealVellumark *SwitcherRealProcess::s_app = nullptr;
xkb_keysym_t SwitcherRealProcess::s_openKey = XKB_KEY_Tab;

// Hold Alt, Tab twice, release: the panel shows while Alt is down and the
// window two entries on from the front one becomes active; a minimised
// target comes back.
TEST_F(SwitcherRealProcess, AltTabTwiceActivatesTheWindowTwoStepsOnEvenWhenMinimised)
{
    for (const bool minimiseTarget : {false, true}) {
        SCOPED_TRACE(minimiseTarget ? "minimised target" : "shown target");
        const auto ids = s_client->ids();
        ASSERT_TRUE(activate(ids[0]));
        std::vector<uint32_t> order = wm.frontToBack(ids);
        ASSERT_EQ(order.size(), 3u);
        ASSERT_EQ(order[0], ids[0]);
        const uint32_t target = order[2];
        if (minimiseTarget) {
            wm.minimize(target);
            ASSERT_TRUE(waitFor([&] { return wm.isHidden(target); }));
            ASSERT_TRUE(activate(ids[0]));
            order = wm.frontToBack(ids);
            ASSERT_EQ(order[2], target) << "minimising changed the stacking this test relies on";
        }

        keys.down(XKB_KEY_Alt_L);
        keys.tap(s_openKey);
        const bool shown = waitFor([&] { return panelShown(); });
        keys.tap(XKB_KEY_Tab);
        keys.up(XKB_KEY_Alt_L);
        ASSERT_TRUE(shown) << "no window named Switcher was mapped while Alt was down";
        EXPECT_TRUE(waitFor([&] { return !panelShown(); })) << "the panel stayed after Alt went up";
        EXPECT_TRUE(waitFor([&] { return wm.activeWindow() == target; }))
            << "active window " << wm.activeWindow() << ", expected " << target;
        EXPECT_FALSE(wm.isHidden(target)) << "the minimised target was not restored";
    }
}

TEST_F(SwitcherRealProcess, EscapeGivesTheFocusBackToThePreviousWindow)
{
    const auto ids = s_client->ids();
    ASSERT_TRUE(activate(ids[1]));
    const auto [shown, gone] = showThen("", XKB_KEY_Escape);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(gone) << "Escape left the panel up";
    EXPECT_TRUE(waitFor([&] { return wm.activeWindow() == ids[1]; }))
        << "active window " << wm.activeWindow() << ", expected " << ids[1];
    // Alt went up after the panel closed: nothing else was picked. A negative
    // wait: nothing is expected to happen in it.
    QThread::msleep(300);
    EXPECT_EQ(wm.activeWindow(), ids[1]);
}

// Typing filters the list: with "del" typed only Delta is left, so Super+W
// closes Delta and no other window, and with nothing left the switcher goes.
TEST_F(SwitcherRealProcess, TypingFiltersAndSuperWClosesTheWindowFound)
{
    switcherprocess::ClientWindows other;
    ASSERT_TRUE(other.start(QStringLiteral("VmCloseClient"), {QStringLiteral("Delta")}));
    const uint32_t delta = other.ids()[0];
    const auto ids = s_client->ids();
    ASSERT_TRUE(activate(ids[0]));
    realprocess::Screen screen;

    keys.down(XKB_KEY_Alt_L);
    keys.tap(s_openKey);
    const bool shown = waitFor([&] { return panelShown(); });
    for (xkb_keysym_t sym : {XKB_KEY_d, XKB_KEY_e, XKB_KEY_l}) keys.tap(sym);
    keys.down(XKB_KEY_Super_L);
    keys.tap(XKB_KEY_w);
    keys.up(XKB_KEY_Super_L);
    const bool closed = waitFor([&] { return !screen.exists(delta); });
    const bool gone = waitFor([&] { return !panelShown(); });
    keys.up(XKB_KEY_Alt_L);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(closed) << "Delta was not closed";
    EXPECT_TRUE(gone) << "the switcher stayed with no window left in it";
    for (uint32_t id : ids) EXPECT_TRUE(screen.exists(id)) << "a window the filter left out was closed";
}

// Arrange mode from the keyboard: Super+A marks the highlighted window,
// Right and Space mark the next, Return tiles the two side by side.
TEST_F(SwitcherRealProcess, TwoMarkedWindowsAndReturnAreTiledSideBySide)
{
    const auto ids = s_client->ids();
    // The window manager hands the focus on late on a busy machine (after the
    // window an earlier case closed): the first window is the one in front
    // once it is also front-most, which only this activation makes it.
    ASSERT_TRUE(waitFor([&] { return activate(ids[0]) && wm.frontToBack(ids).front() == ids[0]; }))
        << "the first window never became the active one in front";
    const std::vector<uint32_t> order = wm.frontToBack(ids);
    ASSERT_EQ(order.size(), 3u);
    const switcherprocess::ArrangedPair pair(order);

    const auto [shown, gone] = switcherprocess::arrangeSecondAndThird(keys, s_openKey, [&] { return panelShown(); });
    ASSERT_TRUE(shown);
    EXPECT_TRUE(gone) << "the switcher stayed after arranging";
    QRect a, b;
    EXPECT_TRUE(pair.waitTiled(a, b)) << "not tiled: " << a.x() << "," << a.y() << " " << a.width() << "x" << a.height() << " and " << b.x()
              << "," << b.y() << " " << b.width() << "x" << b.height();
    EXPECT_NEAR(a.top(), b.top(), 2) << "the two tiles are not side by side";
    EXPECT_NEAR(a.height(), b.height(), 2);
}

}  // namespace

namespace {

// The switcher keeps its list between showings: after a first showing, a
// window opened, one renamed and the front one closed; at the next showings
// each is found by its name as it is now, and the closed one is not there.
TEST_F(SwitcherRealProcess, WindowsOpenedRenamedAndClosedAfterAShowingShowAsTheyAreAtTheNext)
{
    auto doomed = std::make_unique<switcherprocess::ClientWindows>();
    ASSERT_TRUE(doomed->start(QStringLiteral("VmDoomed"), {QStringLiteral("Doomed")}));
    switcherprocess::ClientWindows survivor;
    ASSERT_TRUE(survivor.start(QStringLiteral("VmDoomedToo"), {QStringLiteral("Doomed Too")}));
    const auto ids = s_client->ids();
    ASSERT_TRUE(activate(ids[0]));

    const auto first = showThen("", XKB_KEY_Escape);
    ASSERT_TRUE(first.shown && first.gone) << "the first showing did not come and go";

    switcherprocess::ClientWindows late;
    ASSERT_TRUE(late.start(QStringLiteral("VmLate"), {QStringLiteral("Epsilon")}));
    const uint32_t beta = ids[1];
    wm.retitle(beta, "Zeta");
    // The closed window was the front one: were it still listed, it would
    // come first of the two "Doomed" windows.
    const uint32_t doomedWindow = doomed->ids()[0];
    ASSERT_TRUE(activate(doomedWindow));
    doomed.reset();
    realprocess::Screen screen;
    ASSERT_TRUE(waitFor([&] { return !screen.exists(doomedWindow); }));

    struct Case {
        const char *typed;
        uint32_t expected;
        const char *what;
    };
    const Case cases[] = {{"eps", late.ids()[0], "the window opened after the first showing"},
                          {"zet", beta, "the window renamed"},
                          {"doomed", survivor.ids()[0], "the window left of the two, not the closed one"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(activate(ids[0]));
        const auto [up, down] = showThen(c.typed, XKB_KEY_Return);
        ASSERT_TRUE(up) << "no panel";
        EXPECT_TRUE(down) << "Return left the panel up";
        EXPECT_TRUE(waitFor([&] { return wm.activeWindow() == c.expected; }))
            << "active window " << wm.activeWindow() << ", expected " << c.expected;
    }
    wm.retitle(beta, "Beta");
}

}  // namespace
