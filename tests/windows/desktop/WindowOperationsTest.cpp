#include "DesktopSupport.h"
#include "platform/x11/X11RunningApplications.h"
#include "platform/x11/X11ScreenGrabber.h"
#include "platform/x11/X11WindowList.h"
#include "platform/x11/X11ScreenAreas.h"
#include "platform/x11/X11WindowOperations.h"

#include <gtest/gtest.h>

namespace {

const QRectF kLeftMonitor(0, 0, 1920, 1080);
const QRectF kRightMonitor(1920, 56, 1280, 1024);

TEST(X11WindowOperations, ReadsWritesAndFindsWindowsOfAnotherProcess)
{
    TestClient client({"--class", "OpsProbe", "--window", "first", "200", "150", "400", "300", "--window", "second",
                       "2300", "300", "500", "350"});
    ASSERT_TRUE(client.ok());
    X11WindowOperations ops;
    EXPECT_TRUE(ops.trusted());

    // The process's windows in the window manager's order.
    EXPECT_EQ(ops.windows(client.pid()), client.windows());
    EXPECT_TRUE(ops.windows(999999).empty());

    // Frames are the decorated outer frames, in points, on both monitors.
    for (uint32_t w : client.windows()) {
        auto f = ops.frame(w);
        ASSERT_TRUE(f);
        EXPECT_TRUE(desk::near(desk::toPixels(*f), desk::frameOnScreen(w)))
            << desk::toPixels(*f).x() << "," << desk::toPixels(*f).y();
    }
    EXPECT_GT(ops.frame(client.window(0))->height(), 300);  // title bar included
    const auto batch = ops.frames({client.window(1), 0x7fffff, client.window(0)});
    ASSERT_EQ(batch.size(), 3u);
    EXPECT_EQ(batch[0], ops.frame(client.window(1)));
    EXPECT_FALSE(batch[1]);

    // Writes land within a pixel, on the primary and the other monitor.
    for (const QRectF &target : {QRectF(10, 20, 640, 480), QRectF(1920, 56, 1280, 1024), QRectF(2000.4, 300.6, 333.3, 222.2)}) {
        ASSERT_TRUE(ops.setFrame(client.window(0), target));
        EXPECT_TRUE(desk::near(desk::frameOnScreen(client.window(0)), desk::toPixels(target)));
    }
    EXPECT_FALSE(ops.setFrame(0x7fffff, QRectF(0, 0, 100, 100)));
    EXPECT_FALSE(ops.setFrame(client.window(0), QRectF(0, 0, 0, 100)));

    EXPECT_EQ(ops.title(client.window(1)), "second");
    EXPECT_FALSE(ops.title(0x7fffff));

    // The focused window is the active one when it is theirs.
    ASSERT_TRUE(desk::activate(client.window(1)));
    EXPECT_EQ(ops.focusedWindow(client.pid()), client.window(1));
    ASSERT_TRUE(desk::activate(client.window(0)));
    EXPECT_EQ(ops.focusedWindow(client.pid()), client.window(0));

    // Hit test: the front-most window under a point, none over the desktop.
    ops.setFrame(client.window(0), QRectF(100, 100, 400, 400));
    ops.setFrame(client.window(1), QRectF(300, 300, 400, 400));
    ASSERT_TRUE(desk::activate(client.window(1)));
    EXPECT_EQ(ops.windowAtPoint({350, 350}), (TargetWindow{client.window(1), client.pid()}));
    EXPECT_EQ(ops.windowAtPoint({150, 150}), (TargetWindow{client.window(0), client.pid()}));
    EXPECT_FALSE(ops.windowAtPoint({1500, 900}));

    EXPECT_FALSE(ops.pressButton(client.window(1), "AXZoomButton"));
    ASSERT_TRUE(ops.pressButton(client.window(1), "AXMinimizeButton"));
    EXPECT_TRUE(desk::waitUntil([&] { return desk::wmState(client.window(1)) == 3; }));
    ASSERT_TRUE(ops.pressButton(client.window(0), "AXCloseButton"));
    EXPECT_TRUE(desk::waitUntil([&] { return client.output().contains(QStringLiteral("closed %1").arg(client.window(0))); }));
    EXPECT_FALSE(ops.pressButton(0x7fffff, "AXCloseButton"));
}

TEST(X11WindowOperations, LeavesMaximisedStateToMove)
{
    TestClient client({"--class", "OpsMax", "--window", "max", "200", "150", "400", "300"});
    ASSERT_TRUE(client.ok());
    X11WindowOperations ops;
    // Maximise through the window manager, then move.
    ASSERT_TRUE(QProcess::execute("wmctrl", {"-i", "-r", QString::number(client.window()), "-b", "add,maximized_vert,maximized_horz"}) == 0);
    ASSERT_TRUE(desk::waitUntil([&] { return desk::frameOnScreen(client.window()).width() >= 1900; }));
    ASSERT_TRUE(ops.setFrame(client.window(), QRectF(50, 60, 500, 400)));
    EXPECT_TRUE(desk::near(desk::frameOnScreen(client.window()), desk::toPixels(QRectF(50, 60, 500, 400))));
}

TEST(X11WindowOperations, ProcessIdComesFromTheServer)
{
    // Without _NET_WM_PID the X server still knows the local client's process.
    TestClient client({"--class", "NoPid", "--no-pid", "--window", "nopid", "200", "150", "300", "200"});
    ASSERT_TRUE(client.ok());
    X11WindowOperations ops;
    EXPECT_EQ(ops.windows(client.pid()), client.windows());
    X11RunningApplications apps;
    auto app = apps.application(client.pid());
    ASSERT_TRUE(app);
    EXPECT_EQ(app->bundleID, "NoPid");
    EXPECT_TRUE(app->regular);
    EXPECT_FALSE(apps.application(999999));
}

// A window's picture (a window capture, a window recording) is the frame
// the user sees: never the invisible borders a window manager grabs by, nor
// the shadow a client draws around itself.
TEST(X11ScreenGrabber, WindowPictureIsTheVisibleFrameWhateverTheDecorationWindow)
{
    TestClient client({"--class", "Pictured", "--window", "decorated", "300", "200", "500", "400", "--csd-window",
                       "drawn", "900", "300", "500", "400", "20", "20", "12", "28"});
    ASSERT_TRUE(client.ok());
    X11ScreenGrabber grabber;
    const auto listed = X11WindowList().windows();
    for (uint32_t w : client.windows()) {
        // Managed is not yet shown: metacity maps its frame a moment later.
        ASSERT_TRUE(desk::waitUntil([&] { return grabber.grabWindow(w).has_value(); })) << w;
        const QRect seen = desk::frameOnScreen(w);
        uint32_t decoration = 0;
        for (const auto &info : listed)
            if (info.id == w) decoration = info.frameId;
        ASSERT_NE(decoration, 0u);
        for (uint32_t asked : {w, decoration}) {
            auto picture = grabber.grabWindow(asked);
            ASSERT_TRUE(picture) << asked;
            EXPECT_EQ(picture->size(), seen.size()) << "window " << w << " asked as " << asked;
        }
    }
}

TEST(X11ScreenAreas, DocksReserveTheirStrutOnTheirMonitorOnly)
{
    X11ScreenAreas areas;
    auto before = areas.screens();
    ASSERT_EQ(before.size(), 2u);
    EXPECT_TRUE(before[0].isPrimary);
    EXPECT_EQ(before[0].frame, kLeftMonitor);
    EXPECT_EQ(before[0].visibleFrame, kLeftMonitor);
    EXPECT_EQ(before[1].frame, kRightMonitor);
    {
        // A 40-pixel panel along the top of the right monitor, and one along
        // the bottom of the left monitor (the root is 1080 high there).
        TestClient docks({"--class", "Panel",
                          "--dock", "1920", "0", "1280", "40", "0", "0", "40", "0", "0", "0", "0", "0", "1920", "3199", "0", "0",
                          "--dock", "0", "1050", "1920", "30", "0", "0", "0", "30", "0", "0", "0", "0", "0", "0", "0", "1919"});
        ASSERT_TRUE(docks.ok());
        auto with = areas.screens();
        ASSERT_EQ(with.size(), 2u);
        EXPECT_EQ(with[0].visibleFrame, QRectF(0, 30, 1920, 1050));
        EXPECT_EQ(with[1].visibleFrame, QRectF(1920, 56, 1280, 984));
    }
    EXPECT_TRUE(desk::waitUntil([&] { return areas.screens() == before; }));

    // Pure rule checks: a strut reaching into no monitor changes nothing; one
    // covering a monitor leaves nothing.
    X11ScreenAreas::Strut right{};
    right.values[1] = 1280;
    right.values[6] = 0;
    right.values[7] = 1023;
    EXPECT_TRUE(X11ScreenAreas::usableArea(QRect(1920, 0, 1280, 1024), {right}, QSize(3200, 1080)).isEmpty());
    EXPECT_EQ(X11ScreenAreas::usableArea(QRect(0, 0, 1920, 1080), {right}, QSize(3200, 1080)), QRect(0, 0, 1920, 1080));
}

}  // namespace
