/*
 * Drives the switcher's controller through whole showings against fakes for the desktop, keyboard,
 * window list, pictures and window actions. A showing runs from present() through the answered
 * window list and the keyboard grab to a visible panel, then ends by a release, a key or
 * dismiss(). The tests play the outside world in that order, or deliberately out of it, and check
 * the session, the panel and the recorded actions. Each test builds its own rig, so no showing
 * carries over from one to the next.
 */
#include "SwitcherFakes.h"

#include "switcher/SwitcherPanelView.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

// Modifier bits as the fake keyboard takes them, combined with a bitwise or: Alt and Super
// together are 10.
constexpr uint32_t kAlt = 2;
constexpr uint32_t kSuper = 8;

// Keeps the order of the list, so comparing two results checks the order of the windows as well as
// which ones are there.
QStringList idsOf(const std::vector<WindowPeekEntry> &list)
{
    QStringList out;
    for (const auto &e : list) out << e.id;
    return out;
}

// The selection starts on the window after the front application's first
// one, wrapping; a lone window or an absent front application leave it at 0.
struct FirstSelectionCase {
    // Empty when no application is in front.
    std::optional<int32_t> frontPID;
    int windows;
    int expected;
};

class FirstSelection : public ::testing::TestWithParam<FirstSelectionCase> {};

TEST_P(FirstSelection, StartsAfterTheFrontApplication)
{
    SwitcherRig rig;
    rig.desktop.moment.frontmostPID = GetParam().frontPID;
    auto list = fiveWindows();
    list.resize(size_t(GetParam().windows));
    rig.presentHeld(list);
    ASSERT_TRUE(rig.controller->isPresented());
    EXPECT_EQ(rig.controller->session()->selectedIndex, GetParam().expected);
}

// The five windows belong to processes 11 to 15 in order. Process 13 is at index 2, so the
// selection starts at 3; 15 is at index 4, and (4 + 1) % 5 wraps to 0. Process 99 owns none of
// them, and with a single window there is nothing to move on to.
INSTANTIATE_TEST_SUITE_P(Switcher, FirstSelection,
                         ::testing::Values(FirstSelectionCase{13, 5, 3}, FirstSelectionCase{15, 5, 0},
                                           FirstSelectionCase{11, 5, 1}, FirstSelectionCase{99, 5, 0},
                                           FirstSelectionCase{std::nullopt, 5, 0}, FirstSelectionCase{11, 1, 0}));

TEST(SwitcherController, ShowsItsPanelAboveEverythingAndHoldsTheKeyboardWhileShown)
{
    SwitcherRig rig;
    rig.presentHeld(fiveWindows());
    WindowPeekPanel *panel = rig.controller->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->objectName(), QStringLiteral("vellumark.windowPeek"));
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Switcher"));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(rig.keyboard.active);
    // Centred on the visible frame of the screen (points y-up; root pixels y-down).
    const QRect g = panel->geometry();
    // One pixel of tolerance, since QRect::center() rounds to whole pixels for even sizes.
    EXPECT_NEAR(g.center().x(), 640, 1);
    // A centre 385 points above the bottom of an 800 high screen is 415 pixels below its top.
    EXPECT_NEAR(g.center().y(), 800 - 385, 1);

    rig.controller->dismiss(true);
    EXPECT_FALSE(rig.keyboard.active) << "the keyboard grab outlived the showing";
    EXPECT_EQ(SwitcherRig::openPanels(), 0);
}

TEST(SwitcherController, OfTwoQuickPresentsOfDifferentShortcutsOnlyTheSecondShows)
{
    SwitcherRig rig;
    rig.keyboard.held = kAlt;
    WindowPeekShortcut other = WindowPeekShortcut::emptySlot(1);
    other.enabled = true;
    other.keyEquivalent = QStringLiteral("k");
    other.modifiers = HotkeyModifiers::option();
    rig.controller->present();
    // Comes before the first showing's list has been answered, and with another shortcut, so it
    // replaces that showing instead of stepping it on.
    rig.controller->present(other);
    auto second = fiveWindows();
    // Shorter than the first list, so the entries shown reveal which of the two answers was used.
    second.resize(2);
    rig.windows.answer(fiveWindows());  // the first showing's late list
    EXPECT_FALSE(rig.controller->isPresented());
    EXPECT_EQ(SwitcherRig::openPanels(), 0);
    rig.windows.answer(second);
    ASSERT_TRUE(rig.controller->isPresented());
    EXPECT_EQ(idsOf(rig.controller->session()->filtered), idsOf(second));
    EXPECT_EQ(SwitcherRig::openPanels(), 1);
    rig.controller->dismiss(false);
}

