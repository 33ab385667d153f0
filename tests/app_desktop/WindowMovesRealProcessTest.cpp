// Window moves in the running program as the window manager carries them
// out: late, on a busy machine; in another process of the same program;
// refused or done otherwise by a window manager with rules of its own
// (metacity keeps windows on screen, i3 tiles them). Driven by command URLs
// and the switcher's keys, with windows of ordinary programs (xterm) and of
// the test window client.
#include "app_desktop/TerminalMovesSuite.h"
#include "common/QtPrinters.h"
#include "platform/SettingsStore.h"
#include "platform/x11/X11Clients.h"
#include "switcher/WindowPeekPreferences.h"

#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

using realprocess::waitFor;

const QRect kLeftMonitor(0, 0, 1920, 1080);
const QRect kRightMonitor(1920, 0, 1280, 1024);

using terminalmoves::atAsCellsAllow;
using terminalmoves::onPrimary;
using terminalmoves::show;

// The test desktop's window manager, held still while this lives: it
// handles nothing until it is let go, as a window manager on a busy machine
// answers late. Found by the X server's record of the client that made its
// announcement window.
class WindowManagerHeld {
public:
    WindowManagerHeld()
    {
        XConnection conn;
        const auto check = x11::cardinals(conn, conn.root(), conn.atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
        if (!check.empty()) m_pid = X11Clients::pidOf(conn, check[0]);
        if (m_pid > 0) ::kill(pid_t(m_pid), SIGSTOP);
    }
    ~WindowManagerHeld() { letGo(); }
    bool ok() const { return m_pid > 0; }
    void letGo()
    {
        if (m_pid > 0) ::kill(pid_t(m_pid), SIGCONT);
        m_pid = 0;
    }

private:
    int64_t m_pid = 0;
};

// The move requests other programs send the window manager, as a client
// that listens on the root window sees them too.
class MoveRequests {
public:
    MoveRequests()
    {
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_conn, m_conn.root(), XCB_CW_EVENT_MASK, &mask);
        XReply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
    }
    bool waitForMoveOf(uint32_t window)
    {
        const xcb_atom_t move = m_conn.atom("_NET_MOVERESIZE_WINDOW");
        bool seen = false;
        return waitFor([&] {
            while (xcb_generic_event_t *e = xcb_poll_for_event(m_conn)) {
                if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto *m = reinterpret_cast<const xcb_client_message_event_t *>(e);
                    seen = seen || (m->type == move && m->window == window);
                }
                std::free(e);
            }
            return seen;
        });
    }

private:
    XConnection m_conn;
};

class WindowMovesRealProcess : public terminalmoves::LoggedProgramSuite<WindowMovesRealProcess> {};

// Maximize on a window manager that answers two seconds after the request
// (held still meanwhile): the terminal is maximised then, and the program
// says so.
TEST_F(WindowMovesRealProcess, AMoveTheWindowManagerAnswersLateIsJudgedByWhereItPutTheWindow)
{
    XTermWindow term(QStringLiteral("vm-late-terminal"), {120, 140});
    ASSERT_NE(term.window(), 0u) << "xterm never showed a managed window: " << term.why();
    ASSERT_TRUE(activate(term.window())) << "the xterm never became the active window";
    const QRect want = onPrimary(WindowSnapAction::maximize);
    ASSERT_TRUE(want.isValid());
    MoveRequests requests;
    const qsizetype before = s_app->outcomes().size();
    {
        WindowManagerHeld held;
        ASSERT_TRUE(held.ok()) << "no window manager process found";
        ASSERT_TRUE(s_app->sendURL(QStringLiteral("vellumark://snap/maximize"))) << "the program did not take the URL";
        ASSERT_TRUE(requests.waitForMoveOf(term.window())) << "the program never asked to move the terminal";
        QThread::msleep(2000);  // the window manager's lateness; nothing is waited for here
    }
    ASSERT_TRUE(waitFor([&] { return s_app->outcomes().size() > before; })) << "the maximize never ended";
    EXPECT_EQ(s_app->outcomes().at(before), QStringLiteral("done: Maximize"));
    EXPECT_TRUE(waitFor([&] { return atAsCellsAllow(term, want); }))
        << "the terminal is at " << show(term.frame()->visible()).toStdString() << ", not " << show(want).toStdString();
}

