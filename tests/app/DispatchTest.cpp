/*
 * Drives hotkeys, command URLs and launch arguments through an AppState built on the fixture's
 * fakes, and checks which operation each one ends in. A pure table test covers the mapping from
 * action to operation; the fixture tests then follow a request through the trust check to the
 * fakes, whose logs and recorded moves are the evidence. Snap moves are made on a worker, so those
 * tests pump the event loop before they read a result. The last two tests build
 * AccessibilityOnboarding directly, to see its prompt, alert and callbacks without the rest of the
 * app.
 */
#include "AppFixture.h"

#include "app/coordinator/AccessibilityOnboarding.h"
#include "app/flows/HotkeyDispatch.h"
#include "hotkeys/GlobalHotkeyMonitor.h"

using O = HotkeyDispatch::Operation;
using A = HotkeyAction;
using W = WindowSnapAction;

// Checks the whole mapping as data, with no application running. Captures and the record toggle
// ask for the switcher to be dismissed first; opening history, snapping, the palette and the
// switcher's own key do not. A snap target is present exactly on the rows whose operation is
// O::snap, so the palette row has none although its action is named like a snap.
TEST(HotkeyDispatch, EveryActionMapsToItsOperation)
{
    struct Row {
        A action;
        O operation;
        bool dismissFirst;
        std::optional<W> snap;
    };
    const std::vector<Row> table = {
        {A::captureArea, O::captureArea, true, {}},
        {A::captureWindow, O::captureWindow, true, {}},
        {A::captureFullscreen, O::captureFullscreen, true, {}},
        {A::recordToggle, O::toggleRecording, true, {}},
        {A::openHistory, O::openHistory, false, {}},
        {A::allInOne, O::captureAllInOne, true, {}},
        {A::capturePreviousArea, O::capturePreviousArea, true, {}},
        {A::snapLeftHalf, O::snap, false, W::leftHalf},
        {A::snapRightHalf, O::snap, false, W::rightHalf},
        {A::snapTopHalf, O::snap, false, W::topHalf},
        {A::snapBottomHalf, O::snap, false, W::bottomHalf},
        {A::snapMaximize, O::snap, false, W::maximize},
        {A::snapCenter, O::snap, false, W::center},
        {A::snapRestore, O::snap, false, W::restore},
        {A::snapNextDisplay, O::snap, false, W::nextDisplay},
        {A::snapPreviousDisplay, O::snap, false, W::previousDisplay},
        {A::snapCycleLeft, O::snap, false, W::cycleLeft},
        {A::snapCycleRight, O::snap, false, W::cycleRight},
        {A::snapCycleMaximize, O::snap, false, W::cycleMaximize},
        {A::snapOpenPalette, O::toggleSnapPalette, false, {}},
        {A::snapTopLeft, O::snap, false, W::topLeft},
        {A::snapTopRight, O::snap, false, W::topRight},
        {A::snapBottomLeft, O::snap, false, W::bottomLeft},
        {A::snapBottomRight, O::snap, false, W::bottomRight},
        {A::snapGridCenter, O::snap, false, W::grid3x3Center},
        {A::snapAlmostMaximize, O::snap, false, W::almostMaximize},
        {A::snapMaximizeHeight, O::snap, false, W::maximizeHeight},
        {A::snapMaximizeWidth, O::snap, false, W::maximizeWidth},
        {A::snapLarger, O::snap, false, W::larger},
        {A::snapSmaller, O::snap, false, W::smaller},
        {A::snapFillLeft, O::snap, false, W::fillLeft},
        {A::snapFillRight, O::snap, false, W::fillRight},
        {A::snapThrowLeft, O::snap, false, W::throwLeft},
        {A::snapThrowRight, O::snap, false, W::throwRight},
        {A::snapStash, O::snap, false, W::stash},
        {A::snapUnstash, O::snap, false, W::unstash},
        {A::snapFirstThird, O::snap, false, W::firstThird},
        {A::snapCenterThird, O::snap, false, W::centerThird},
        {A::snapLastThird, O::snap, false, W::lastThird},
        {A::snapLeftTwoThirds, O::snap, false, W::leftTwoThirds},
        {A::snapRightTwoThirds, O::snap, false, W::rightTwoThirds},
        {A::openWindowPeek, O::openWindowPeek, false, {}},
    };
    // Ties the table to the enum: an action added to HotkeyAction without a row here fails at this
    // line instead of going untested.
    ASSERT_EQ(int(table.size()), hotkeyaction::count);
    for (const Row &row : table) {
        const HotkeyDispatch d = HotkeyDispatch::forAction(row.action);
        // Comparing whole values also catches a wrong dismiss flag or a stray snap target, and the
        // raw name in the message tells which row failed.
        EXPECT_EQ(d, (HotkeyDispatch{row.operation, row.dismissFirst, row.snap})) << qPrintable(hotkeyaction::rawValue(row.action));
    }
}