// Alt+Tab, Tab made quickly: the second Tab may come before the panel shows,
// as the shortcut again (the keyboard not yet held) or as a key the grab
// took. Either way it is one step on, and releasing Alt picks that window.
TEST(SwitcherController, TabsPressedBeforeThePanelShowsEachCountOneStep)
{
    for (const bool asShortcut : {true, false}) {
        SCOPED_TRACE(asShortcut ? "the shortcut again" : "a key the grab took");
        SwitcherRig rig;
        rig.desktop.moment.frontmostPID = 11;
        rig.keyboard.held = kAlt;
        rig.controller->present();
        // The same shortcut while its list is still awaited is a step, not a new showing: one
        // answer below is enough to open the panel.
        if (asShortcut) rig.controller->present();
        else rig.keyboard.press(QStringLiteral("Tab"), {}, kAlt, 5000);
        rig.keyboard.press(QStringLiteral("Tab"), {}, kAlt, 5001);
        EXPECT_FALSE(rig.controller->isPresented());
        rig.windows.answer(fiveWindows());
        ASSERT_TRUE(rig.controller->isPresented());
        EXPECT_EQ(SwitcherRig::openPanels(), 1);
        // Process 11 in front starts the selection at 1, and the two early steps, kept until the
        // list came, move it to 3.
        EXPECT_EQ(rig.controller->session()->selectedIndex, 3);
        rig.keyboard.setHeld(0);
        ASSERT_EQ(rig.actions.calls.size(), 1u);
        // Window ids run from 101 in list order, so index 3 is window 104.
        EXPECT_EQ(rig.actions.calls[0].entry.windowID, 104u);
    }
}

// The panel shows only once the keyboard is held (or refused): a key
// pressed after it shows cannot go to another window.
TEST(SwitcherController, ThePanelWaitsForTheKeyboardGrabsAnswer)
{
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "grab held" : "grab refused");
        SwitcherRig rig;
        // Leaves the grab unanswered until the test emits started or refused itself, so the list
        // is there first and only the keyboard is still awaited.
        rig.keyboard.answerAtOnce = false;
        rig.keyboard.held = kAlt;
        rig.controller->present();
        rig.windows.answer(fiveWindows());
        EXPECT_FALSE(rig.controller->isPresented()) << "shown before the keyboard was held";
        EXPECT_EQ(SwitcherRig::openPanels(), 0);
        if (held) {
            emit rig.keyboard.started();
        } else {
            rig.keyboard.active = false;  // as a refused grab is over
            emit rig.keyboard.refused();
        }
        // Either answer opens the panel; a refused grab must not leave the showing waiting for
        // good.
        EXPECT_TRUE(rig.controller->isPresented());
        EXPECT_EQ(SwitcherRig::openPanels(), 1);
        // Holding the keyboard, the panel needs no focus and so nothing of
        // the window manager; without the grab its keys come through the
        // focus the manager gives it.
        WindowPeekPanel *panel = rig.controller->panel();
        EXPECT_EQ(panel->holdsKeyboard(), held);
        EXPECT_EQ(panel->windowFlags().testFlag(Qt::BypassWindowManagerHint), held);
        rig.controller->dismiss(false);
    }
}