// The switcher's arrange goes once the moves are on their way, while the
// window manager is still to carry them out; it then tiles the two windows.
TEST_F(WindowMovesRealProcess, TheSwitchersArrangeGoesOnceTheMovesAreSent)
{
    switcherprocess::ClientWindows client;
    ASSERT_TRUE(client.start(QStringLiteral("VmLateArrange"), {QStringLiteral("Alpha"), QStringLiteral("Beta"),
                                                                QStringLiteral("Gamma")}));
    const auto ids = client.ids();
    ASSERT_TRUE(realprocess::waitForShortcut(s_openKey, XCB_MOD_MASK_1)) << "the switcher's shortcut was never taken";
    // The window manager gives each new window the focus in turn, late on a
    // busy machine: the first window is seen active before the others took
    // the focus from it. It is the one in front once it is also front-most,
    // which only the activation asked for makes it; then the switcher lists
    // the windows in the order read here.
    ASSERT_TRUE(waitFor([&] { return activate(ids[0]) && wm.frontToBack(ids).front() == ids[0]; }))
        << "the first window never became the active one in front";
    const std::vector<uint32_t> order = wm.frontToBack(ids);
    ASSERT_EQ(order.size(), 3u);
    const switcherprocess::ArrangedPair pair(order);
    const auto panelShown = [&] { return wm.hasViewableWindow(s_app->pid(), QStringLiteral("Switcher")); };

    switcherprocess::Keys keys;
    ASSERT_TRUE(keys.ok());
    keys.down(XKB_KEY_Alt_L);
    keys.tap(s_openKey);
    const bool shown = waitFor(panelShown);
    keys.down(XKB_KEY_Super_L);
    keys.tap(XKB_KEY_a);
    keys.up(XKB_KEY_Super_L);
    keys.tap(XKB_KEY_Right);
    keys.tap(XKB_KEY_space);
    bool gone = false;
    {
        WindowManagerHeld held;
        ASSERT_TRUE(held.ok()) << "no window manager process found";
        keys.tap(XKB_KEY_Return);
        gone = waitFor([&] { return !panelShown(); });
        keys.up(XKB_KEY_Alt_L);
    }
    if (!gone) keys.tap(XKB_KEY_Escape);  // leaves the desktop clean for the next case
    ASSERT_TRUE(shown) << "the switcher never showed";
    EXPECT_TRUE(gone) << "the switcher waited for the window manager to carry out the moves";
    QRect a, b;
    EXPECT_TRUE(pair.waitTiled(a, b)) << "not tiled: " << show(a).toStdString() << " and " << show(b).toStdString();
    EXPECT_NEAR(a.top(), b.top(), 2) << "the two tiles are not side by side";
}

// Two terminals, one process each: Restore Layout puts back the one whose
// layout was saved, found by its title among the windows of both processes;
// the other stays where it is. The other was started first, so it is the
// first process of the program the window manager lists.
TEST_F(WindowMovesRealProcess, RestoreLayoutFindsTheWindowInWhicheverProcessOfTheProgramHasIt)
{
    XTermWindow other(QStringLiteral("vm-layout-other"), {700, 500});
    ASSERT_NE(other.window(), 0u) << "the first xterm never showed a managed window: " << other.why();
    XTermWindow saved(QStringLiteral("vm-layout-saved"), {120, 140});
    ASSERT_NE(saved.window(), 0u) << "the second xterm never showed a managed window: " << saved.why();
    ASSERT_TRUE(activate(saved.window())) << "the xterm never became the active window";
    const QRect savedAt = saved.frame()->visible(), otherAt = other.frame()->visible();

    EXPECT_EQ(s_app->openURL(QStringLiteral("vellumark://snap/save-layout")), QStringLiteral("done: Save Layout"));
    EXPECT_EQ(s_app->openURL(QStringLiteral("vellumark://snap/right-half")), QStringLiteral("done: Right Half"));
    ASSERT_NE(saved.frame()->visible(), savedAt) << "the snap did not move the saved terminal";
    EXPECT_EQ(s_app->openURL(QStringLiteral("vellumark://snap/restore-layout")), QStringLiteral("done: Restore Layout"));

    QRect now;
    EXPECT_TRUE(waitFor([&] { return (now = saved.frame()->visible()) == savedAt; }))
        << "the saved terminal is at " << show(now).toStdString() << ", not back at " << show(savedAt).toStdString();
    EXPECT_EQ(other.frame()->visible(), otherAt)
        << "the other process's terminal was moved to " << show(other.frame()->visible()).toStdString();
}

