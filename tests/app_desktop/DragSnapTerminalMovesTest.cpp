// Moves of terminals in the running program: xterm asks for whole character
// cells (WM_NORMAL_HINTS), so the window manager rounds the size it is
// given. A command-URL snap and the switcher's arrange count such a move as
// done, as the user sees it done.
#include "SwitcherProcessDriver.h"
#include "app_desktop/LoggedVellumark.h"
#include "app_desktop/XTermWindow.h"
#include "platform/x11/X11Clients.h"
#include "platform/x11/X11FrameExtents.h"
#include "platform/x11/X11ScreenAreas.h"
#include "platform/x11/X11SizeHints.h"
#include "platform/Platform.h"
#include "windows/SnapFrameGeometry.h"
#include "windows/WindowSnapPreferences.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

using realprocess::waitFor;

QString show(const QRect &r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

using XTerm = XTermWindow;

class TerminalMoves : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_openKey = switcherprocess::switcherKey();
        s_app = new LoggedVellumark;
        if (!s_app->start()) {
            delete s_app;
            s_app = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete s_app;
        s_app = nullptr;
    }
    void SetUp() override { ASSERT_NE(s_app, nullptr) << "vellumark did not start"; }

    bool activate(uint32_t window)
    {
        if (wm.activeWindow() != window) wm.activate(window);
        return waitFor([&] { return wm.activeWindow() == window; });
    }

    static LoggedVellumark *s_app;
    static xkb_keysym_t s_openKey;
    switcherprocess::WindowManagerView wm;
};

LoggedVellumark *TerminalMoves::s_app = nullptr;
xkb_keysym_t TerminalMoves::s_openKey = XKB_KEY_Tab;

// vellumark://snap/right-half on the front xterm: it goes to the right half
// of its monitor's usable area, as near as its cells allow, and the program
// says the snap was made.
TEST_F(TerminalMoves, AUrlSnapOfAnXtermIsDone)
{
    XTerm term(QStringLiteral("vm-snapped-terminal"), {120, 140});
    ASSERT_NE(term.window(), 0u) << "xterm never showed a managed window";
    ASSERT_TRUE(activate(term.window())) << "the xterm never became the active window";
    const qsizetype before = s_app->outcomes().size();

    QProcess second;
    second.start(realprocess::binary(), {QStringLiteral("vellumark://snap/right-half")});
    ASSERT_TRUE(second.waitForFinished(30000));
    ASSERT_EQ(second.exitCode(), 0) << "the running program did not take the request";
    ASSERT_TRUE(waitFor([&] { return s_app->outcomes().size() > before; })) << "the snap never ended";
    EXPECT_EQ(s_app->outcomes().at(before), QStringLiteral("done: Right Half"));

    // Where it went: the right half of the primary monitor's usable area,
    // the corner on the pixel, the size within a character cell.
    QRect want;
    for (const ScreenArea &area : X11ScreenAreas().screens()) {
        if (!area.isPrimary) continue;
        const auto half = targetFrame(WindowSnapAction::rightHalf, usableVisibleFrame(area.frame, area.visibleFrame),
                                      QRectF(), WindowSnapPreferences::defaultPreferences().gap);
        if (half) want = CoordinateSpace::fromDisplays(platform::displays()->displays()).toPixels(*half).toRect();
    }
    ASSERT_TRUE(want.isValid());
    const auto f = term.frame();
    ASSERT_TRUE(f);
    const QRect seen = f->visible();
    const X11SizeHints cells = term.cells();
    EXPECT_LE(std::abs(seen.x() - want.x()), 1) << show(seen).toStdString() << " for " << show(want).toStdString();
    EXPECT_LE(std::abs(seen.y() - want.y()), 1) << show(seen).toStdString() << " for " << show(want).toStdString();
    EXPECT_LE(std::abs(seen.width() - want.width()), cells.width.step) << show(seen).toStdString();
    EXPECT_LE(std::abs(seen.height() - want.height()), cells.height.step) << show(seen).toStdString();
}

// Arrange mode over three xterms: the two marked ones are tiled side by
// side and the switcher goes, as after any arrangement made.
TEST_F(TerminalMoves, TwoMarkedXtermsAreArrangedAndTheSwitcherGoes)
{
    XTerm a(QStringLiteral("vm-term-a"), {80, 90}), b(QStringLiteral("vm-term-b"), {140, 150}),
        c(QStringLiteral("vm-term-c"), {200, 210});
    const std::vector<uint32_t> ids{a.window(), b.window(), c.window()};
    for (uint32_t id : ids) ASSERT_NE(id, 0u) << "an xterm never showed a managed window";
    ASSERT_TRUE(realprocess::waitForShortcut(s_openKey, XCB_MOD_MASK_1)) << "the switcher's shortcut was never taken";
    ASSERT_TRUE(activate(ids[0]));
    const std::vector<uint32_t> order = wm.frontToBack(ids);
    ASSERT_EQ(order.size(), 3u);
    XConnection conn;
    const auto frameOf = [&](uint32_t id) {
        const auto f = X11FrameExtents::read(conn, id);
        return f ? f->visible() : QRect();
    };
    const QRect before1 = frameOf(order[1]), before2 = frameOf(order[2]);

    switcherprocess::Keys keys;
    ASSERT_TRUE(keys.ok());
    const auto panelShown = [&] { return wm.hasViewableWindow(s_app->pid(), QStringLiteral("Switcher")); };
    const auto [shown, gone] = switcherprocess::arrangeSecondAndThird(keys, s_openKey, panelShown);
    if (!gone) keys.tap(XKB_KEY_Escape);  // leaves the desktop clean for the next case
    ASSERT_TRUE(shown) << "the switcher never showed";
    EXPECT_TRUE(gone) << "the switcher stayed after arranging the terminals";
    QRect one, two;
    EXPECT_TRUE(waitFor([&] {
        one = frameOf(order[1]);
        two = frameOf(order[2]);
        return one != before1 && two != before2 && !one.intersects(two);
    })) << "not tiled: " << show(one).toStdString() << " and " << show(two).toStdString();
    EXPECT_NEAR(one.top(), two.top(), 2) << "the two tiles are not side by side";
}

}  // namespace
