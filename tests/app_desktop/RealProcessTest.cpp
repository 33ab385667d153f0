// The real program under the test desktop: shortcut presses, later
// launches with command URLs and quitting by signal.
#include "app/coordinator/AppState.h"
#include "app/shell/SingleInstance.h"
#include "app_desktop/RealProcessDriver.h"
#include "common/X11TestWindow.h"
#include "fakes/CoordinatorFakes.h"
#include "platform/x11/X11WindowList.h"
#include "settings/LegalDocument.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include "platform/SettingsStore.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

using realprocess::historyFile;
using realprocess::historyItems;
using realprocess::waitFor;

QString picturesFolder() { return QDir::homePath() + QStringLiteral("/Pictures/Vellumark"); }
bool socketAnswers()
{
    QLocalSocket s;
    s.connectToServer(SingleInstance::socketDirectory() + "/instance.sock");
    return s.waitForConnected(100);
}

// The application, started fresh and stopped by SIGTERM at the end.
class RunningApp {
public:
    RunningApp()
    {
        // As after a first run: the terms accepted and the folder question
        // answered, whatever the tests before left.
        SettingsStore settings;
        legal::recordAcceptance(settings);
        settings.setBool(QStringLiteral("vellumark.didConfirmSaveLocation"), true);
        settings.sync();
        testlaunch::markWhatsNewSeen();
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(VELLUMARK_BIN, {});
        // Started once it answers on its socket and holds its shortcuts,
        // which it registers right after.
        started = process.waitForStarted() && waitFor(socketAnswers) && realprocess::waitForFullscreenShortcut();
    }
    int terminate()
    {
        ::kill(pid_t(process.processId()), SIGTERM);
        if (!process.waitForFinished(-1)) return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    ~RunningApp()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
    QProcess process;
    bool started = false;
};

int runSecondLaunch(const QStringList &arguments)
{
    QProcess second;
    second.start(VELLUMARK_BIN, arguments);
    if (!second.waitForFinished(-1)) return -1;
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

}  // namespace

TEST(RealProcess, FullscreenShortcutWritesTheMonitorAndTheHistory)
{
    QDir(picturesFolder()).removeRecursively();
    QFile::remove(historyFile());
    X11TestWindow::Options options;
    options.geometry = QRect(200, 150, 320, 240);
    options.paint = X11TestWindow::pattern;
    options.overrideRedirect = true;
    X11TestWindow window(options);
    ASSERT_TRUE(window.ok());
    ASSERT_TRUE(window.waitShown());

    RunningApp app;
    ASSERT_TRUE(app.started);
    // Shift+Super+7 is the default fullscreen shortcut; xdotool presses through XTest.
    QStringList pngs;
    QImage shot;
    ASSERT_EQ(QProcess::execute("xdotool", {"key", "--clearmodifiers", "super+shift+7"}), 0);
    // The name is reserved before the picture is renamed onto it: wait for a
    // file that decodes.
    ASSERT_TRUE(waitFor([&] {
        pngs = QDir(picturesFolder()).entryList({"Vellumark-*.png"}, QDir::Files);
        if (pngs.size() == 1) shot = QImage(picturesFolder() + "/" + pngs[0]);
        return !shot.isNull();
    })) << "the shortcut saved no picture: " << pngs.join(' ').toStdString();
    ASSERT_EQ(pngs.size(), 1);
    EXPECT_TRUE(QRegularExpression("^Vellumark-\\d{4}-\\d{2}-\\d{2}-\\d{6}\\.png$").match(pngs[0]).hasMatch());
    ASSERT_EQ(shot.size(), QSize(1920, 1080));
    int mismatches = 0;
    for (int y = 0; y < 240; y += 7)
        for (int x = 0; x < 320; x += 7)
            if ((shot.pixel(200 + x, 150 + y) & 0xFFFFFF) != (X11TestWindow::pattern(x, y) & 0xFFFFFF)) ++mismatches;
    EXPECT_EQ(mismatches, 0);

    ASSERT_TRUE(waitFor([] { return historyItems().size() == 1; })) << "the history lists " << historyItems().size();
    const QJsonObject item = historyItems()[0].toObject();
    EXPECT_EQ(item.value("kind").toString(), QStringLiteral("screenshot"));
    EXPECT_EQ(item.value("fileName").toString(), pngs[0]);
    EXPECT_EQ(item.value("pixelWidth").toInt(), 1920);

    // A second press, then SIGTERM right away: the quit path flushes the history.
    QProcess::execute("xdotool", {"key", "--clearmodifiers", "super+shift+7"});
    ASSERT_TRUE(waitFor([] {
        const QStringList all = QDir(picturesFolder()).entryList({"Vellumark-*.png"}, QDir::Files);
        return all.size() == 2 && !QImage(picturesFolder() + "/" + all[0]).isNull() &&
               !QImage(picturesFolder() + "/" + all[1]).isNull();
    })) << "the second press saved no second picture";
    EXPECT_EQ(app.terminate(), 0);
    EXPECT_EQ(historyItems().size(), 2) << "the capture on disk when the program was asked to quit is not in the history";
}

TEST(RealProcess, SecondLaunchSnapsTheActiveWindow)
{
    X11TestWindow::Options options;
    options.geometry = QRect(700, 300, 500, 400);
    options.paint = [](int, int) { return qRgb(40, 90, 160); };
    X11TestWindow window(options);
    ASSERT_TRUE(window.ok());
    ASSERT_TRUE(window.waitShown());
    QProcess::execute("xdotool", {"windowactivate", "--sync", QString::number(window.id())});
    ASSERT_TRUE(waitFor([&] { return X11WindowList().activeWindow() == window.id(); })) << "the test window never became active";

    RunningApp app;
    ASSERT_TRUE(app.started);
    EXPECT_EQ(runSecondLaunch({"vellumark://snap/left-half"}), 0);

    X11WindowList lister;
    QRect frame;
    const bool moved = waitFor([&] {
        for (const WindowInfo &w : lister.windows())
            if (w.id == window.id()) frame = w.pixelFrame;
        return frame.x() == 0 && std::abs(frame.width() - 960) <= 2;
    });
    EXPECT_TRUE(moved) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_EQ(app.terminate(), 0);
}

// A command URL with no copy running (as `xdg-open vellumark://…` gives it)
// starts one, listed in the process list under the program's own name.
TEST(RealProcess, ACopyStartedForAUrlGoesByTheProgramsName)
{
    SettingsStore settings;
    legal::recordAcceptance(settings);
    settings.setBool(QStringLiteral("vellumark.didConfirmSaveLocation"), true);
    settings.sync();
    testlaunch::markWhatsNewSeen();
    ASSERT_FALSE(socketAnswers()) << "a copy is running already";
    ASSERT_EQ(runSecondLaunch({"vellumark://palette"}), 0);
    // The copy started for the URL shows its palette.
    std::optional<WindowInfo> palette;
    ASSERT_TRUE(waitFor([&] {
        for (const WindowInfo &w : X11WindowList().windows())
            if (w.title == QStringLiteral("Snap") && w.viewable && w.pid > 0) palette = w;
        return palette.has_value();
    })) << "the URL opened no palette";
    QFile comm(QStringLiteral("/proc/%1/comm").arg(palette->pid));
    ASSERT_TRUE(comm.open(QIODevice::ReadOnly));
    EXPECT_EQ(comm.readAll().trimmed(), QFileInfo(VELLUMARK_BIN).fileName().left(15).toUtf8());
    ::kill(pid_t(palette->pid), SIGTERM);
    EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(palette->pid)); }));
}