// Slide Off-Screen on a terminal of the left monitor, then Bring Back. The
// window managers differ: openbox parks it with a strip left on the monitor;
// metacity keeps windows on screen and puts it on the right monitor instead,
// which the program reports as it happened. Either way Bring Back returns it.
TEST_F(WindowMovesRealProcess, SlideOffScreenSaysWhatTheWindowManagerDid)
{
    XTermWindow term(QStringLiteral("vm-slid-terminal"), {300, 200});
    ASSERT_NE(term.window(), 0u) << "xterm never showed a managed window: " << term.why();
    ASSERT_TRUE(activate(term.window())) << "the xterm never became the active window";
    const QRect original = term.frame()->visible();
    ASSERT_TRUE(kLeftMonitor.contains(original)) << show(original).toStdString();

    const bool keptOnScreen = qgetenv("VELLUMARK_WM") == "metacity";
    const QString slid = s_app->openURL(QStringLiteral("vellumark://snap/stash"));
    const QRect parked = term.frame()->visible();
    if (keptOnScreen) {
        EXPECT_EQ(slid, QStringLiteral("failed: The window manager keeps windows on screen: it moved that window onto "
                                       "another display instead of sliding it off. Bring Back returns it."));
        EXPECT_TRUE(kRightMonitor.contains(parked)) << show(parked).toStdString();
    } else {
        EXPECT_EQ(slid, QStringLiteral("done: Slide Off-Screen"));
        EXPECT_NEAR(parked.left(), onPrimary(WindowSnapAction::maximize).right() + 1 - 24, 1) << show(parked).toStdString();
    }
    EXPECT_EQ(s_app->openURL(QStringLiteral("vellumark://snap/unstash")), QStringLiteral("done: Bring Back"));
    EXPECT_TRUE(waitFor([&] { return term.frame()->visible() == original; }))
        << "Bring Back left it at " << show(term.frame()->visible()).toStdString();
}

// The switcher's first shortcut set to show the front program's windows
// alone, stored before the program starts, as a user sets it in Settings.
class SameProgramSwitching : public terminalmoves::LoggedProgramSuite<SameProgramSwitching> {
protected:
    static void SetUpTestSuite()
    {
        SettingsStore().setData(
            WindowPeekPreferences::kStoreKey,
            R"({"shortcuts":[{"id":"peek-0","enabled":true,"keyEquivalent":"tab","modifiers":2,"scope":"sameApp",)"
            R"("activation":"releaseToSelect"}]})");
        LoggedProgramSuite::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        LoggedProgramSuite::TearDownTestSuite();
        SettingsStore().remove(WindowPeekPreferences::kStoreKey);
    }
};