// Follows one key press through the grabber down to a window move, then calls handleHotkey
// directly for the actions whose result depends on what is already running or showing.
TEST_F(AppFixture, PressedHotkeysReachTheirOperations)
{
    auto state = makeStarted();
    // A real press through the key grabber: the left-half default chord.
    const HotkeyBinding left = *state->hotkeys().binding(A::snapLeftHalf);
    // The grabber works with key codes, while a binding stores the key as text, so the key is
    // translated first. An unknown key gives no code, and the assertion below stops the test
    // before the empty optional is read.
    const auto code = center->keyCode(left.keyEquivalent);
    ASSERT_TRUE(code);
    // The move is made on the snap worker: read what it did once it reported back.
    int finished = 0;
    QObject::connect(&state->windowSnap(), &WindowSnapService::operationFinished, [&] { ++finished; });
    grabber->press(*code, left.modifiers.x11Modifiers());
    ASSERT_TRUE(pumpUntil([&] { return finished > 0; }));
    // Calling back() on an empty vector is undefined, so this has to be an assertion that ends the
    // test, not an expectation.
    ASSERT_FALSE(windowOps->moves.empty());
    // The fake display is 1920 by 1080, so its left half starts at 0 and is 1920 / 2 = 960 wide.
    EXPECT_EQ(windowOps->moves.back().x(), 0);
    EXPECT_EQ(windowOps->moves.back().width(), 960);

    // The record toggle closes the switcher first, then starts a recording.
    switcher->presented = true;
    // The comparisons below are against the complete log, so entries from startup must be gone
    // first.
    switcher->log.clear();
    state->handleHotkey(A::recordToggle);
    EXPECT_EQ(switcher->log, QStringList{"dismiss"});
    EXPECT_EQ(recording->log, QStringList{"start"});
    // One key has three meanings, chosen by the recorder's state: idle starts, active stops, and a
    // pending preparation is cancelled. The fake's state is set by hand between presses, and its
    // log is left to grow so that the order shows too.
    recording->active = true;
    state->handleHotkey(A::recordToggle);
    recording->prepPending = true;
    state->handleHotkey(A::recordToggle);
    EXPECT_EQ(recording->log, (QStringList{"start", "stop", "cancel prep"}));

    // Open history activates without touching the switcher.
    switcher->presented = true;
    switcher->log.clear();
    // Starts from another section; otherwise the check for the history section could pass without
    // the hotkey having done anything.
    state->setSection(AppSection::settings);
    int activations = 0;
    QObject::connect(state.get(), &AppState::activationRequested, [&] { ++activations; });
    state->handleHotkey(A::openHistory);
    EXPECT_EQ(state->section(), AppSection::history);
    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(switcher->log.isEmpty());

    // With the switcher presented, its hot key advances without a trust check.
    trust->trusted = false;
    // The log is still empty from the check above, so "advance" can only come from this call.
    // Trust is withdrawn beforehand to show that the open switcher is moved on without a prompt.
    state->handleHotkey(A::openWindowPeek);
    EXPECT_EQ(switcher->log, QStringList{"advance"});
    EXPECT_EQ(trust->prompts, 0);
}

