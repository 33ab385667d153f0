/*
 * Drives the hotkeys tab of the settings view through clicks and key presses, then compares what
 * the rows show, what the state holds, what the store loads back and which keys the test grabber
 * has registered. A change starts at a preset, an edit button or a key catcher, or directly
 * through beginRecording() and commitRecording(), and settle() runs before the outcome is read.
 * Rows already on show pick up a change in the grabber's answers after applyHotkeys() or
 * refreshSystemShortcuts().
 */
#include "SettingsFixture.h"
#include "app/pages/settings/HotkeyBindingRow.h"
#include "app/pages/settings/HotkeysTab.h"
#include "common/QtPrinters.h"
#include "hotkeys/HotkeyAction.h"
#include "hotkeys/HotkeyPreset.h"

#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

namespace {

const HotkeyModifiers shiftSuper{HotkeyModifiers::shift(), HotkeyModifiers::command()};

// Adds lookups by object name to the settings fixture. Row widgets are named by a prefix plus the
// binding's id, such as hotkeyEdit-captureArea, so tests address a row through its id.
class HotkeysTabTest : public SettingsFixture {
protected:
    HotkeysTab &showHotkeys()
    {
        showView();
        view->selectTab(SettingsView::Tab::hotkeys);
        QCoreApplication::processEvents();
        return *view->hotkeysTab();
    }
    // The labels under a row with the identifier, in order.
    QStringList lines(const QString &identifier) const
    {
        QStringList out;
        // Hidden labels are left out, so an empty list means that the row tells the user nothing,
        // whether the label is missing or merely hidden. isVisibleTo() judges visibility relative
        // to the view, so whether the view itself is on screen has no effect.
        for (auto *l : view->findChildren<QLabel *>(identifier))
            if (l->isVisibleTo(view.get())) out << l->text();
        return out;
    }
    QPushButton *editButton(const QString &id) const { return find<QPushButton>("hotkeyEdit-" + id); }
    bool isRecordingRow(const QString &id) const { return find("hotkeyRecording-" + id) != nullptr; }
};

TEST_F(HotkeysTabTest, PresetsReplaceEveryBindingAndAreStored)
{
    HotkeysTab &tab = showHotkeys();
    for (HotkeyPreset preset : hotkeypreset::allCases()) {
        SCOPED_TRACE(hotkeypreset::rawValue(preset).toStdString());
        click(hotkeypreset::accessibilityIdentifier(preset));
        settle();
        // The preset's own list is the reference; it is compared, order included, with the live
        // state and with a fresh load from the store.
        const QList<HotkeyBinding> expected = hotkeypreset::bindings(preset);
        EXPECT_EQ(expected.size(), 42);
        EXPECT_EQ(state->hotkeys().bindings, expected);
        const auto stored = HotkeyRegistry::load(*defaults);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->bindings, expected);
        EXPECT_TRUE(tab.row(expected.first().id)) << "one row per binding";
        // Counted again after each preset, so rows left over from the previous one would push the
        // total past 42.
        EXPECT_EQ(view->findChildren<HotkeyBindingRow *>().size(), 42);
    }
}

