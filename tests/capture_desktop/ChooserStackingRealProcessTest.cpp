// The real program: after a screenshot its quick-access panel floats, and
// the window chooser opened by its shortcut still comes up above the panel;
// once the chooser is gone the panel floats again.
#include "StackingOrder.h"
#include "app_desktop/RealProcessDriver.h"
#include "capture/SaveLocationPreferences.h"
#include "common/X11TestWindow.h"
#include "platform/SettingsStore.h"
#include "platform/x11/X11OverlaySupport.h"
#include "platform/x11/X11WindowList.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>

namespace {

using realprocess::waitFor;

bool press(const char *keys) { return QProcess::execute("xdotool", {"key", "--clearmodifiers", keys}) == 0; }

// The process's viewable managed window that matches.
std::optional<WindowInfo> windowOf(qint64 pid, const std::function<bool(const WindowInfo &)> &match)
{
    X11WindowList list;
    for (const WindowInfo &w : list.windows())
        if (w.pid == pid && w.viewable && match(w)) return w;
    return std::nullopt;
}

}  // namespace

TEST(ChooserStackingRealProcess, TheWindowChooserComesUpAboveTheQuickAccessPanel)
{
    // A window to choose, managed like any application's.
    X11TestWindow::Options options;
    options.geometry = QRect(300, 200, 400, 300);
    options.paint = X11TestWindow::pattern;
    X11TestWindow window(options);
    ASSERT_TRUE(window.ok());
    ASSERT_TRUE(window.waitShown());

    // The first-run folder question is answered: it is a question too, and
    // would take the panel out of its layer while it is up.
    SettingsStore().setBool(kDidConfirmSaveLocationKey, true);
    testlaunch::markWhatsNewSeen();

    QProcess app;
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(realprocess::binary(), {QStringLiteral("--uitesting"), QStringLiteral("--uitesting-accepted-legal")});
    ASSERT_TRUE(app.waitForStarted());
    const qint64 pid = app.processId();

    // Shift+Super+7 takes the screen, once the program holds its hot keys;
    // the quick-access panel floats above ordinary windows.
    constexpr uint16_t shiftSuper = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4;
    ASSERT_TRUE(realprocess::waitForShortcut(XKB_KEY_7, shiftSuper)) << "Shift+Super+7 was never taken";
    ASSERT_TRUE(realprocess::waitForShortcut(XKB_KEY_2, shiftSuper)) << "Shift+Super+2 was never taken";
    ASSERT_TRUE(press("super+shift+7"));
    std::optional<WindowInfo> panel;
    ASSERT_TRUE(waitFor([&] {
        panel = windowOf(pid, [](const WindowInfo &w) { return w.type == WindowType::utility; });
        return panel && x11overlay::isKeptAbove(panel->id);
    })) << "no quick-access panel";

    // Shift+Super+2: the window chooser.
    std::optional<WindowInfo> chooser;
    ASSERT_TRUE(press("super+shift+2"));
    ASSERT_TRUE(waitFor([&] {
        chooser = windowOf(pid, [](const WindowInfo &w) { return w.title == QStringLiteral("Capture Window"); });
        return chooser && stacksAbove(chooser->id, panel->id);
    })) << "chooser " << (chooser ? stackPosition(chooser->id) : -1) << ", panel " << stackPosition(panel->id);

    // Escape cancels it; the panel floats again.
    realprocess::Screen screen;
    ASSERT_TRUE(waitFor([&] { return screen.hasFocus(chooser->id); })) << "the chooser never got the keyboard";
    ASSERT_TRUE(press("Escape"));
    EXPECT_TRUE(waitFor([&] { return !windowOf(pid, [&](const WindowInfo &w) { return w.id == chooser->id; }); }));
    EXPECT_TRUE(waitFor([&] { return x11overlay::isKeptAbove(panel->id); }));

    ::kill(pid_t(pid), SIGTERM);
    EXPECT_TRUE(app.waitForFinished(-1));
}
