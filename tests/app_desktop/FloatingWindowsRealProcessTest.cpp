// The real program's floating windows on a desktop with several workspaces,
// whichever window manager runs it: the quick-access panel after a
// fullscreen and after a window capture, and a pin made from it, stay in
// sight on every workspace; the snap palette comes up on the workspace in
// front.
#include "app_desktop/RealProcessDriver.h"
#include "capture/QuickAccessOverlayController.h"
#include "common/X11TestWindow.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <set>

namespace {

using realprocess::waitFor;

bool xdotool(const QStringList &arguments) { return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0; }

uint32_t rootCardinal(const char *name)
{
    XConnection c;
    const auto v = x11::cardinals(c, c.root(), c.atom(name), XCB_ATOM_CARDINAL);
    return v.empty() ? 0 : v[0];
}

// The window manager's workspaces: two at least while the test runs (openbox
// runs here with one), and as they were, the first in front, at the end.
class Workspaces {
public:
    Workspaces() : m_before(rootCardinal("_NET_NUMBER_OF_DESKTOPS"))
    {
        if (m_before < 2) xdotool({QStringLiteral("set_num_desktops"), QStringLiteral("2")});
    }
    ~Workspaces()
    {
        bringToFront(0);
        if (m_before < 2) xdotool({QStringLiteral("set_num_desktops"), QString::number(std::max(m_before, 1u))});
    }
    bool ready() { return waitFor([] { return rootCardinal("_NET_NUMBER_OF_DESKTOPS") >= 2; }); }
    bool bringToFront(uint32_t n)
    {
        return xdotool({QStringLiteral("set_desktop"), QString::number(n)}) &&
               waitFor([n] { return rootCardinal("_NET_CURRENT_DESKTOP") == n; });
    }

private:
    uint32_t m_before;
};

// The process's utility windows (its panels and pins) that the window
// manager lists and that are not in `known`, shown or not.
std::optional<WindowInfo> newUtilityWindow(qint64 pid, const std::set<uint32_t> &known)
{
    for (const WindowInfo &w : X11WindowList().windows())
        if (w.pid == pid && w.type == WindowType::utility && !known.contains(w.id)) return w;
    return std::nullopt;
}

std::optional<WindowInfo> listed(uint32_t id)
{
    for (const WindowInfo &w : X11WindowList().windows())
        if (w.id == id) return w;
    return std::nullopt;
}

// In sight in front of the user on each workspace, and put on all of them.
::testing::AssertionResult inSightOnEveryWorkspace(Workspaces &workspaces, uint32_t id)
{
    for (uint32_t n : {0u, 1u, 0u}) {
        if (!workspaces.bringToFront(n)) return ::testing::AssertionFailure() << "workspace " << n << " never came to the front";
        if (!waitFor([&] { return listed(id) && listed(id)->viewable; }))
            return ::testing::AssertionFailure() << "not in sight with workspace " << n << " in front, on workspace "
                                                 << (listed(id) ? listed(id)->desktop : -2);
    }
    const auto w = listed(id);
    if (!w || w->desktop != -1)
        return ::testing::AssertionFailure() << "on workspace " << (w ? w->desktop : -2) << ", not on every one";
    return ::testing::AssertionSuccess();
}

// Where a button of the quick-access panel lies in a panel of that client
// size: the same panel's view laid out in this process.
std::optional<QPoint> panelButtonOffset(QSize clientSize, const char *objectName)
{
    StillCaptureResult result;
    result.pixelWidth = 1920;
    result.pixelHeight = 1080;
    QuickAccessOverlayView view(result, {});
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(clientSize);
    view.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto *button = view.findChild<QWidget *>(QString::fromLatin1(objectName));
    if (!button) return std::nullopt;
    return button->mapTo(&view, button->rect().center());
}

bool press(const char *keys) { return xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QString::fromLatin1(keys)}); }

}  // namespace