TEST_F(HotkeysTabTest, APresetAsksBeforeReplacingTheUsersOwnShortcutsAndKeepsThemOnNo)
{
    HotkeysTab &tab = showHotkeys();
    // The user's own key for one action.
    HotkeyRegistry mine = state->hotkeys();
    for (HotkeyBinding &b : mine.bindings)
        if (b.action == HotkeyAction::captureWindow) {
            b.keyEquivalent = "k";
            b.modifiers = HotkeyModifiers{HotkeyModifiers::control(), HotkeyModifiers::option()};
        }
    state->setHotkeys(mine);
    state->hotkeyRouting().applyHotkeys();
    settle();
    ASSERT_EQ(tab.ownBindingCount(), 1);

    // Looked up afresh on each call, because the box goes away once it is answered and a kept
    // pointer could dangle.
    auto question = [&] { return view->findChild<QMessageBox *>("hotkeyPresetConfirm"); };
    struct Case {
        const char *answer;
        const char *button;
        bool replaced;
    };
    // The refusal has to come first: it leaves the user's shortcut in place, so the second pass is
    // asked the same question. After a yes there would be no own shortcut left to ask about.
    for (const Case &c : {Case{"no", "hotkeyPresetKeep", false}, Case{"yes", "hotkeyPresetReplace", true}}) {
        SCOPED_TRACE(c.answer);
        click(hotkeypreset::accessibilityIdentifier(HotkeyPreset::windowsLike));
        settle();
        ASSERT_TRUE(question()) << "the preset replaced the user's shortcut without asking";
        EXPECT_TRUE(question()->isVisible());
        EXPECT_TRUE(question()->informativeText().startsWith("1 shortcut you set yourself")) 
            << question()->informativeText().toStdString();
        EXPECT_EQ(state->hotkeys(), mine) << "nothing changes before the answer";
        auto *button = question()->findChild<QAbstractButton *>(c.button);
        ASSERT_TRUE(button);
        button->click();
        // Waits until the box is gone from the view, or the next question() could find the old
        // one.
        ASSERT_TRUE(pumpUntil([&] { return !question(); }));
        settle();
        if (c.replaced) {
            EXPECT_EQ(state->hotkeys().bindings, hotkeypreset::bindings(HotkeyPreset::windowsLike));
            EXPECT_EQ(HotkeyRegistry::load(*defaults)->bindings, hotkeypreset::bindings(HotkeyPreset::windowsLike));
        } else {
            EXPECT_EQ(state->hotkeys(), mine);
        }
    }
    // Keys that came from a preset are no one's own: the next preset applies at once.
    EXPECT_EQ(tab.ownBindingCount(), 0);
    click(hotkeypreset::accessibilityIdentifier(HotkeyPreset::spectacle));
    settle();
    EXPECT_FALSE(question());
    EXPECT_EQ(state->hotkeys().bindings, hotkeypreset::bindings(HotkeyPreset::spectacle));
}

TEST_F(HotkeysTabTest, SpectacleLeavesCenterThirdUnassignedWithSetAndNoClear)
{
    showHotkeys();
    click(hotkeypreset::accessibilityIdentifier(HotkeyPreset::spectacle));
    settle();
    const auto centerThird = state->hotkeys().binding(HotkeyAction::snapCenterThird);
    ASSERT_TRUE(centerThird.has_value());
    // Unassigned is not the same as absent: the binding keeps its entry and its id, which is what
    // the row's widgets are named by.
    EXPECT_FALSE(centerThird->isAssigned());
    const QString id = centerThird->id;
    ASSERT_TRUE(editButton(id));
    EXPECT_EQ(editButton(id)->text(), "Set…");
    EXPECT_FALSE(find("hotkeyClear-" + id));
    // Shows that the lookup does find a Clear button on an assigned row, so the miss above means
    // something.
    EXPECT_TRUE(find("hotkeyClear-captureArea"));
    EXPECT_EQ(editButton("snapLeftHalf")->text(), "Ctrl+Alt+Super+←");
}

// Up maximises in the Windows-like set; the top half keeps a key of its own.
TEST_F(HotkeysTabTest, WindowsLikeArrowsLeaveNoSnapWithoutAKey)
{
    showHotkeys();
    click(hotkeypreset::accessibilityIdentifier(HotkeyPreset::windowsLike));
    settle();
    ASSERT_TRUE(editButton("snapTopHalf"));
    // Both snaps sit on the Up arrow and differ by Shift alone, so neither takes the other's
    // combination.
    EXPECT_EQ(editButton("snapMaximize")->text(), "Ctrl+Alt+Super+↑");
    EXPECT_EQ(editButton("snapTopHalf")->text(), "Ctrl+Alt+Shift+Super+↑");
    QStringList unset;
    for (const HotkeyBinding &b : state->hotkeys().bindings)
        if (!b.isAssigned()) unset << b.id;
    EXPECT_EQ(unset, QStringList{"capturePreviousArea"}) << "only what has no key by default";
}