// Runs the URL commands one after another on a single state, so later checks build on earlier
// ones: the recorded moves pile up, and back() is the latest.
TEST_F(AppFixture, CommandURLs)
{
    auto state = makeStarted();
    state->handleURL(QUrl("vellumark://snap/left-half"));
    ASSERT_TRUE(pumpUntil([&] { return !state->windowSnap().isBusy(); }));
    ASSERT_EQ(windowOps->moves.size(), 1u);
    EXPECT_EQ(windowOps->moves[0], QRectF(0, 0, 960, 1080));

    struct Case {
        QString url;
        QString notice;
    };
    // Rejected input and the notice it must leave. %07 and %0A decode to control characters, which
    // are dropped before the name is shown, so "bo%07gus%0A" reads as "bogus". A name of 200
    // characters is cut to 80, which keeps a long URL from flooding the notice. Capturing has no
    // URL command, so that URL is quoted in full.
    const std::vector<Case> unknown = {
        {"vellumark://snap/bogus", "Unknown snap URL action: bogus"},
        {"vellumark://snap/bo%07gus%0A", "Unknown snap URL action: bogus"},
        {"vellumark://capture/area", "Unknown command URL: vellumark://capture/area"},
        {"vellumark://snap/" + QString(200, 'x'), "Unknown snap URL action: " + QString(80, 'x')},
    };
    for (const Case &c : unknown) {
        state->handleURL(QUrl(c.url));
        EXPECT_EQ(state->lastCaptureNotice().value_or(""), c.notice) << qPrintable(c.url);
    }

    state->handleURL(QUrl("vellumark://palette"));
    EXPECT_TRUE(palette->shown);
    // Stands in for the user picking an entry. The choice goes to the same snap worker as a URL or
    // a hotkey, so the move has to be waited for here too.
    palette->choice(W::rightHalf);
    ASSERT_TRUE(pumpUntil([&] { return !state->windowSnap().isBusy(); }));
    EXPECT_EQ(windowOps->moves.back(), QRectF(960, 0, 960, 1080));
    // Under the snap host, "palette" is no window position: it acts on the palette itself, which
    // ends up hidden.
    state->handleURL(QUrl("vellumark://snap/palette"));
    EXPECT_FALSE(palette->shown);

    state->handleURL(QUrl("vellumark://switcher"));
    EXPECT_EQ(switcher->log.last(), QStringLiteral("present -"));

    // Other schemes do nothing.
    const auto moves = windowOps->moves.size();
    state->handleURL(QUrl("https://snap/left-half"));
    EXPECT_EQ(windowOps->moves.size(), moves);

    // A later launch's arguments: URLs are run, nothing means reopen.
    int activations = 0;
    QObject::connect(state.get(), &AppState::activationRequested, [&] { ++activations; });
    // Takes the same route as handleURL. Maximize fills the display, hence the full 1920 by 1080
    // rectangle.
    state->handleLaunchArguments({"vellumark://snap/maximize"});
    ASSERT_TRUE(pumpUntil([&] { return !state->windowSnap().isBusy(); }));
    EXPECT_EQ(windowOps->moves.back(), QRectF(0, 0, 1920, 1080));
    state->handleLaunchArguments({});
    EXPECT_EQ(activations, 1);
}

// A disabled switcher is reported through the notice, and the switcher itself receives no call at
// all.
TEST_F(AppFixture, SwitcherTurnedOffOnlySetsTheNotice)
{
    auto state = makeStarted();
    switcher->enabled = false;
    switcher->log.clear();
    state->openWindowPeek();
    EXPECT_EQ(state->lastCaptureNotice().value_or(""), QStringLiteral("Switcher is turned off in Windows settings."));
    EXPECT_TRUE(switcher->log.isEmpty());
}

// The first untrusted request spends the one system prompt and shows no alert; later requests get
// the alert instead. That prompt is shared between features: the switcher goes straight to its
// alert, as messages[1], although it never prompted itself. The feature picks the opening words of
// the message.
TEST_F(AppFixture, UntrustedSnapShowsThePromptThenTheAlertAndMovesNothing)
{
    auto state = makeStarted();
    trust->trusted = false;
    state->handleHotkey(A::snapLeftHalf);
    EXPECT_EQ(trust->prompts, 1);
    EXPECT_TRUE(alerts->titles.isEmpty());
    state->handleHotkey(A::snapLeftHalf);
    ASSERT_EQ(alerts->titles.size(), 1);
    EXPECT_EQ(alerts->titles[0], QStringLiteral("Vellumark needs an EWMH window manager"));
    EXPECT_TRUE(alerts->messages[0].startsWith("Window snapping needs an EWMH window manager"));
    state->openWindowPeek();
    EXPECT_TRUE(alerts->messages[1].startsWith("The Switcher needs an EWMH window manager"));
    EXPECT_TRUE(windowOps->moves.empty());
    EXPECT_FALSE(switcher->presented);
    state->handleURL(QUrl("vellumark://palette"));
    EXPECT_FALSE(palette->shown);
}

