// The real program with a full disk under its captures or under its history:
// the refusal shows on the History page the user is looking at, and no
// capture leaves the history, not even across a restart.
#include "app/pages/HistoryView.h"
#include "app_desktop/RealProcessDriver.h"
#include "common/SmallDisk.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

using realprocess::historyFile;
using realprocess::historyFileNames;
using realprocess::waitFor;

QString picturesFolder() { return QDir::homePath() + QStringLiteral("/Pictures/Vellumark"); }
QString dataFolder() { return QFileInfo(historyFile()).path(); }
QStringList captures() { return QDir(picturesFolder()).entryList({"Vellumark-*.png"}, QDir::Files); }

void pressFullscreenShortcut() { QProcess::execute("xdotool", {"key", "--clearmodifiers", "super+shift+7"}); }

// How many pixels of the main window show the History page's error bar.
int errorBarPixels(const WindowInfo &main)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) return -1;
    const QImage shot = screen->grabWindow(main.id).toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb bar = HistoryView::errorBarColor().rgb();
    int count = 0;
    for (int y = 0; y < shot.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x) count += (line[x] | 0xff000000) == (bar | 0xff000000);
    }
    return count;
}

}  // namespace

TEST(HistoryFullDiskRealProcess, RefusalsShowOnTheHistoryPageAndNoCaptureLeavesTheHistory)
{
    QDir(picturesFolder()).removeRecursively();
    QDir(dataFolder()).removeRecursively();
    SmallDisk pictures(picturesFolder(), 512 * 1024);
    SmallDisk data(dataFolder(), 512 * 1024);
    ASSERT_TRUE(pictures.mounted()) << pictures.skipReason().toStdString();
    ASSERT_TRUE(data.mounted()) << data.skipReason().toStdString();

    QString taken, missed;
    {
        realprocess::RealVellumark app;
        ASSERT_TRUE(app.start());
        const WindowInfo main = *app.mainWindow();
        EXPECT_TRUE(waitFor([&] { return errorBarPixels(main) == 0; }, 3000)) << "no error before the refusal";

        // The captures' disk is full: the History page, where the user is,
        // shows the refusal (its cause is checked in the coordinator's tests).
        ASSERT_TRUE(pictures.fill());
        ASSERT_TRUE(waitFor([&] {
            pressFullscreenShortcut();  // the shortcuts register just after the window shows
            return waitFor([&] { return errorBarPixels(main) > 2000; }, 3000);
        }, 15000)) << errorBarPixels(main);
        EXPECT_TRUE(captures().isEmpty());
        pictures.release();

        // The history's disk is full: the capture is saved, the file keeps
        // its old content, and once space is back the history is written
        // without anything else happening.
        ASSERT_TRUE(data.fill());
        pressFullscreenShortcut();
        ASSERT_TRUE(waitFor([] { return captures().size() == 1; }));
        taken = captures().front();
        QThread::msleep(500);
        EXPECT_FALSE(historyFileNames().contains(taken));
        data.release();
        EXPECT_TRUE(waitFor([&] { return historyFileNames() == QStringList{taken}; }, 15000))
            << historyFileNames().join(' ').toStdString();

        // Full again when the user quits: the last capture can't reach the file.
        QThread::msleep(1100);  // a later second than the first capture's
        ASSERT_TRUE(data.fill());
        pressFullscreenShortcut();
        ASSERT_TRUE(waitFor([] { return captures().size() == 2; }));
        for (const QString &name : captures())
            if (name != taken) missed = name;
        QThread::msleep(500);
        ::kill(pid_t(app.pid()), SIGTERM);
        EXPECT_EQ(app.waitForExit(), 0);
        EXPECT_EQ(historyFileNames(), QStringList{taken});
    }
    data.release();

    // The next start lists it again, newest first, and writes it.
    realprocess::RealVellumark app;
    ASSERT_TRUE(app.start());
    EXPECT_TRUE(waitFor([&] { return historyFileNames().size() == 2; }, 15000))
        << historyFileNames().join(' ').toStdString();
    EXPECT_EQ(historyFileNames(), QStringList({missed, taken}));
    ::kill(pid_t(app.pid()), SIGTERM);
    EXPECT_EQ(app.waitForExit(), 0);
    EXPECT_EQ(captures().size(), 2);
}
