// Quitting the real program from its tray icon's menu while a help sheet is
// open. This program runs on a test desktop with a tray host.
#include "app_desktop/QuitCase.h"

TEST(QuitFromTray, TrayQuitClosesTheHelpSheetAndFlushesTheHistory)
{
    realprocess::Screen screen;
    ASSERT_TRUE(realprocess::waitFor([&] { return screen.trayHostRunning(); }))
        << "no tray host: this test runs with VELLUMARK_TEST_TRAY=1";
    expectCleanQuitWithHelpSheetOpen(realprocess::QuitWay::trayQuit);
}