TEST_F(HotkeysTabTest, RecordingSuspendsTheHotKeysAndACaptureStoresTheCombination)
{
    HotkeysTab &tab = showHotkeys();
    const size_t grabsBefore = grabber->grabs.size();
    // Without grabs to begin with, the empty list expected below would prove nothing.
    ASSERT_GT(grabsBefore, 0u);
    editButton("captureWindow")->click();
    settle();
    EXPECT_EQ(view->recordingBindingID(), "captureWindow");
    EXPECT_TRUE(isRecordingRow("captureWindow"));
    EXPECT_TRUE(grabber->grabs.empty()) << "every global hot key is released while recording";
    EXPECT_TRUE(switcher->log.contains("stop shortcuts"));

    // A plain letter keeps recording; a modified one is captured.
    HotkeyKeyCatcher *catcher = tab.row("captureWindow")->catcher();
    ASSERT_TRUE(catcher);
    // K without a modifier must not be taken: as a global hot key it would keep the letter from
    // other programs.
    QTest::keyClick(catcher, Qt::Key_K);
    settle();
    EXPECT_TRUE(isRecordingRow("captureWindow"));
    // The catcher is fetched from the row again, so the test does not rely on the first widget
    // surviving the refused key.
    QTest::keyClick(tab.row("captureWindow")->catcher(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    settle();
    EXPECT_FALSE(view->recordingBindingID().has_value());
    const auto b = state->hotkeys().binding(HotkeyAction::captureWindow);
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->keyEquivalent, "k");
    EXPECT_EQ(b->modifiers, (HotkeyModifiers{HotkeyModifiers::control(), HotkeyModifiers::option()}));
    EXPECT_EQ(HotkeyRegistry::load(*defaults)->binding(HotkeyAction::captureWindow), b);
    // A grab is a key code plus an X11 modifier mask, so the stored character and modifiers are
    // translated into that form before the search.
    const std::pair<uint32_t, uint16_t> grabbed{*center->keyCode("k"), b->modifiers.x11Modifiers()};
    EXPECT_NE(std::find(grabber->grabs.begin(), grabber->grabs.end(), grabbed), grabber->grabs.end())
        << "the new combination is registered";
    EXPECT_EQ(editButton("captureWindow")->text(), "Ctrl+Alt+K");
}

TEST_F(HotkeysTabTest, PrintAndFunctionKeysAreStoredWithOrWithoutModifiers)
{
    HotkeysTab &tab = showHotkeys();
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char *name;
        int bits;
        const char *shown;
    };
    // Unlike a plain letter, these keys count without a modifier, which gives 0 bits; Shift alone
    // gives 4. The cases run on one row, so each later pass records over the shortcut that the
    // pass before it stored.
    const Case cases[] = {
        {Qt::Key_Print, Qt::NoModifier, "print", 0, "Print"},
        {Qt::Key_Print, Qt::ShiftModifier, "print", 4, "Shift+Print"},
        {Qt::Key_F12, Qt::NoModifier, "f12", 0, "F12"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        editButton("captureArea")->click();
        settle();
        ASSERT_TRUE(isRecordingRow("captureArea"));
        QTest::keyClick(tab.row("captureArea")->catcher(), c.key, c.mods);
        settle();
        EXPECT_FALSE(view->recordingBindingID().has_value()) << "recorded, not refused";
        const auto b = state->hotkeys().binding(HotkeyAction::captureArea);
        ASSERT_TRUE(b.has_value());
        EXPECT_EQ(b->keyEquivalent, c.name);
        EXPECT_EQ(b->modifiers.rawValue, c.bits);
        EXPECT_EQ(HotkeyRegistry::load(*defaults)->binding(HotkeyAction::captureArea), b) << "stored";
        const std::pair<uint32_t, uint16_t> grabbed{*center->keyCode(c.name), b->modifiers.x11Modifiers()};
        EXPECT_NE(std::find(grabber->grabs.begin(), grabber->grabs.end(), grabbed), grabber->grabs.end())
            << "registered as a global hot key";
        EXPECT_EQ(editButton("captureArea")->text(), c.shown);
    }
}

TEST_F(HotkeysTabTest, EveryWayOutOfRecordingResumesTheHotKeys)
{
    HotkeysTab &tab = showHotkeys();
    const HotkeyRegistry before = state->hotkeys();
    // The last two exits act on bindings themselves, one by clearing Open History and one by
    // loading a whole preset, so the loop compares only Capture Area. Escape is sent with Shift
    // held to show that a modifier does not turn the cancel into a recording.
    const std::vector<std::pair<const char *, std::function<void()>>> exits = {
        {"Escape", [&] { QTest::keyClick(tab.row("captureArea")->catcher(), Qt::Key_Escape, Qt::ShiftModifier); }},
        {"another tab", [&] { view->selectTab(SettingsView::Tab::about); }},
        {"Clear of another row", [&] { click("hotkeyClear-openHistory"); }},
        {"a preset", [&] { click(hotkeypreset::accessibilityIdentifier(HotkeyPreset::vellumarkDefault)); }},
    };
    for (const auto &[name, leave] : exits) {
        SCOPED_TRACE(name);
        // Needed after the exit that leaves About selected; on the first pass the tab is already
        // the current one.
        view->selectTab(SettingsView::Tab::hotkeys);
        settle();
        editButton("captureArea")->click();
        settle();
        ASSERT_TRUE(isRecordingRow("captureArea"));
        ASSERT_TRUE(grabber->grabs.empty());
        leave();
        settle();
        EXPECT_FALSE(view->recordingBindingID().has_value());
        EXPECT_FALSE(grabber->grabs.empty()) << "the hot keys are registered again";
        EXPECT_EQ(state->hotkeys().binding(HotkeyAction::captureArea), before.binding(HotkeyAction::captureArea))
            << "the recorded row keeps its old shortcut";
    }
    view->selectTab(SettingsView::Tab::hotkeys);
    settle();
    EXPECT_TRUE(editButton("captureArea")) << "shown idle on coming back";
}

TEST_F(HotkeysTabTest, DuplicatesShowOnBothRowsAndInTheConflictsSection)
{
    HotkeysTab &tab = showHotkeys();
    EXPECT_FALSE(tab.conflictsSection()) << "absent, not empty, without conflicts";
    const HotkeyBinding area = *state->hotkeys().binding(HotkeyAction::captureArea);
    const HotkeyBinding window = *state->hotkeys().binding(HotkeyAction::captureWindow);
    tab.beginRecording(window.id);
    // Skips the key press and commits Capture Area's combination to Capture Window, so both then
    // hold Shift+Super+1.
    tab.commitRecording(window, area.keyEquivalent, area.modifiers);
    settle();

    EXPECT_EQ(lines("hotkeyConflict-captureArea"), QStringList{"Also assigned to Capture Window"});
    EXPECT_EQ(lines("hotkeyConflict-captureWindow"), QStringList{"Also assigned to Capture Area"});
    EXPECT_TRUE(editButton("captureArea")->property("troubled").toBool());
    EXPECT_TRUE(editButton("captureWindow")->property("troubled").toBool());
    EXPECT_FALSE(editButton("openHistory")->property("troubled").toBool());
    QStringList messages;
    for (const ConflictMessage &m : tab.conflictMessages()) messages << m.message;
    // One clash gives two messages, one seen from each binding, so the number of messages is not
    // the number of clashes.
    EXPECT_EQ(messages, (QStringList{"Shift+Super+1: Capture Area and Capture Window",
                                     "Shift+Super+1: Capture Window and Capture Area"}));
    ASSERT_TRUE(tab.conflictsSection());

    // Clearing one side is enough to lift the conflict from both, as a binding without a key
    // cannot clash.
    tab.clearBinding(window.id);
    settle();
    EXPECT_TRUE(lines("hotkeyConflict-captureArea").isEmpty());
    EXPECT_FALSE(tab.conflictsSection());
    EXPECT_EQ(editButton(window.id)->text(), "Set…");
    EXPECT_EQ(state->hotkeys().bindings.size(), 42) << "a cleared binding stays in the list";
}

TEST_F(HotkeysTabTest, AWellKnownShortcutIsFlaggedUnderTheRowAndInTheList)
{
    HotkeysTab &tab = showHotkeys();
    const HotkeyBinding area = *state->hotkeys().binding(HotkeyAction::captureArea);
    tab.beginRecording(area.id);
    tab.commitRecording(area, "l", HotkeyModifiers::command());  // the desktops' lock-screen key
    settle();
    ASSERT_EQ(lines("hotkeyConflict-captureArea").size(), 1);
    EXPECT_TRUE(lines("hotkeyConflict-captureArea").first().startsWith("Conflicts with "));
    ASSERT_EQ(tab.conflictMessages().size(), 1);
    // The list repeats the row's own sentence behind the action and its shortcut, so a reworded
    // row has to change the list too.
    EXPECT_EQ(tab.conflictMessages().first().message,
              "Capture Area (Super+L): " + lines("hotkeyConflict-captureArea").first());
}

TEST_F(HotkeysTabTest, EachRowSaysTrulyWhyItsShortcutCantWork)
{
    // The value 3 stands for Ctrl+Alt, as the text Ctrl+Alt+Enter expected for Open History's new
    // shortcut bears out.
    const uint16_t ctrlAlt = HotkeyModifiers(3).x11Modifiers();
    // Applying the shortcuts again makes the tab look at the grabber's new answers; the first two
    // rounds of changes below end with it.
    const auto redo = [&] {
        state->hotkeyRouting().applyHotkeys();
        settle();
    };
    HotkeysTab &tab = showHotkeys();
    (void)tab;
    // The double's layout types letters and digits only: "]" has no key,
    // "[" only with AltGr.
    grabber->altGrCharacters = {"["};
    // Another program holds Ctrl+Alt+C.
    grabber->heldByOthers = {{*center->keyCode("c"), ctrlAlt}};
    // Enter is the key of Return: Open History takes it before Snap Maximize.
    HotkeyRegistry registry = state->hotkeys();
    registry.upsert(HotkeyBinding{"openHistory", HotkeyAction::openHistory, "enter", HotkeyModifiers(3)});
    state->setHotkeys(registry);
    redo();

    struct Case {
        const char *id;
        QString text;  // empty: the row says nothing
    };
    // Four causes with a text each, then two rows that work. Open History wins the shared Enter
    // key, so the message about it goes to Snap Maximize and Open History stays quiet.
    const Case cases[] = {
        {"snapCycleLeft", "Your keyboard layout types “[” only with AltGr, so no key can stand for it in a shortcut. "
                          "Pick a different one."},
        {"snapCycleRight", "Your keyboard layout has no key for “]”. Pick a different one."},
        {"snapCenter", "Another app already uses this shortcut. Pick a different one."},
        {"snapMaximize", "With your keyboard layout this is the same key as Open History (Ctrl+Alt+Enter). Pick a "
                         "different one."},
        {"openHistory", ""},
        {"captureArea", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(lines(QStringLiteral("hotkeyUnavailable-") + c.id),
                  c.text.isEmpty() ? QStringList() : QStringList{c.text});
        // The marking and the text go together: a row is troubled exactly when it has something to
        // say.
        EXPECT_EQ(editButton(c.id)->property("troubled").toBool(), !c.text.isEmpty());
    }
    EXPECT_TRUE(lines("hotkeySuperKeyNotice").isEmpty());

    // The desktop keeps the Super key: every shortcut with it says so, and
    // the tab names them all at the top; shortcuts without it are untouched.
    grabber->superKeyHeld = true;
    redo();
    EXPECT_EQ(lines("hotkeyUnavailable-captureArea"),
              QStringList{"Your desktop keeps the Super key for itself, so this shortcut can’t be pressed. Pick one "
                          "without Super."});
    EXPECT_TRUE(lines("hotkeyUnavailable-snapCycleMaximize").isEmpty());
    const QStringList notice = lines("hotkeySuperKeyNotice");
    ASSERT_EQ(notice.size(), 1);
    // Only the start is compared, because the list of affected shortcuts goes on after these two.
    EXPECT_TRUE(notice.first().startsWith("Your desktop keeps the Super key for itself, so these shortcuts can’t be "
                                          "pressed: Capture Area (Shift+Super+1), Capture Window (Shift+Super+2), "))
        << notice.first().toStdString();
    EXPECT_FALSE(notice.first().contains("Snap Cycle Maximize"));
    EXPECT_TRUE(state->shortcutText(HotkeyAction::captureArea).isEmpty()) << "menus don't offer it either";

    // It lets the key go: the next look at the tab finds out.
    grabber->superKeyHeld = false;
    // The test does not apply the shortcuts itself this time; the refresh must drop the messages
    // and give the menus their text back.
    tab.refreshSystemShortcuts();
    settle();
    EXPECT_TRUE(lines("hotkeyUnavailable-captureArea").isEmpty());
    EXPECT_TRUE(lines("hotkeySuperKeyNotice").isEmpty());
    EXPECT_EQ(state->shortcutText(HotkeyAction::captureArea), "Shift+Super+1");
}

TEST_F(HotkeysTabTest, TheRecorderRefusesWhatTheDesktopHoldsAndKeepsRecording)
{
    HotkeysTab &tab = showHotkeys();
    const HotkeyBinding before = *state->hotkeys().binding(HotkeyAction::captureArea);
    // Two different obstacles are set up before recording starts: Ctrl+Alt+Y belongs to another
    // program, and the desktop keeps Super.
    grabber->heldByOthers = {{*center->keyCode("y"), HotkeyModifiers(3).x11Modifiers()}};
    grabber->superKeyHeld = true;
    editButton("captureArea")->click();
    settle();
    EXPECT_EQ(lines("hotkeyRecordingPrompt-captureArea"), QStringList{"Type shortcut… Esc to cancel"});

    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QString prompt;
    };
    // Y fails on the exact pair of key and modifiers, while 2 fails for having Super in it; the
    // prompt names the cause in each case.
    const Case refused[] = {
        {Qt::Key_Y, Qt::ControlModifier | Qt::AltModifier,
         "Ctrl+Alt+Y is taken by the desktop or another app. Type another shortcut… Esc to cancel"},
        {Qt::Key_2, Qt::MetaModifier | Qt::ShiftModifier,
         "Your desktop keeps the Super key for itself. Type a shortcut without Super… Esc to cancel"},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.prompt.toStdString());
        QTest::keyClick(tab.row("captureArea")->catcher(), c.key, c.mods);
        settle();
        EXPECT_EQ(view->recordingBindingID(), "captureArea") << "still recording";
        EXPECT_EQ(lines("hotkeyRecordingPrompt-captureArea"), QStringList{c.prompt});
        // An action without a binding would fail here too, since an empty optional never equals a
        // value.
        EXPECT_EQ(state->hotkeys().binding(HotkeyAction::captureArea), before);
        EXPECT_TRUE(grabber->grabs.empty()) << "the hot keys stay released";
    }
    // A combination nobody holds is kept.
    QTest::keyClick(tab.row("captureArea")->catcher(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    settle();
    EXPECT_FALSE(view->recordingBindingID().has_value());
    EXPECT_EQ(editButton("captureArea")->text(), "Ctrl+Alt+K");
}

}  // namespace
