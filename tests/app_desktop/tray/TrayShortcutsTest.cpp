// The shortcuts the menus show, read off the screen: where the window
// manager keeps Alt+Tab (metacity) the program's grab of it is refused, and
// the Switcher item must not advertise it; where the program holds it
// (openbox here), the item shows it. The tray menu is read where the test
// desktop's tray host works (openbox); the main window's Snap menu under
// both window managers.
#include "app_desktop/RealProcessDriver.h"
#include "app_desktop/ScreenText.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using realprocess::waitFor;

// The process's open menus (override-redirect, viewable, not tooltips), in
// root pixels.
std::vector<QRect> openMenus(XConnection &c, qint64 pid)
{
    std::vector<QRect> out;
    const xcb_atom_t tooltip = c.atom("_NET_WM_WINDOW_TYPE_TOOLTIP");
    for (const realprocess::OverlayWindow &w : realprocess::overlayWindowsOf(c, pid)) {
        const auto types = x11::cardinals(c, w.id, c.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
        if (std::find(types.begin(), types.end(), tooltip) != types.end()) continue;
        if (w.geometry.width() > 20 && w.geometry.height() > 20) out.push_back(w.geometry);
    }
    return out;
}

// The program started with the default bindings, Alt+Tab among them, once it
// has registered them (or been refused): they go in one pass, the area
// capture's among them.
bool startWithDefaultBindings(realprocess::RealVellumark &app)
{
    SettingsStore().remove(QStringLiteral("vellumark.hotkeys.v1"));
    return app.start() && realprocess::waitForShortcut(XKB_KEY_1, XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4);
}

// The text of the menu opened after `before` was taken, row by row, once it reads
// its Switcher item; empty when none opened.
QString newMenuText(XConnection &c, qint64 pid, const std::vector<QRect> &before)
{
    std::optional<QRect> opened;
    if (!waitFor([&] {
            for (const QRect &m : openMenus(c, pid))
                if (std::find(before.begin(), before.end(), m) == before.end()) opened = m;
            return opened.has_value();
        }))
        return {};
    QString text;
    // Read again until it has painted its items.
    waitFor([&] { return (text = realprocess::textByRows(*opened)).contains(QStringLiteral("Switcher")); });
    return text;
}

// What the Switcher item's line says, checked against who holds Alt+Tab.
void expectAltTabShownOnlyWhereHeld(const QString &menuText)
{
    ASSERT_TRUE(menuText.contains(QStringLiteral("Switcher"))) << "no Switcher item read in the menu: " << menuText.toStdString();
    QString line;
    for (const QString &l : menuText.split(QLatin1Char('\n')))
        if (l.contains(QStringLiteral("Switcher"))) line = l;
    const bool showsAltTab = line.contains(QRegularExpression(QStringLiteral("Alt\\s*\\+\\s*Tab")));
    if (qgetenv("VELLUMARK_WM") == "metacity")
        EXPECT_FALSE(showsAltTab) << "the menu advertises a shortcut the window manager keeps: " << line.toStdString();
    else
        EXPECT_TRUE(showsAltTab) << "the menu leaves out the shortcut the program holds: " << line.toStdString();
}

}  // namespace

TEST(TrayShortcuts, TheSwitcherItemShowsAltTabOnlyWhereTheProgramHoldsIt)
{
    realprocess::Screen screen;
    ASSERT_TRUE(waitFor([&] { return screen.trayHostRunning(); })) << "this test runs with VELLUMARK_TEST_TRAY=1";
    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    realprocess::RealVellumark app;
    ASSERT_TRUE(startWithDefaultBindings(app)) << "the program never took its shortcuts";
    ASSERT_TRUE(app.openTrayMenu(input)) << "the tray icon opened no menu";
    XConnection c;
    const auto first = openMenus(c, app.pid());
    ASSERT_EQ(first.size(), 1u);
    // Down to "Snap Window" (the sixth item), Right opens it.
    for (int i = 0; i < 6; ++i) input.chord({XKB_KEY_Down});
    input.chord({XKB_KEY_Right});
    const QString text = newMenuText(c, app.pid(), first);
    input.chord({XKB_KEY_Escape});
    input.chord({XKB_KEY_Escape});
    expectAltTabShownOnlyWhereHeld(text);
}

TEST(MenuShortcuts, TheMainMenusSwitcherItemShowsAltTabOnlyWhereTheProgramHoldsIt)
{
    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    realprocess::RealVellumark app;
    ASSERT_TRUE(startWithDefaultBindings(app)) << "the program never took its shortcuts";
    const auto main = app.settledMainWindow();
    ASSERT_TRUE(main) << app.describe(QString::fromLatin1(realprocess::RealVellumark::kMainTitle));
    XConnection c;
    const auto before = openMenus(c, app.pid());
    input.chord({XKB_KEY_Alt_L, XKB_KEY_s});  // the Snap menu's mnemonic
    const QString text = newMenuText(c, app.pid(), before);
    input.chord({XKB_KEY_Escape});
    expectAltTabShownOnlyWhereHeld(text);
}
