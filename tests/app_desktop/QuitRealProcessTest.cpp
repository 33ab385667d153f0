// Quitting the real program while a help sheet is open, by keyboard and by
// signal. The tray's Quit needs a tray host: see tray/.
#include "app_desktop/QuitCase.h"

TEST(QuitRealProcess, CtrlQAndSigtermCloseTheHelpSheetAndFlushTheHistory)
{
    for (realprocess::QuitWay way : {realprocess::QuitWay::ctrlQ, realprocess::QuitWay::sigterm})
        expectCleanQuitWithHelpSheetOpen(way);
}
