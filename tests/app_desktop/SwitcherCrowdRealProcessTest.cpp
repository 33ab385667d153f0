// The window switcher in the real program with five hundred other programs
// open (one window each), under the test desktop's window manager: the
// shortcut brings its panel up, and letting Alt go switches to the window
// behind the front one.
#include "ClientCrowd.h"
#include "SwitcherProcessDriver.h"

#include <gtest/gtest.h>

namespace {

using realprocess::waitFor;

TEST(SwitcherCrowdRealProcess, ThePanelMapsOverFiveHundredWindowsAndLettingAltGoSwitches)
{
    constexpr int kWindows = 500;
    clientcrowd::Crowd crowd(QStringLiteral(VM_WINDOW_CLIENT), kWindows);
    ASSERT_EQ(crowd.started(), size_t(kWindows));
    ASSERT_TRUE(crowd.waitUntilManaged()) << "the window manager never took in every window";
    const xkb_keysym_t open = switcherprocess::switcherKey();
    realprocess::RealVellumark app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(realprocess::waitForShortcut(open, XCB_MOD_MASK_1)) << "the switcher's shortcut was never taken";

    // One of the crowd in front, as when the user works in it.
    switcherprocess::WindowManagerView wm;
    const uint32_t front = crowd.windows().front();
    ASSERT_TRUE(wm.makeActive(front));
    const std::vector<uint32_t> order = wm.frontToBack(crowd.windows());
    ASSERT_EQ(order.size(), size_t(kWindows));
    ASSERT_EQ(order[0], front);

    switcherprocess::Keys keys;
    ASSERT_TRUE(keys.ok());
    clientcrowd::ViewableWatch panel("Switcher");
    keys.down(XKB_KEY_Alt_L);
    keys.tap(open);
    const bool shown = panel.waitFor(true);
    keys.up(XKB_KEY_Alt_L);
    ASSERT_TRUE(shown) << "the panel never mapped with " << kWindows << " windows open";
    EXPECT_TRUE(panel.waitFor(false)) << "the panel stayed after Alt went up";
    EXPECT_TRUE(waitFor([&] { return wm.activeWindow() == order[1]; }))
        << "active window " << wm.activeWindow() << ", expected the one behind the front one, " << order[1];
}

}  // namespace