TEST(SwitcherController, AltReleasedBeforeTheListArrivesCommitsAtOnce)
{
    SwitcherRig rig;
    rig.desktop.moment.frontmostPID = 11;
    rig.keyboard.held = kAlt;
    rig.controller->present();
    // Assigned directly and not through setHeld(), so the controller has to find the keys already
    // up when the list arrives.
    rig.keyboard.held = 0;  // let go while the list is read
    rig.windows.answer(fiveWindows());
    rig.untilOnScreen();
    ASSERT_EQ(rig.actions.calls.size(), 1u);
    EXPECT_EQ(rig.actions.calls[0].action, WindowPeekEntryAction::focus);
    // The starting selection for process 11 is index 1, window 102, just as if the panel had been
    // seen.
    EXPECT_EQ(rig.actions.calls[0].entry.windowID, 102u);
    EXPECT_FALSE(rig.controller->isPresented());
    EXPECT_TRUE(rig.pictures.requests.empty()) << "pictures were asked for a showing that already ended";
    EXPECT_EQ(SwitcherRig::openPanels(), 0);
}

TEST(SwitcherController, TabTwiceThenReleasingAltFocusesTheWindowTwoStepsOn)
{
    SwitcherRig rig;
    rig.desktop.moment.frontmostPID = 11;
    rig.presentHeld(fiveWindows());
    ASSERT_EQ(rig.controller->session()->selectedIndex, 1);
    rig.keyboard.press(QStringLiteral("Tab"), {}, kAlt, 5000);
    rig.keyboard.press(QStringLiteral("Tab"), {}, kAlt, 5001);
    EXPECT_EQ(rig.controller->session()->selectedIndex, 3);
    // X11 names the key ISO_Left_Tab when Shift is held with Tab, so stepping back has to
    // recognise this name as well as the modifier.
    rig.keyboard.press(QStringLiteral("ISO_Left_Tab"), {}, kAlt | 4, 5002);
    EXPECT_EQ(rig.controller->session()->selectedIndex, 2) << "Shift+Tab moves back";
    // Steps from 2 back to 3, which makes window 104 the pick and 5003 the last key time before
    // the release.
    rig.keyboard.press(QStringLiteral("Tab"), {}, kAlt, 5003);
    rig.keyboard.setHeld(0);
    ASSERT_EQ(rig.actions.calls.size(), 1u);
    EXPECT_EQ(rig.actions.calls[0].action, WindowPeekEntryAction::focus);
    EXPECT_EQ(rig.actions.calls[0].entry.windowID, 104u);
    EXPECT_EQ(rig.actions.calls[0].time, 5003u) << "activation must carry the user's key time";
    EXPECT_FALSE(rig.controller->isPresented());
    EXPECT_FALSE(rig.keyboard.active);
}

TEST(SwitcherController, AShowingOpenedWithoutItsKeysHeldNeverCommitsOnRelease)
{
    SwitcherRig rig;
    // With no modifier down at the start there is no release to wait for, so the showing takes the
    // keepOpen activation.
    rig.keyboard.held = 0;  // a menu or a command URL
    rig.controller->present();
    rig.windows.answer(fiveWindows());
    EXPECT_EQ(rig.controller->session()->activation, WindowPeekActivation::keepOpen);
    EXPECT_FALSE(rig.controller->panel()->holdsKeyboard()) << "a panel typed into must be given the focus";
    // Pressing and releasing Alt later must not turn the showing into one that commits on release.
    rig.keyboard.setHeld(kAlt);
    rig.keyboard.setHeld(0);
    EXPECT_TRUE(rig.controller->isPresented());
    EXPECT_TRUE(rig.actions.calls.empty());
    rig.controller->dismiss(false);
}

TEST(SwitcherController, EscapeClearsTheQueryFirstThenGivesTheFocusBack)
{
    SwitcherRig rig;
    rig.desktop.moment.frontmostPID = 42;
    // Not among the listed windows, whose ids are 101 to 105, so a focus call for 777 can only
    // come from the window remembered at the start.
    rig.desktop.moment.activeWindow = 777;
    rig.presentHeld(fiveWindows());
    rig.keyboard.press(QStringLiteral("n"), QStringLiteral("n"), kAlt);
    EXPECT_EQ(rig.controller->session()->query, QStringLiteral("n"));
    // With a query typed, Escape only empties it and the showing goes on; the next Escape finds
    // the query empty and ends it.
    rig.keyboard.press(QStringLiteral("Escape"), {}, kAlt);
    ASSERT_TRUE(rig.controller->isPresented());
    EXPECT_TRUE(rig.controller->session()->query.isEmpty());
    bool dismissed = false;
    // Set after the first Escape, so it records only the dismissal by the second.
    rig.controller->onDismiss = [&] { dismissed = true; };
    rig.keyboard.press(QStringLiteral("Escape"), {}, kAlt);
    EXPECT_FALSE(rig.controller->isPresented());
    EXPECT_TRUE(dismissed);
    ASSERT_EQ(rig.actions.calls.size(), 1u);
    EXPECT_EQ(rig.actions.calls[0].action, WindowPeekEntryAction::focus);
    EXPECT_EQ(rig.actions.calls[0].entry.windowID, 777u) << "focus went elsewhere than back";
}