TEST_F(AppFixture, HotkeySettings)
{
    auto state = makeStarted();
    // This is a copy, so the edit takes effect only once it is handed back through setHotkeys. The
    // reload from the settings store below proves that it was saved and not just held in memory.
    HotkeyRegistry changed = state->hotkeys();
    changed.bindings[0].keyEquivalent = "9";
    state->setHotkeys(changed);
    state->hotkeyRouting().applyHotkeys();
    EXPECT_EQ(HotkeyRegistry::load(*defaults)->bindings[0].keyEquivalent, QStringLiteral("9"));

    // Suspending has to release the grabs as well as stop the monitor, since a key that stays
    // grabbed would not reach other windows. Resuming takes them again.
    state->setHotkeysSuspended(true);
    EXPECT_TRUE(grabber->grabs.empty());
    EXPECT_FALSE(state->hotkeyRouting().monitor().isRunning());
    state->setHotkeysSuspended(false);
    EXPECT_TRUE(state->hotkeyRouting().monitor().isRunning());
    EXPECT_FALSE(grabber->grabs.empty());

    HotkeyBinding binding = state->hotkeys().bindings[0];
    const auto code = center->keyCode("9");
    ASSERT_TRUE(code);
    // Desktop shortcuts are given as key code plus modifiers, so the binding's "9" must be
    // translated before the two can collide.
    state->setDesktopShortcuts({{uint16_t(*code), binding.modifiers}});
    EXPECT_EQ(state->hotkeyRouting().hotkeyAvailabilityIssue(binding), HotkeyAvailabilityIssue::desktopShortcut);
    // A binding without a key can't clash with anything, so it reports no issue even while the
    // desktop shortcut is still registered.
    binding.keyEquivalent.clear();
    EXPECT_EQ(state->hotkeyRouting().hotkeyAvailabilityIssue(binding), std::nullopt);
}

// Uses callbacks that write to a log. The delay callback notes the requested 0.8 seconds and runs
// the work at once, so the test needs neither a timer nor an event loop.
TEST(AccessibilityOnboarding, AlertChoicesAndRequestAccess)
{
    QTemporaryDir tmp;
    SettingsStore defaults(tmp.filePath("s.conf"));
    auto trust = std::make_shared<FakeTrust>();
    trust->trusted = false;
    FakeAlerts alerts;
    QStringList log;
    std::vector<double> delays;
    AccessibilityOnboarding onboarding(
        trust, alerts, defaults, [&] { log << "pane"; }, [&] { log << "reveal"; },
        [&](double s, std::function<void()> work) {
            delays.push_back(s);
            work();
        });
    onboarding.requestAccess();
    EXPECT_EQ(trust->prompts, 1);
    EXPECT_EQ(delays, std::vector<double>{0.8});
    EXPECT_EQ(log, QStringList{"pane"});
    log.clear();
    alerts.answer = PermissionAlertChoice::revealInFinder;
    // requestAccess has already prompted, so this call goes straight to the alert. The reveal
    // choice runs the reveal callback first and then opens the pane; the feature stays refused
    // either way.
    EXPECT_FALSE(onboarding.ensureTrusted(AccessibilityFeature::windowSnapping));
    EXPECT_EQ(log, (QStringList{"reveal", "pane"}));
    EXPECT_EQ(alerts.messages[0],
              QStringLiteral("Window snapping needs an EWMH window manager to move and resize other apps’ windows.\n\n"
                             "Vellumark looks for one in an X11 session and found none. Start a window manager that "
                             "follows the freedesktop window-manager standard (EWMH), such as those of GNOME, KDE "
                             "Plasma, Xfce or Openbox, or log in to an X11 session that has one, then try again."));
    trust->trusted = true;
    // Once trust is there, the answer comes without an alert, so the count of titles stays at one.
    EXPECT_TRUE(onboarding.ensureTrusted(AccessibilityFeature::switcher));
    EXPECT_EQ(alerts.titles.size(), 1);
}

// The desktop's own onboarding: no pane to open, so the alert offers no
// button that leads to one, and asking for the pane says it isn't there.
TEST(AccessibilityOnboarding, WithoutAPaneNothingLeadsToOne)
{
    QTemporaryDir tmp;
    SettingsStore defaults(tmp.filePath("s.conf"));
    // Marks the system prompt as already used, so the very first ensureTrusted shows the alert.
    defaults.setBool(AccessibilityOnboarding::kPromptShownKey, true);
    auto trust = std::make_shared<FakeTrust>();
    trust->trusted = false;
    FakeAlerts alerts;
    AccessibilityOnboarding onboarding(trust, alerts, defaults);
    EXPECT_FALSE(onboarding.ensureTrusted(AccessibilityFeature::switcher));
    ASSERT_EQ(alerts.choices.size(), 1u);
    EXPECT_TRUE(alerts.choices[0].empty());
    trust->trusted = true;
    onboarding.requestAccess();
    ASSERT_EQ(alerts.messages.size(), 2);
    EXPECT_EQ(alerts.titles.last(), "Accessibility");
    EXPECT_EQ(alerts.messages.last(), "The Accessibility settings can’t be opened from Vellumark on this system.");
}
