// The real program when things go wrong around it: a full data disk, kills
// in the middle of captures, launches in the same instant and files that are
// no files at all.
#include "app/shell/SingleInstance.h"
#include "app_desktop/RealProcessDriver.h"
#include "common/SmallDisk.h"
#include "platform/x11/X11ScreenGrabber.h"
#include "settings/LegalDocument.h"

#include <QDir>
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

// The colour of the pictures seedHistory writes.
const QColor kSeededColour(Qt::darkCyan);

// Whether a window shows a patch of this colour (a thumbnail of it).
bool showsColour(const WindowInfo &window, const QColor &colour)
{
    X11ScreenGrabber grabber;
    const auto image = grabber.grabRoot(window.clientPixelFrame);
    if (!image) return false;
    int found = 0;
    for (int y = 0; y < image->height(); y += 2)
        for (int x = 0; x < image->width(); x += 2) {
            const QColor c = image->pixelColor(x, y);
            found += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                         std::abs(c.blue() - colour.blue()) < 24;
        }
    return found > 50;
}

// One run of the program without a window of its own, ended by SIGTERM or SIGKILL.
class AppRun {
public:
    explicit AppRun(const QStringList &arguments = {})
    {
        // As after a first run: the terms accepted and the folder question
        // answered, whatever the tests before left.
        SettingsStore settings;
        legal::recordAcceptance(settings);
        settings.setBool(QStringLiteral("vellumark.didConfirmSaveLocation"), true);
        settings.sync();
        testlaunch::markWhatsNewSeen();
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(VELLUMARK_BIN, arguments);
    }
    bool waitUntilServing() { return process.waitForStarted() && waitFor(socketAnswers); }
    // Serving, and holding its shortcuts, which it registers right after.
    bool waitUntilShortcutsHeld()
    {
        if (!waitUntilServing()) {
            ADD_FAILURE() << "the program never answered on its socket; running: "
                          << (process.state() == QProcess::Running);
            return false;
        }
        if (!realprocess::waitForFullscreenShortcut()) {
            ADD_FAILURE() << "the program answers but never held the capture shortcut";
            return false;
        }
        return true;
    }
    // SIGTERM; the exit code, -1 after a crash. A loaded machine can take a
    // while to write what is left; only a run that never ends (the entry's
    // timeout), or ends by a crash, is a fault.
    int terminate()
    {
        if (process.state() == QProcess::NotRunning) {
            ADD_FAILURE() << "the program had already ended, with code " << process.exitCode();
            return -1;
        }
        ::kill(pid_t(process.processId()), SIGTERM);
        if (!process.waitForFinished(-1)) {
            ADD_FAILURE() << "the program could not be waited for after SIGTERM";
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
        process.waitForFinished(-1);
        // Nor its shortcuts: the display server lets them go once it sees
        // the connection closed.
        waitFor([] { return !realprocess::keyGrabbedElsewhere(XKB_KEY_7, XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4); });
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
    ASSERT_TRUE(app.waitUntilShortcutsHeld());
    pressCaptureShortcut();
    ASSERT_TRUE(waitFor([] { return !captures().isEmpty(); })) << "the shortcut saved no picture";
    // A check that nothing happens: the capture is on disk, and its history
    // write, meeting the full disk, leaves the file as it was.
    QThread::msleep(1000);
    EXPECT_EQ(bytesOf(historyFile()), before);
    EXPECT_EQ(historyFileNames(), QStringList({"second.png", "first.png"}));

    // Space returns: the next write holds both new captures.
    disk.release();
    const qsizetype taken = captures().size();
    pressCaptureShortcut();
    EXPECT_TRUE(waitFor([&] { return historyFileNames().size() == taken + 3; }))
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
        ASSERT_TRUE(app.waitUntilShortcutsHeld()) << i;
        pressCaptureShortcut();
        // Picks the moment of the kill, somewhere in the capture: no wait for the program.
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
    EXPECT_TRUE(waitFor([] { return hiddenFiles(picturesFolder()).isEmpty() && hiddenFiles(dataFolder()).isEmpty(); }))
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
        })) << "both still running after launch " << i;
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
        // The History page is up and shows the real picture's thumbnail: the
        // thumbnails are being read.
        EXPECT_TRUE(waitFor([&] { return showsColour(*app.mainWindow(), kSeededColour); }))
            << "the History page never showed the picture it can read";
        // Quits at all: a read stuck on the FIFO would hold the quit forever.
        // How fast it quits belongs to the benchmarks.
        ::kill(pid_t(app.pid()), SIGTERM);
        EXPECT_EQ(app.waitForExit(), 0);
    }
    EXPECT_EQ(realprocess::historyFileNames(), QStringList({"pipe.png", "real.png"}));

    // The history file itself a link to an endless device: set aside, not
    // read, and the log says why.
    QFile::remove(historyFile());
    ASSERT_TRUE(QFile::link("/dev/zero", historyFile()));
    {
        realprocess::RealVellumark app;
        app.keepErrorOutput();
        ASSERT_TRUE(app.start());
        QStringList aside;
        EXPECT_TRUE(waitFor([&] {
            return (aside = QDir(dataFolder()).entryList({"history.json.unreadable-*"}, QDir::System | QDir::Files)).size() == 1;
        })) << "set aside: " << aside.join(' ').toStdString();
        QString why;
        EXPECT_TRUE(waitFor([&] {
            const QStringList lines = app.errorOutput().split('\n');
            for (const QString &line : lines)
                if (line.contains("history file")) why = line;
            return !why.isEmpty();
        })) << "nothing was logged";
        EXPECT_TRUE(why.contains("It is a link to another file, which Vellumark doesn’t follow.")) << why.toStdString();
        EXPECT_FALSE(why.contains("private")) << why.toStdString();
        ::kill(pid_t(app.pid()), SIGTERM);
        EXPECT_EQ(app.waitForExit(), 0);
    }
    EXPECT_FALSE(QFileInfo(historyFile()).isSymLink());
}