TEST(SwitcherController, WithNoScreenTheShowingEndsInsteadOfStayingPresented)
{
    SwitcherRig rig;
    rig.desktop.moment.screens.clear();
    rig.presentHeld(fiveWindows());
    EXPECT_FALSE(rig.controller->isPresented());
    // The session has to go along with the panel: a session left behind would make the next press
    // advance a showing that nobody can see.
    EXPECT_FALSE(rig.controller->session().has_value());
    EXPECT_FALSE(rig.keyboard.active);
    EXPECT_EQ(SwitcherRig::openPanels(), 0);
    // The next press opens a new showing instead of moving an invisible one.
    rig.desktop = FakeDesktopState();
    rig.presentHeld(fiveWindows());
    EXPECT_TRUE(rig.controller->isPresented());
    rig.controller->dismiss(false);
}

TEST(SwitcherController, TypingFiltersAndOnlyCommandKeysActOnWindows)
{
    SwitcherRig rig;
    rig.presentHeld(fiveWindows());
    rig.keyboard.press(QStringLiteral("v"), QStringLiteral("v"), kAlt);
    // Typed with Alt still down, as it is while the switcher is held open. Only the Viewer window
    // matches.
    EXPECT_EQ(idsOf(rig.controller->session()->filtered), QStringList{QStringLiteral("12-102")});
    rig.keyboard.press(QStringLiteral("BackSpace"), {}, kAlt);
    EXPECT_EQ(rig.controller->session()->query, QStringLiteral("v")) << "Alt+Backspace is not the switcher's";
    // Without a modifier it does delete, and the emptied query brings all five windows back.
    rig.keyboard.press(QStringLiteral("BackSpace"));
    EXPECT_EQ(rig.controller->session()->filtered.size(), 5u);
    rig.keyboard.press(QStringLiteral("w"), QStringLiteral("w"), kAlt);
    EXPECT_EQ(rig.controller->session()->query, QStringLiteral("w")) << "W without Super is typed";
    EXPECT_TRUE(rig.actions.calls.empty());
    rig.keyboard.press(QStringLiteral("slash"), QStringLiteral("/"), kAlt);
    // Alt with the slash is not typed into the query, although it carries text.
    EXPECT_EQ(rig.controller->session()->query, QStringLiteral("w"));
    rig.controller->dismiss(false);
}

// Super+W closes the selected window; its entry leaves the list only when
// the close went through, and the last one closes the switcher.
struct CloseCase {
    // What the fake close reports back, the number of windows listed, the entries expected
    // afterwards, and whether the switcher is expected to stay up.
    bool succeeds;
    int windows;
    size_t left;
    bool stillShown;
};

class CloseSelected : public ::testing::TestWithParam<CloseCase> {};

TEST_P(CloseSelected, DropsTheEntryOnlyOnSuccess)
{
    SwitcherRig rig;
    rig.actions.succeed = GetParam().succeeds;
    auto list = fiveWindows();
    list.resize(size_t(GetParam().windows));
    rig.presentHeld(list);
    // A copy, because a successful close takes the entry out of the session before it is compared
    // below.
    const WindowPeekEntry target = *rig.controller->session()->selectedEntry();
    const QSize before = rig.controller->panel()->size();
    rig.keyboard.press(QStringLiteral("w"), QStringLiteral("w"), kAlt | kSuper);
    ASSERT_EQ(rig.actions.calls.size(), 1u);
    EXPECT_EQ(rig.actions.calls[0].action, WindowPeekEntryAction::close);
    EXPECT_EQ(rig.actions.calls[0].entry.windowID, target.windowID);
    EXPECT_EQ(rig.controller->isPresented(), GetParam().stillShown);
    // Once the last window is closed there is no session or panel left to look at.
    if (!GetParam().stillShown) return;
    EXPECT_EQ(rig.controller->session()->filtered.size(), GetParam().left);
    if (GetParam().succeeds) {
        EXPECT_NE(rig.controller->panel()->size(), before) << "the panel did not refit to fewer windows";
    }
    rig.controller->dismiss(false);
}

