// The real program when things go wrong around it: a full data disk, kills
// in the middle of captures, launches in the same instant and files that are
// no files at all.
#include "app/shell/SingleInstance.h"
#include "app_desktop/RealProcessDriver.h"
#include "common/SmallDisk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLocalSocket>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

namespace {

using realprocess::historyFile;
using realprocess::historyFileNames;
using realprocess::waitFor;

QString picturesFolder() { return QDir::homePath() + QStringLiteral("/Pictures/Vellumark"); }
QString dataFolder() { return QFileInfo(historyFile()).path(); }

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList captures() { return QDir(picturesFolder()).entryList({"Vellumark-*.png"}, QDir::Files); }

QStringList hiddenFiles(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(QRegularExpression("^\\."));
}

bool socketAnswers()
{
    QLocalSocket s;
    s.connectToServer(SingleInstance::socketDirectory() + "/instance.sock");
    return s.waitForConnected(100);
}

void pressCaptureShortcut() { QProcess::execute("xdotool", {"key", "--clearmodifiers", "super+shift+7"}); }

// One run of the program without a window of its own, ended by SIGTERM or SIGKILL.
class AppRun {
public:
    explicit AppRun(const QStringList &arguments = {})
    {
        testlaunch::markWhatsNewSeen();
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(VELLUMARK_BIN, arguments);
    }
    bool waitUntilServing() { return process.waitForStarted() && waitFor(socketAnswers); }
    // SIGTERM; the exit code, -1 when it did not end in time.
    // A loaded machine can take a while to write what is left; only a run
    // that never ends, or ends by a crash, is a fault.
    int terminate(int timeoutMs = 30000)
    {
        if (process.state() == QProcess::NotRunning) {
            ADD_FAILURE() << "the program had already ended, with code " << process.exitCode();
            return -1;
        }
        ::kill(pid_t(process.processId()), SIGTERM);
        if (!process.waitForFinished(timeoutMs)) {
            ADD_FAILURE() << "the program was still running " << timeoutMs << " ms after SIGTERM";
            return -1;
        }
        if (process.exitStatus() != QProcess::NormalExit) {
            ADD_FAILURE() << "the program crashed on SIGTERM";
            return -1;
        }
        return process.exitCode();
    }
    void kill9()
    {
        ::kill(pid_t(process.processId()), SIGKILL);
        // A process killed inside a write that syncs to disk ends only once
        // the disk has answered, which takes a while on a busy machine; the
        // next run must not meet it still holding the instance's socket.
        process.waitForFinished(60000);
    }
    ~AppRun()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
    QProcess process;
};

class Robustness : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(picturesFolder()).removeRecursively();
        QDir(dataFolder()).removeRecursively();
    }
};

}  // namespace

TEST_F(Robustness, AFullDataDiskKeepsTheHistoryFileByteForByte)
{
    SmallDisk disk(dataFolder(), 512 * 1024);
    ASSERT_TRUE(disk.mounted()) << disk.skipReason().toStdString();
    ASSERT_TRUE(realprocess::seedHistory(picturesFolder(), {"first.png", "second.png"}));
    const QByteArray before = bytesOf(historyFile());
    ASSERT_FALSE(before.isEmpty());
    ASSERT_TRUE(disk.fill());

    AppRun app;
    ASSERT_TRUE(app.waitUntilServing());
    QThread::msleep(500);  // the shortcuts are registered right after the socket is up
    ASSERT_TRUE(waitFor([] {
        pressCaptureShortcut();
        return waitFor([] { return !captures().isEmpty(); }, 3000);
    }, 15000));
    // The capture is on disk; its history write met the full disk.
    QThread::msleep(1000);
    EXPECT_EQ(bytesOf(historyFile()), before);
    EXPECT_EQ(historyFileNames(), QStringList({"second.png", "first.png"}));

    // Space returns: the next write holds both new captures.
    disk.release();
    const qsizetype taken = captures().size();
    pressCaptureShortcut();
    EXPECT_TRUE(waitFor([&] { return historyFileNames().size() == taken + 3; }, 15000))
        << historyFileNames().join(' ').toStdString();
    EXPECT_EQ(app.terminate(), 0);
    EXPECT_EQ(captures().size(), taken + 1);
    EXPECT_TRUE(hiddenFiles(dataFolder()).filter(".vellumark-tmp-").isEmpty());
}

