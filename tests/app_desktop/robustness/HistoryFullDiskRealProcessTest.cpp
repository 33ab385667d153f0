// The real program with a full disk under its captures or under its history:
// the refusal shows on the History page the user is looking at, and no
// capture leaves the history, not even across a restart.
#include "app_desktop/RealProcessDriver.h"
#include "app_desktop/robustness/HistoryErrorBar.h"
#include "common/SmallDisk.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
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
        const uint32_t main = app.mainWindow()->id;
        ASSERT_TRUE(realprocess::waitForFullscreenShortcut()) << "the capture shortcut was never registered";
        EXPECT_TRUE(waitFor([&] { return historyErrorBarPixels(main) == 0; })) << "an error before the refusal";

        // The captures' disk is full: the History page, where the user is,
        // shows the refusal (its cause is checked in the coordinator's tests).
        ASSERT_TRUE(pictures.fill());
        pressFullscreenShortcut();
        ASSERT_TRUE(waitFor([&] { return historyErrorBarShown(main); })) << historyErrorBarPixels(main);
        EXPECT_TRUE(captures().isEmpty());
        pictures.release();

        // The history's disk is full: the capture is saved, the file keeps
        // its old content, and once space is back the history is written
        // without anything else happening.
        ASSERT_TRUE(data.fill());
        pressFullscreenShortcut();
        ASSERT_TRUE(waitFor([] { return captures().size() == 1; }));
        taken = captures().front();
        // A check that nothing happens: the file doesn't take the capture
        // while its disk is full.
        QThread::msleep(500);
        EXPECT_FALSE(historyFileNames().contains(taken));
        data.release();
        EXPECT_TRUE(waitFor([&] { return historyFileNames() == QStringList{taken}; }))
            << historyFileNames().join(' ').toStdString();

        // Full again when the user quits: the last capture can't reach the
        // file. Its name needs a later second than the first capture's, for
        // the order the next start finds them in.
        ASSERT_TRUE(waitFor([&] { return !taken.contains(QDateTime::currentDateTime().toString("yyyy-MM-dd-HHmmss")); }));
        ASSERT_TRUE(data.fill());
        pressFullscreenShortcut();
        ASSERT_TRUE(waitFor([] { return captures().size() == 2; }));
        for (const QString &name : captures())
            if (name != taken) missed = name;
        ::kill(pid_t(app.pid()), SIGTERM);
        EXPECT_EQ(app.waitForExit(), 0);
        EXPECT_EQ(historyFileNames(), QStringList{taken});
    }
    data.release();

    // The next start lists it again, newest first, and writes it.
    realprocess::RealVellumark app;
    ASSERT_TRUE(app.start());
    EXPECT_TRUE(waitFor([&] { return historyFileNames().size() == 2; }))
        << historyFileNames().join(' ').toStdString();
    EXPECT_EQ(historyFileNames(), QStringList({missed, taken}));
    ::kill(pid_t(app.pid()), SIGTERM);
    EXPECT_EQ(app.waitForExit(), 0);
    EXPECT_EQ(captures().size(), 2);
}