// Closing one of two leaves one and a smaller panel; a failed close keeps both entries; closing
// the only one ends the showing, so its count of 0 is never compared.
INSTANTIATE_TEST_SUITE_P(Switcher, CloseSelected,
                         ::testing::Values(CloseCase{true, 2, 1, true}, CloseCase{false, 2, 2, true},
                                           CloseCase{true, 1, 0, false}));

TEST(SwitcherController, TwoMarksAndReturnArrangeThemAsTiles)
{
    SwitcherRig rig;
    rig.presentHeld(fiveWindows());
    rig.keyboard.press(QStringLiteral("a"), QStringLiteral("a"), kAlt | kSuper);
    ASSERT_EQ(rig.controller->session()->mode, WindowPeekMode::arrange);
    // Entering arrange mode already marks the selected window, so only one more has to be marked
    // by hand.
    EXPECT_EQ(rig.controller->session()->markedIDs.size(), 1);
    // Arranging takes several keys after Alt is up, so a release must no longer pick a window as
    // it does in a plain showing.
    rig.keyboard.setHeld(0);
    EXPECT_TRUE(rig.controller->isPresented()) << "a release in arrange mode committed";
    // Moves off the window already marked; the space then marks the next one, which makes two.
    rig.keyboard.press(QStringLiteral("Right"));
    rig.keyboard.press(QStringLiteral("space"), QStringLiteral(" "));
    ASSERT_EQ(rig.controller->session()->markedIDs.size(), 2);
    rig.keyboard.press(QStringLiteral("Return"));
    EXPECT_EQ(rig.actions.placed.size(), 2u);
    EXPECT_EQ(rig.notices, QStringList{QStringLiteral("Arranged 2 window(s) — Tile")});
    EXPECT_FALSE(rig.controller->isPresented());
    // Finishing an arrangement differs from Escape, which focuses the window that was active
    // before.
    EXPECT_TRUE(rig.actions.calls.empty()) << "the previous window was brought back over the arranged ones";
}

// Pictures and icons are asked for once the panel is on screen, not while
// the window is still on its way there.
TEST(SwitcherController, PicturesAndIconsAreAskedForOnceThePanelIsOnScreen)
{
    SwitcherRig rig;
    rig.keyboard.held = kAlt;
    // Presented and answered by hand, then stopped short of untilOnScreen(), to catch the moment
    // when the panel is shown but not yet exposed.
    rig.controller->present();
    rig.windows.answer(fiveWindows());
    ASSERT_TRUE(rig.controller->isPresented());
    ASSERT_FALSE(rig.controller->panel()->wasExposed());
    EXPECT_TRUE(rig.pictures.requests.empty()) << "asked for before the panel was on screen";
    EXPECT_EQ(rig.pictures.iconRequests, 0);
    rig.untilOnScreen();
    EXPECT_EQ(rig.pictures.requests.size(), 1u);
    EXPECT_EQ(rig.pictures.iconRequests, 1);
    rig.controller->dismiss(false);
}

