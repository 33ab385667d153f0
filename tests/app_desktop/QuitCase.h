#pragma once
// One quit of the real program while the History help sheet is open: the
// sheet really appeared, the program ends on its own with code 0, and a
// history change made just before the quit is on disk afterwards.
#include "app_desktop/RealProcessDriver.h"

#include <gtest/gtest.h>

inline void expectCleanQuitWithHelpSheetOpen(realprocess::QuitWay way)
{
    using namespace realprocess;
    SCOPED_TRACE(name(way));
    // Two captures in the history; the second one's file goes away while the
    // program runs, so only the housekeeping of the quit path drops it.
    const QString folder = QDir::homePath() + QStringLiteral("/seeded");
    ASSERT_TRUE(seedHistory(folder, {QStringLiteral("kept.png"), QStringLiteral("vanishing.png")}));
    Input input;
    ASSERT_TRUE(input.ok()) << "needs the test desktop and libxcb-xtest";

    RealVellumark app;
    ASSERT_TRUE(app.start());
    const auto sheet = app.openHistoryHelpSheet(input);
    ASSERT_TRUE(sheet.has_value()) << "the History help sheet never appeared; clicked at " << app.lastClick().x()
                                   << "," << app.lastClick().y() << " on "
                                   << app.describe(QString::fromLatin1(RealVellumark::kMainTitle));
    EXPECT_EQ(sheet->type, WindowType::dialog);
    if (way == QuitWay::ctrlQ) {
        ASSERT_TRUE(app.sheetHasFocus(*sheet)) << "Ctrl+Q must reach the sheet";
    }
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/vanishing.png")));
    EXPECT_EQ(historyFileNames(), (QStringList{QStringLiteral("vanishing.png"), QStringLiteral("kept.png")}));

    if (way == QuitWay::trayQuit) {
        ASSERT_TRUE(app.openTrayMenu(input));
    }
    ASSERT_TRUE(app.requestQuit(way, input));
    // A generous deadline: how fast the quit is belongs to the benchmarks.
    EXPECT_EQ(app.waitForExit(), 0);
    EXPECT_FALSE(app.windowExists(sheet->id));
    EXPECT_EQ(historyFileNames(), QStringList{QStringLiteral("kept.png")});
}
