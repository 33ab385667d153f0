// A long history in the real program: the History page lists the newest
// entries at once and counts them all once the whole file is read. (Scrolling
// to the oldest entry is the in-process page test's.)
#include "app_desktop/RealProcessDriver.h"
#include "app_desktop/ScreenText.h"

#include <gtest/gtest.h>

using namespace realprocess;

TEST(HistoryLongListRealProcess, TheNewestEntriesShowAndAllAreCounted)
{
    Screen screen;
    ASSERT_TRUE(screen.ok()) << "needs the test desktop";
    // 30,000 entries, their files there; the names the test reads stand out.
    QStringList names;
    names << QStringLiteral("Oldest-capture.png");
    for (int i = 1; i < 29999; ++i) names << QStringLiteral("Shot-%1.png").arg(i);
    names << QStringLiteral("Newest-capture.png");
    QTemporaryDir dir;
    ASSERT_TRUE(seedHistory(dir.filePath(QStringLiteral("shots")), names, false));

    RealVellumark app;
    ASSERT_TRUE(app.start());
    const auto main = app.settledMainWindow();
    ASSERT_TRUE(main);
    const QRect client = main->clientPixelFrame;
    // The page, not the sidebar.
    const QRect list(client.x() + client.width() / 5, client.y(), client.width() - client.width() / 5, client.height());
    QString seen;
    EXPECT_TRUE(waitFor([&] {
        seen = textOnScreen(list);
        return seen.contains(QStringLiteral("Newest-capture.png")) && seen.contains(QStringLiteral("Shot-29998"));
    })) << seen.toStdString();
    EXPECT_FALSE(seen.contains(QStringLiteral("Oldest-capture"))) << seen.toStdString();
    // Every entry is counted once the whole file is read.
    EXPECT_TRUE(waitFor([&] { return oneLine(seen = textOnScreen(list)).contains(QStringLiteral("30000 items")); }))
        << seen.toStdString();

}