TEST_F(Robustness, KillsDuringCapturesLeaveNoEmptyPictureAndNoTemporaryFile)
{
    QRandomGenerator random(15);
    for (int i = 0; i < 20; ++i) {
        AppRun app;
        ASSERT_TRUE(app.waitUntilServing()) << i;
        QThread::msleep(300);
        pressCaptureShortcut();
        QThread::msleep(random.bounded(0, 600));
        app.kill9();
        for (const QString &name : captures()) {
            const QString path = picturesFolder() + "/" + name;
            ASSERT_GT(QFileInfo(path).size(), 0) << name.toStdString() << " after kill " << i;
            EXPECT_FALSE(QImage(path).isNull()) << name.toStdString();
        }
    }
    // The next start sweeps what the killed runs left half-written.
    AppRun app;
    ASSERT_TRUE(app.waitUntilServing());
    EXPECT_TRUE(waitFor([] { return hiddenFiles(picturesFolder()).isEmpty() && hiddenFiles(dataFolder()).isEmpty(); }, 5000))
        << hiddenFiles(picturesFolder()).join(' ').toStdString() << " " << hiddenFiles(dataFolder()).join(' ').toStdString();
    EXPECT_EQ(app.terminate(), 0);
}

TEST_F(Robustness, TwoLaunchesInTheSameInstantLeaveOneProcess)
{
    for (int i = 0; i < 20; ++i) {
        AppRun first, second;
        ASSERT_TRUE(first.process.waitForStarted() && second.process.waitForStarted());
        // One of them hands over to the other and ends.
        QProcess *primary = nullptr;
        ASSERT_TRUE(waitFor([&] {
            if (first.process.state() == QProcess::NotRunning) primary = &second.process;
            if (second.process.state() == QProcess::NotRunning) primary = &first.process;
            return primary != nullptr;
        }, 15000)) << "both still running after launch " << i;
        QProcess *forwarder = primary == &first.process ? &second.process : &first.process;
        EXPECT_EQ(forwarder->exitCode(), 0) << i;
        EXPECT_EQ(primary->state(), QProcess::Running) << "no primary left after launch " << i;
        ASSERT_TRUE(waitFor(socketAnswers));
        AppRun &owner = primary == &first.process ? first : second;
        EXPECT_EQ(owner.terminate(), 0) << i;
    }
}

TEST_F(Robustness, AHistoryOfNonFilesStartsShowsWhatItCanAndQuitsAtOnce)
{
    // A history entry whose file is a FIFO, beside a real picture.
    ASSERT_TRUE(realprocess::seedHistory(picturesFolder(), {"real.png", "pipe.png"}));
    QFile::remove(picturesFolder() + "/pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(picturesFolder() + "/pipe.png").constData(), 0600), 0);
    {
        realprocess::RealVellumark app;
        ASSERT_TRUE(app.start());
        QThread::msleep(1500);  // the History page is up and its thumbnails are loading
        QElapsedTimer quitting;
        quitting.start();
        ::kill(pid_t(app.pid()), SIGTERM);
        EXPECT_EQ(app.waitForExit(5000), 0);
        EXPECT_LT(quitting.elapsed(), 1000);
    }
    EXPECT_EQ(realprocess::historyFileNames(), QStringList({"pipe.png", "real.png"}));

    // The history file itself a link to an endless device: set aside, not read.
    QFile::remove(historyFile());
    ASSERT_TRUE(QFile::link("/dev/zero", historyFile()));
    {
        realprocess::RealVellumark app;
        ASSERT_TRUE(app.start());
        const QStringList aside = QDir(dataFolder()).entryList({"history.json.unreadable-*"}, QDir::System | QDir::Files);
        EXPECT_EQ(aside.size(), 1);
        QElapsedTimer quitting;
        quitting.start();
        ::kill(pid_t(app.pid()), SIGTERM);
        EXPECT_EQ(app.waitForExit(5000), 0);
        EXPECT_LT(quitting.elapsed(), 1000);
    }
    EXPECT_FALSE(QFileInfo(historyFile()).isSymLink());
}