// Two terminals, one process each, and a window of another program between
// them: one press of the switcher from the front terminal goes to the other
// terminal, not to the other program's window stacked nearer.
TEST_F(SameProgramSwitching, TheOtherProcessOfTheSameProgramIsNext)
{
    XTermWindow other(QStringLiteral("vm-same-other"), {700, 500});
    ASSERT_NE(other.window(), 0u) << "the first xterm never showed a managed window: " << other.why();
    switcherprocess::ClientWindows between;
    ASSERT_TRUE(between.start(QStringLiteral("VmBetween"), {QStringLiteral("Between")}));
    XTermWindow front(QStringLiteral("vm-same-front"), {120, 140});
    ASSERT_NE(front.window(), 0u) << "the second xterm never showed a managed window: " << front.why();
    ASSERT_TRUE(activate(between.ids()[0]));
    ASSERT_TRUE(activate(front.window()));
    ASSERT_EQ(wm.frontToBack({front.window(), between.ids()[0], other.window()}),
              (std::vector<uint32_t>{front.window(), between.ids()[0], other.window()}));
    ASSERT_TRUE(realprocess::waitForShortcut(s_openKey, XCB_MOD_MASK_1)) << "the switcher's shortcut was never taken";

    switcherprocess::Keys keys;
    ASSERT_TRUE(keys.ok());
    keys.down(XKB_KEY_Alt_L);
    keys.tap(s_openKey);
    const bool shown = waitFor([&] { return wm.hasViewableWindow(s_app->pid(), QStringLiteral("Switcher")); });
    keys.up(XKB_KEY_Alt_L);
    ASSERT_TRUE(shown) << "the switcher never showed";
    uint32_t active = 0;
    EXPECT_TRUE(waitFor([&] { return (active = wm.activeWindow()) == other.window(); }))
        << "the active window is " << active << (active == front.window()              ? " (the same terminal)"
                                                 : active == between.ids()[0] ? " (the other program's)"
                                                                               : "");
}

// i3 tiles every window but those a rule makes float (on the test desktop,
// windows whose title holds "floating"), and declares no frame extents.
class I3WindowMoves : public terminalmoves::LoggedProgramSuite<I3WindowMoves> {
protected:
    static void SetUpTestSuite()
    {
        if (qgetenv("VELLUMARK_WM") == "i3") LoggedProgramSuite::SetUpTestSuite();
    }
    void SetUp() override
    {
        if (qgetenv("VELLUMARK_WM") != "i3") GTEST_SKIP() << "i3's tiling";
        LoggedProgramSuite::SetUp();
    }
};

// A floating terminal maximised from a quarter, three times over: it fills
// the monitor, never more.
TEST_F(I3WindowMoves, MaximizeFromAQuarterFillsTheMonitorAndNoMore)
{
    XTermWindow term(QStringLiteral("floating terminal"), {120, 140});
    ASSERT_NE(term.window(), 0u) << "xterm never showed a managed window: " << term.why();
    ASSERT_TRUE(activate(term.window())) << "the xterm never became the active window";
    const QRect full = onPrimary(WindowSnapAction::maximize);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(s_app->openURL(QStringLiteral("vellumark://snap/top-left")), QStringLiteral("done: Top Left"));
        EXPECT_EQ(s_app->openURL(QStringLiteral("vellumark://snap/maximize")), QStringLiteral("done: Maximize"));
        const QRect seen = term.frame()->visible();
        EXPECT_TRUE(kLeftMonitor.contains(seen)) << show(seen).toStdString();
        EXPECT_TRUE(atAsCellsAllow(term, full)) << show(seen).toStdString() << " for " << show(full).toStdString();
    }
}

TEST_F(I3WindowMoves, SnappingATiledWindowSaysTheWindowManagerPlacesIt)
{
    XTermWindow term(QStringLiteral("tiled terminal"), {120, 140});
    ASSERT_NE(term.window(), 0u) << "xterm never showed a managed window: " << term.why();
    ASSERT_TRUE(activate(term.window())) << "the xterm never became the active window";
    const QRect before = term.frame()->visible();
    EXPECT_EQ(s_app->openURL(QStringLiteral("vellumark://snap/left-half")),
              QStringLiteral("failed: Could not move that window: it is tiled, and tiled windows are placed by the "
                             "window manager. Make it a floating window to move it."));
    EXPECT_EQ(term.frame()->visible(), before) << "moved to " << show(term.frame()->visible()).toStdString();
}

}  // namespace
