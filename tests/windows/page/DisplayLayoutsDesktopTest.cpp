/*
 * Puts a window back after a real change of monitors: xrandr adds and removes the third one, while
 * the applications and screen areas given to the snap service are fakes. The window's frame is
 * remembered with three displays, changed with two, and expected back once the third returns.
 * Changes and window reads arrive asynchronously, so the test waits for each to show before the
 * next step.
 */
#include "app/AppFixture.h"
#include "app/hosts/WindowManagementAdapters.h"
#include "windows/DisplayLayoutCoordinator.h"
#include "windows/WindowSnapService.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

// A third monitor defined and removed with xrandr, as a user plugs one in.
const QString kExtra = QStringLiteral("VM-LAYOUT");

bool plugIn()
{
    // The geometry is pixels/millimetres for width and height, then the position: 640 by 512 px at
    // (2560, 512). "none" ties the monitor to no output.
    return QProcess::execute("xrandr", {"--setmonitor", kExtra, "640/160x512/128+2560+512", "none"}) == 0;
}
bool unplug() { return QProcess::execute("xrandr", {"--delmonitor", kExtra}) == 0; }

class DisplayLayoutsDesktop : public AppFixture {
protected:
    void TearDown() override
    {
        // The test ends with the monitor plugged in, and a failed assertion can leave it so too.
        // Left behind, it would change the display count for later tests. The result is ignored
        // because it may already be gone.
        unplug();
        AppFixture::TearDown();
    }
};

TEST_F(DisplayLayoutsDesktop, ARealMonitorChangePutsTheRememberedWindowsBack)
{
    auto service = std::make_shared<WindowSnapService>(
        WindowSnapService::Platform{windowOps, std::make_shared<FakeApplications>(), std::make_shared<FakeScreenAreas>(),
                                    defaults},
        WindowSnapPreferences{});
    auto prefs = service->preferences();
    prefs.restoreLayoutOnDisplayChange = true;
    service->setPreferences(prefs);
    DisplayLayoutsAdapter layouts(service);
    QStringList notices;
    layouts.onAnnounce = [&](const QString &text) { notices << text; };
    layouts.start();
    auto &coordinator = layouts.coordinator();
    ASSERT_EQ(coordinator.currentSetup()->summary(), QStringLiteral("2 displays"));

    // Three monitors: the window's place is remembered for them.
    ASSERT_TRUE(plugIn());
    ASSERT_TRUE(pumpUntil([&] { return coordinator.currentSetup()->summary() == QStringLiteral("3 displays"); }));
    layouts.rememberNow();
    ASSERT_TRUE(pumpUntil([&] { return !service->isBusy(); })) << "the windows are read on the service's worker";
    ASSERT_EQ(service->preferences().displayLayoutMemory.layouts.size(), 1u);
    const QRectF remembered = windowOps->current;

    ASSERT_TRUE(unplug());
    ASSERT_TRUE(pumpUntil([&] { return coordinator.currentSetup()->summary() == QStringLiteral("2 displays"); }));
    // Without a different frame here, the last comparison would pass even if nothing was moved.
    windowOps->current = QRectF(10, 10, 700, 500);  // the window crowded elsewhere
    EXPECT_TRUE(notices.isEmpty()) << "nothing was remembered for two displays";

    ASSERT_TRUE(plugIn());
    ASSERT_TRUE(pumpUntil([&] { return !notices.isEmpty(); }));
    EXPECT_EQ(notices, QStringList{QStringLiteral("Put 1 window back for 3 displays.")});
    EXPECT_EQ(windowOps->current, remembered);
}

}  // namespace
