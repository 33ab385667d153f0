// The real program's tray icon and the taskbar preference on a test desktop
// with a tray host.
#include "app/shell/AppScenes.h"
#include "app_desktop/RealProcessDriver.h"

#include <QIcon>
#include <QScreen>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

using realprocess::waitFor;

// How many pixels around `centre` have the icon's own blue.
int iconBluePixels(QPoint centre)
{
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, centre.x() - 12, centre.y() - 12, 24, 24).toImage();
    const QColor blue = AppScenes::applicationIcon().pixmap(64).toImage().pixelColor(8, 32);
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (std::abs(c.red() - blue.red()) < 24 && std::abs(c.green() - blue.green()) < 24 &&
                std::abs(c.blue() - blue.blue()) < 24)
                ++n;
        }
    return n;
}

}  // namespace

TEST(TrayIcon, ShowsTheAppsIconOpensItsMenuOnAClickAndTheTaskbarPreferenceHolds)
{
    realprocess::Screen screen;
    ASSERT_TRUE(waitFor([&] { return screen.trayHostRunning(); })) << "this test runs with VELLUMARK_TEST_TRAY=1";
    realprocess::storeShowInTaskbar(false);
    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    realprocess::RealVellumark app;
    ASSERT_TRUE(app.start());
    const auto icon = app.trayIcon();
    ASSERT_TRUE(icon);
    EXPECT_TRUE(waitFor([&] { return iconBluePixels(*icon) > 40; })) << "the tray shows another icon";

    // A plain click opens the menu, as the item's click does.
    input.click(*icon, 1);
    EXPECT_TRUE(waitFor([&] { return app.popupMenuOpen(); })) << "one click on the tray icon opened no menu";
    input.chord({XKB_KEY_Escape});

    // With a tray to come back through, the main window leaves the taskbar.
    EXPECT_TRUE(waitFor([&] {
        return realprocess::netWmState(app.mainWindow()->id).contains("_NET_WM_STATE_SKIP_TASKBAR");
    })) << realprocess::netWmState(app.mainWindow()->id).toStdString();
    realprocess::storeShowInTaskbar(true);
}
