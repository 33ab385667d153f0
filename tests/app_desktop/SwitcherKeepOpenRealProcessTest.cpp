// The switcher opened to stay (by its command URL) in the real program: an
// ordinary focused window that lets the keyboard go where the user clicks,
// and whose tiles close their windows on a middle click when the switch for
// it is on.
#include "SwitcherProcessDriver.h"

#include "platform/Platform.h"
#include "platform/ScreenGrabber.h"
#include "switcher/WindowPeekPreferences.h"

#include <QFile>
#include <unistd.h>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using realprocess::waitFor;

// Hands the command URL to the running program, as the desktop does.
bool openByUrl()
{
    QProcess second;
    second.start(realprocess::binary(), {QStringLiteral("vellumark://switcher")});
    return second.waitForFinished(-1) && second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0;
}

class SwitcherKeepOpen : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(input.ok()); }

    // Starts the program and waits until its start is over (the main window focused).
    void startProgram()
    {
        app = std::make_unique<realprocess::RealVellumark>();
        ASSERT_TRUE(app->start());
        const uint32_t main = app->mainWindow()->id;
        ASSERT_TRUE(waitFor([&] { return screen.activeWindow() == main; }))
            << "the main window was never focused; active window " << screen.activeWindow();
    }
    std::optional<WindowInfo> panel() { return screen.window(app->pid(), QStringLiteral("Switcher")); }

    // Where a tile shows a picture of this solid colour, in root pixels, once
    // the picture is on screen.
    std::optional<QPoint> tileShowing(const QColor &colour)
    {
        auto grabber = platform::makeScreenGrabber();
        std::optional<QPoint> found;
        waitFor([&] {
            const auto shown = panel();
            if (!shown) return false;
            const auto image = grabber->grabRoot(shown->clientPixelFrame);
            if (!image) return false;
            qint64 sx = 0, sy = 0, n = 0;
            for (int y = 0; y < image->height(); ++y)
                for (int x = 0; x < image->width(); ++x)
                    if (image->pixelColor(x, y).rgb() == colour.rgb()) sx += x, sy += y, ++n;
            // A picture, not a stray pixel of the same colour.
            if (n < 400) return false;
            found = shown->clientPixelFrame.topLeft() + QPoint(int(sx / n), int(sy / n));
            return true;
        });
        return found;
    }

    realprocess::Input input;
    realprocess::Screen screen;
    std::unique_ptr<realprocess::RealVellumark> app;
};