TEST(SwitcherController, APictureArrivingAloneTurnsLoadingIntoAWindowPreview)
{
    SwitcherRig rig;
    rig.presentHeld(fiveWindows());
    ASSERT_EQ(rig.pictures.requests.size(), 1u);
    EXPECT_EQ(rig.pictures.concurrency, 4);
    // The pictures of all five windows are asked for in a single request.
    EXPECT_EQ(rig.pictures.requests[0].size(), 5u);
    WindowPeekPanel *panel = rig.controller->panel();
    ASSERT_NE(panel->findChild<QWidget *>(QStringLiteral("windowPeekView")), nullptr);
    auto *count = panel->findChild<QLabel *>(QStringLiteral("windowPeekCount"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), QStringLiteral("5"));
    // A tile's object name ends in its entry's id, here process 12 and window 102, while pictures
    // arrive by window id alone.
    auto *tile = panel->findChild<QWidget *>(QStringLiteral("windowPeekTile-12-102"));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->accessibleDescription(), QStringLiteral("loading preview"));

    QImage black(64, 48, QImage::Format_ARGB32_Premultiplied);
    black.fill(Qt::black);
    rig.pictures.onImage(102, black);
    // The epoch counts accepted pictures. An all-black one is dropped, so the tile goes on loading
    // instead of showing a black preview.
    EXPECT_EQ(rig.controller->thumbnailEpoch(), 0u) << "a blank picture counted as one";
    EXPECT_EQ(tile->accessibleDescription(), QStringLiteral("loading preview"));

    QImage picture(64, 48, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(200, 90, 40));
    rig.pictures.onImage(102, picture);
    EXPECT_EQ(rig.controller->thumbnailEpoch(), 1u);
    EXPECT_EQ(tile->accessibleDescription(), QStringLiteral("window preview"));
    // A picture changes only its own window's tile; the neighbour is still loading.
    EXPECT_EQ(panel->findChild<QWidget *>(QStringLiteral("windowPeekTile-13-103"))->accessibleDescription(),
              QStringLiteral("loading preview"));
    rig.controller->dismiss(false);
    // A late picture of an ended showing is dropped.
    rig.pictures.onImage(103, picture);
    EXPECT_EQ(rig.controller->thumbnailEpoch(), 1u);
}

TEST(SwitcherController, AdvancingFromTheLastEntryWrapsToTheFirst)
{
    SwitcherRig rig;
    // Process 14 is at index 3, so the selection starts one further on, at 4.
    rig.desktop.moment.frontmostPID = 14;  // starts on the last
    rig.presentHeld(fiveWindows());
    ASSERT_EQ(rig.controller->session()->selectedIndex, 4);
    // With a showing already open this steps on instead of presenting again, and (4 + 1) % 5 gives
    // 0.
    rig.controller->presentOrAdvance();
    EXPECT_EQ(rig.controller->session()->selectedIndex, 0);
    rig.controller->dismiss(false);
}

TEST(SwitcherController, AnExtraSlotOpensWithItsOwnScopeAndStyle)
{
    SwitcherRig rig;
    rig.desktop.moment.frontmostPID = 12;
    auto list = fiveWindows();
    // A second window of process 12, so the sameApp scope has two entries to keep and four to
    // leave out.
    list.push_back(peekEntry(12, 106, QStringLiteral("Viewer"), QStringLiteral("second.png")));
    WindowPeekShortcut slot = WindowPeekShortcut::emptySlot(1);
    slot.enabled = true;
    slot.keyEquivalent = QStringLiteral("k");
    slot.modifiers = HotkeyModifiers::control();
    slot.scope = WindowPeekScope::sameApp;
    slot.styleOverride = WindowPeekStyle::titles;
    // The bit for Ctrl, matching the slot's own modifier. Releasing it below must commit even
    // though Alt was never involved.
    rig.keyboard.held = 1;
    rig.controller->present(slot);
    rig.windows.answer(list);
    rig.untilOnScreen();
    ASSERT_TRUE(rig.controller->isPresented());
    EXPECT_EQ(rig.controller->activeShortcut()->id, QStringLiteral("peek-1"));
    EXPECT_EQ(rig.controller->session()->scope, WindowPeekScope::sameApp);
    EXPECT_EQ(rig.controller->session()->style, WindowPeekStyle::titles);
    EXPECT_EQ(idsOf(rig.controller->session()->filtered), (QStringList{QStringLiteral("12-102"), QStringLiteral("12-106")}));
    EXPECT_NE(rig.controller->panel()->findChild<QWidget *>(QStringLiteral("windowPeekList")), nullptr)
        << "the titles style shows a list";
    // Checked after the panel is on screen, when a style with pictures would already have asked
    // for them.
    EXPECT_TRUE(rig.pictures.requests.empty()) << "pictures asked for a showing without them";
    rig.keyboard.setHeld(0);
    EXPECT_FALSE(rig.controller->isPresented()) << "releasing the slot's Ctrl did not pick";
}

}  // namespace