TEST(FloatingWindowsRealProcess, CapturePanelsAndPinsStayInSightOnEveryWorkspace)
{
    Workspaces workspaces;
    ASSERT_TRUE(workspaces.ready()) << "the window manager keeps one workspace";
    X11TestWindow::Options options;
    options.geometry = QRect(300, 200, 400, 300);
    options.paint = X11TestWindow::pattern;
    X11TestWindow window(options);
    ASSERT_TRUE(window.ok());
    ASSERT_TRUE(window.waitShown());
    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    realprocess::RealVellumark app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(realprocess::waitForFullscreenShortcut()) << "Shift+Super+7 was never taken";
    std::set<uint32_t> known;

    // Shift+Super+7: the screen; its panel.
    ASSERT_TRUE(press("super+shift+7"));
    std::optional<WindowInfo> panel;
    ASSERT_TRUE(waitFor([&] { return (panel = newUtilityWindow(app.pid(), known)).has_value(); }))
        << "no quick-access panel after a fullscreen capture";
    known.insert(panel->id);
    EXPECT_TRUE(inSightOnEveryWorkspace(workspaces, panel->id)) << "the fullscreen capture's panel";

    // Shift+Super+2: the window chooser; Enter takes the window it offers.
    ASSERT_TRUE(press("super+shift+2"));
    const auto chooser = app.settledWindow(QStringLiteral("Capture Window"));
    ASSERT_TRUE(chooser) << "the window chooser never came up with the keyboard: " << app.describe(QStringLiteral("Capture Window"));
    input.chord({XKB_KEY_Return});
    ASSERT_TRUE(waitFor([&] { return (panel = newUtilityWindow(app.pid(), known)).has_value(); }))
        << "no quick-access panel after a window capture";
    known.insert(panel->id);
    EXPECT_TRUE(inSightOnEveryWorkspace(workspaces, panel->id)) << "the window capture's panel";

    // Its Pin button: the panel goes, a pin comes.
    std::optional<WindowInfo> shown;
    ASSERT_TRUE(waitFor([&] { return (shown = listed(panel->id)) && shown->viewable; }));
    const auto pin = panelButtonOffset(shown->clientPixelFrame.size(), "quickAccessPin");
    ASSERT_TRUE(pin.has_value());
    input.click(shown->clientPixelFrame.topLeft() + *pin);
    std::optional<WindowInfo> pinned;
    ASSERT_TRUE(waitFor([&] { return (pinned = newUtilityWindow(app.pid(), known)).has_value(); }))
        << "Pin made no pin";
    EXPECT_TRUE(inSightOnEveryWorkspace(workspaces, pinned->id)) << "the pin";
}

TEST(FloatingWindowsRealProcess, ThePaletteComesUpOnTheWorkspaceInFront)
{
    Workspaces workspaces;
    ASSERT_TRUE(workspaces.ready()) << "the window manager keeps one workspace";
    realprocess::RealVellumark app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.settledMainWindow()) << "the main window never became active";
    ASSERT_TRUE(workspaces.bringToFront(1));
    // Ctrl+Alt+P, once the program holds it.
    ASSERT_TRUE(realprocess::waitForShortcut(XKB_KEY_p, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1))
        << "Ctrl+Alt+P was never taken";
    ASSERT_TRUE(press("ctrl+alt+p"));
    const auto palette = app.settledWindow(QStringLiteral("Snap"));
    ASSERT_TRUE(palette) << "the palette never came up with the keyboard: " << app.describe(QStringLiteral("Snap"));
    EXPECT_TRUE(palette->desktop == 1 || palette->desktop == -1) << "on workspace " << palette->desktop;
    // The same keys again put it away.
    ASSERT_TRUE(press("ctrl+alt+p"));
    EXPECT_TRUE(waitFor([&] { return !listed(palette->id) || !listed(palette->id)->viewable; })) << "the keys left it up";
}
