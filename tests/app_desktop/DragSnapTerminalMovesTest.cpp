// Moves of terminals in the running program: xterm asks for whole character
// cells (WM_NORMAL_HINTS), so the window manager rounds the size it is
// given. A command-URL snap and the switcher's arrange count such a move as
// done, as the user sees it done.
#include "app_desktop/TerminalMovesSuite.h"
#include "platform/x11/X11FrameExtents.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

using realprocess::waitFor;

using terminalmoves::show;
using XTerm = XTermWindow;

class TerminalMoves : public terminalmoves::LoggedProgramSuite<TerminalMoves> {};

// vellumark://snap/right-half on the front xterm: it goes to the right half
// of its monitor's usable area, as near as its cells allow, and the program
// says the snap was made.
TEST_F(TerminalMoves, AUrlSnapOfAnXtermIsDone)
{
    XTerm term(QStringLiteral("vm-snapped-terminal"), {120, 140});
    ASSERT_NE(term.window(), 0u) << "xterm never showed a managed window: " << term.why();
    ASSERT_TRUE(activate(term.window())) << "the xterm never became the active window";
    const qsizetype before = s_app->outcomes().size();

    QProcess second;
    second.start(realprocess::binary(), {QStringLiteral("vellumark://snap/right-half")});
    ASSERT_TRUE(second.waitForFinished(-1));
    ASSERT_EQ(second.exitCode(), 0) << "the running program did not take the request";
    ASSERT_TRUE(waitFor([&] { return s_app->outcomes().size() > before; })) << "the snap never ended";
    EXPECT_EQ(s_app->outcomes().at(before), QStringLiteral("done: Right Half"));

    // Where it went: the right half of the primary monitor's usable area,
    // the corner on the pixel, the size within a character cell.
    const QRect want = terminalmoves::onPrimary(WindowSnapAction::rightHalf);
    ASSERT_TRUE(want.isValid());
    ASSERT_TRUE(term.frame());
    EXPECT_TRUE(terminalmoves::atAsCellsAllow(term, want))
        << show(term.frame()->visible()).toStdString() << " for " << show(want).toStdString();
}

// Arrange mode over three xterms: the two marked ones are tiled side by
// side and the switcher goes, as after any arrangement made.
TEST_F(TerminalMoves, TwoMarkedXtermsAreArrangedAndTheSwitcherGoes)
{
    XTerm a(QStringLiteral("vm-term-a"), {80, 90}), b(QStringLiteral("vm-term-b"), {140, 150}),
        c(QStringLiteral("vm-term-c"), {200, 210});
    const std::vector<uint32_t> ids{a.window(), b.window(), c.window()};
    for (XTerm *t : {&a, &b, &c}) ASSERT_NE(t->window(), 0u) << "an xterm never showed a managed window: " << t->why();
    ASSERT_TRUE(realprocess::waitForShortcut(s_openKey, XCB_MOD_MASK_1)) << "the switcher's shortcut was never taken";
    // The window manager gives each new terminal the focus in turn, late on
    // a busy machine: the first is the one in front once it is also
    // front-most, which only this activation makes it.
    ASSERT_TRUE(waitFor([&] { return activate(ids[0]) && wm.frontToBack(ids).front() == ids[0]; }))
        << "the first terminal never became the active one in front";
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