// The hand-over of a later launch's arguments into a coordinator: this test
// process is the running instance, a real second process forwards to it.
TEST(RealProcess, ForwardedCommandURLsReachTheCoordinator)
{
    SingleInstance instance;
    ASSERT_EQ(instance.claim({}), SingleInstance::Role::primary);
    QTemporaryDir tmp;
    auto palette = std::make_shared<FakeSnapPalette>();
    auto switcher = std::make_shared<FakeSwitcher>();
    AppStateDependencies d = realprocess::coordinatorDependencies(tmp);
    d.snapPalette = palette;
    d.windowPeek = switcher;
    d.watchMemoryPressure = false;
    AppState state(std::move(d));
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &state, &AppState::handleLaunchArguments);

    QProcess second;
    second.start(VELLUMARK_BIN, {"vellumark://snap/bogus"});
    ASSERT_TRUE(waitFor([&] { return state.lastCaptureNotice().has_value(); }));
    EXPECT_EQ(*state.lastCaptureNotice(), QStringLiteral("Unknown snap URL action: bogus"));
    // The hand-over takes a millisecond or two: the event loop above may
    // already have seen the second process end, and waitForFinished says
    // false for a process that has.
    ASSERT_TRUE(second.state() == QProcess::NotRunning || second.waitForFinished(-1));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    second.start(VELLUMARK_BIN, {"vellumark://palette"});
    ASSERT_TRUE(waitFor([&] { return palette->shown; }));
    second.waitForFinished(-1);
    second.start(VELLUMARK_BIN, {"vellumark://switcher"});
    ASSERT_TRUE(waitFor([&] { return switcher->presented; }));
    second.waitForFinished(-1);
}