// Opened by URL the panel takes the focus but not the keyboard: picking a
// terminal moves the focus there, and what is typed next reaches the
// terminal (read back from what it wrote), not the switcher's search.
TEST_F(SwitcherKeepOpen, TheKeyboardFollowsTheFocusToAnotherWindow)
{
    switcherprocess::ClientWindows client;
    ASSERT_TRUE(client.start(QStringLiteral("VmKeepOpenClient"), {QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    QTemporaryDir dir;
    const QString typed = dir.filePath(QStringLiteral("typed.txt"));
    // The terminal at the top-left corner, clear of the panel in the middle
    // of the monitor; it writes the line typed into it to a file.
    QProcess xterm;
    xterm.setStandardInputFile(QProcess::nullDevice());
    QStringList command{QStringLiteral("xterm"), QStringLiteral("-T"), QStringLiteral("VmTypingTarget"),
                        QStringLiteral("-geometry"), QStringLiteral("40x4+0+0"), QStringLiteral("-e"),
                        QStringLiteral("sh"), QStringLiteral("-c"),
                        QStringLiteral("read line; printf %s \"$line\" > \"$0\""), typed};
    // The test runs as root of a user namespace of its own, where xterm, as
    // root, fails to set its groups and quits: it runs as an ordinary user
    // of a namespace inside that one.
    if (::getuid() == 0)
        command = QStringList{QStringLiteral("unshare"), QStringLiteral("--user"), QStringLiteral("--map-user=1000"),
                              QStringLiteral("--map-group=1000")} +
                  command;
    xterm.start(command.takeFirst(), command);
    ASSERT_TRUE(xterm.waitForStarted());
    // Found by its title: xterm does not say whose it is.
    const auto terminal = realprocess::settledWindow(
        screen,
        [] {
            std::optional<WindowInfo> found;
            for (const WindowInfo &w : X11WindowList().windows())
                if (w.title == QLatin1String("VmTypingTarget") && w.viewable) found = w;
            return found;
        },
        realprocess::Settled::managed);
    ASSERT_TRUE(terminal.has_value()) << "the terminal never came up: " << [] {
        std::string seen;
        for (const WindowInfo &w : X11WindowList().windows())
            seen += "\"" + w.title.toStdString() + (w.viewable ? "\" " : "\" (not viewable) ");
        return seen;
    }() << "; the terminal said: " << xterm.readAllStandardError().toStdString();
    startProgram();

    ASSERT_TRUE(openByUrl()) << "the command URL was not handed over";
    std::optional<WindowInfo> shown;
    ASSERT_TRUE(waitFor([&] { return (shown = panel()).has_value() && screen.hasFocus(shown->id); }))
        << "the switcher opened by URL never had the focus: " << app->describe(QStringLiteral("Switcher"));
    ASSERT_FALSE(shown->pixelFrame.intersects(terminal->pixelFrame)) << "the panel covers the terminal";

    // Metacity focuses a window clicked into; the test desktop's openbox has
    // no such binding, so there the terminal is picked as a taskbar does.
    if (switcherprocess::windowManagerOwnsAltTab()) input.click(terminal->clientPixelFrame.center());
    else switcherprocess::WindowManagerView().activate(terminal->id);
    ASSERT_TRUE(waitFor([&] { return screen.hasFocus(terminal->id); }))
        << "the terminal " << terminal->id << " never got the focus; active window "
        << screen.activeWindow() << ", the switcher " << shown->id;
    for (xkb_keysym_t sym : {XKB_KEY_h, XKB_KEY_e, XKB_KEY_l, XKB_KEY_l, XKB_KEY_o, XKB_KEY_Return})
        input.chord({sym});
    QByteArray got;
    EXPECT_TRUE(waitFor([&] {
        QFile f(typed);
        return f.open(QIODevice::ReadOnly) && (got = f.readAll()) == "hello";
    })) << "the terminal got \"" << got.toStdString() << "\"; the keys went elsewhere (the switcher kept the keyboard)";
    EXPECT_TRUE(panel().has_value()) << "the switcher that stays until dismissed went away";
    xterm.terminate();
    xterm.waitForFinished(3000);
}

// A middle click on a tile closes that window when "Middle-click closes
// preview" is on, and does nothing when it is off.
TEST_F(SwitcherKeepOpen, MiddleClickOnATileClosesItsWindowOnlyWhenTheSwitchIsOn)
{
    const QColor crimson(0xc0, 0x20, 0x30), teal(0x20, 0x90, 0x90);
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "switch on" : "switch off");
        switcherprocess::ClientWindows client;
        ASSERT_TRUE(client.start(QStringLiteral("VmMiddleClient"), {QStringLiteral("Crimson"), QStringLiteral("Teal")},
                                 {crimson, teal}))
            << "the client did not start";
        SettingsStore settings;
        WindowPeekPreferences prefs = WindowPeekPreferences::defaults();
        prefs.middleClickCloses = on;
        WindowPeekPreferences::save(prefs, settings);
        startProgram();
        ASSERT_TRUE(openByUrl());
        const auto at = tileShowing(crimson);
        ASSERT_TRUE(at.has_value()) << "no tile ever showed the first window's picture";
        ASSERT_TRUE(tileShowing(teal).has_value()) << "no tile ever showed the second window's picture";
        const uint32_t target = client.ids()[0];
        input.click(*at, 2);
        if (on) {
            EXPECT_TRUE(waitFor([&] { return !screen.exists(target); })) << "the middle-clicked window stayed";
            EXPECT_TRUE(screen.exists(client.ids()[1])) << "another window was closed";
            EXPECT_TRUE(panel().has_value()) << "the switcher went with a window still listed";
        } else {
            // A negative wait: nothing is to happen in it.
            QThread::msleep(1000);
            EXPECT_TRUE(screen.exists(target)) << "closed although the switch is off";
            EXPECT_TRUE(panel().has_value()) << "the middle click closed the switcher";
        }
        app.reset();
    }
}

}  // namespace
