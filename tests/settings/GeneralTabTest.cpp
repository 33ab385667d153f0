/*
 * Drives the settings window and its General tab through the real widgets, found by object name,
 * and compares what they show with the coordinator's state and the stored defaults. Changes are
 * tested both ways: a click must reach the state and the store, and a change made in the state
 * must reach the widgets. The fixture's state, defaults and view are shared by the steps of a
 * test, so their order matters: showView() comes before a widget is looked up, and settle() or
 * pumpUntil() lets pending work finish before a late result is read.
 */
#include "SettingsFixture.h"
#include "app/coordinator/GeneralPreferences.h"
#include "app/look/ThemeNotifier.h"
#include "app/look/ThemeSettings.h"
#include "app/pages/settings/GeneralTab.h"
#include "app/pages/settings/SaveLocationSection.h"
#include "app/pages/settings/SettingsWindow.h"
#include "common/QtPrinters.h"
#include "common/StateWait.h"
#include "settings/SegmentedPicker.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QSpinBox>

namespace {

using GeneralTabTest = SettingsFixture;

TEST_F(GeneralTabTest, WindowHasItsSizeAndFourTabs)
{
    SettingsWindow *window = SettingsWindow::present(*state);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, statewait::untilItHolds()));
    EXPECT_EQ(window->size(), QSize(560, 640));
    EXPECT_EQ(SettingsWindow::present(*state), window) << "asking again brings the same window forward";
    QTabWidget *tabs = window->view()->tabs();
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i) titles << tabs->tabText(i);
    EXPECT_EQ(titles, (QStringList{"General", "Permissions", "Hotkeys", "About"}));
    EXPECT_EQ(window->view()->objectName(), "settingsView");
    window->close();
}

TEST_F(GeneralTabTest, TextSizeAndSpacingStoreClampedValuesAndAnnounceOnce)
{
    // A scale set elsewhere loads as it is and matches no option.
    ThemeSettings::save({1.3, 1.25}, *defaults);
    // The view is built after the save, so its pickers start from the stored scales instead of the
    // defaults.
    showView();
    auto *textSize = find<SegmentedPicker>("settingsTextSize");
    auto *density = find<SegmentedPicker>("settingsDensity");
    ASSERT_TRUE(textSize && density);
    EXPECT_EQ(textSize->currentIndex(), -1);
    EXPECT_EQ(density->currentIndex(), -1);

    QSignalSpy announced(&ThemeNotifier::shared(), &ThemeNotifier::changed);
    textSize->button(2)->click();  // "Large"
    EXPECT_EQ(announced.count(), 1);
    // The click replaces the text size alone: 1.3 becomes 1.15, while the spacing stays at 1.25
    // although no option stands for it.
    EXPECT_EQ(ThemeSettings::load(*defaults), (ThemeSettings{1.15, 1.25}));
    EXPECT_EQ(defaults->contains(ThemeSettings::storageKey), true);
    EXPECT_EQ(textSize->currentIndex(), 2);

    density->button(0)->click();  // "Tight"
    EXPECT_EQ(ThemeSettings::load(*defaults), (ThemeSettings{1.15, 0.85}));

    // Both values lie outside their ranges: the text size 2.0 comes down to 1.3 and the spacing
    // 0.1 goes up to 0.8.
    view->applyTheme(2.0, 0.1);
    EXPECT_EQ(ThemeSettings::load(*defaults), (ThemeSettings{1.3, 0.8}));
}

TEST_F(GeneralTabTest, TaskbarAndLoginTogglesStoreAndShowWhatTheSystemReports)
{
    showView();
    auto *dock = find<QCheckBox>("settingsShowDock");
    auto *login = find<QCheckBox>("settingsLaunchAtLogin");
    ASSERT_TRUE(dock && login);
    EXPECT_TRUE(dock->isChecked());
    dock->click();
    EXPECT_FALSE(state->showDockIcon());
    EXPECT_FALSE(GeneralPreferences::load(*defaults));

    const QString autostart = path("config/autostart");
    struct Case {
        const char *name;
        bool blocked;  // a file stands where the autostart folder goes
    };
    // Each round ends with the box unchecked, after a refusal as well as after the entry is
    // removed, so the click in the next round again asks for login start to be turned on.
    for (const Case c : {Case{"the system refuses", true}, Case{"registered", false}}) {
        SCOPED_TRACE(c.name);
        // The path may hold a folder or a plain file from before, and each of the two calls
        // removes only one of these kinds.
        QDir(autostart).removeRecursively();
        QFile::remove(autostart);
        if (c.blocked) {
            QFile blocker(autostart);
            // Opening for writing creates an empty file, and no folder can be made at a path that
            // a file already occupies.
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        // Cleared before the click, so a notice found afterwards belongs to this round.
        state->setLastCaptureNotice(std::nullopt);
        login->click();
        EXPECT_EQ(login->isChecked(), !c.blocked);
        EXPECT_EQ(state->launchAtLogin(), !c.blocked);
        EXPECT_EQ(state->lastCaptureNotice().has_value(), c.blocked) << "a refusal is explained";
        if (c.blocked) continue;
        EXPECT_TRUE(QFile::exists(autostart + "/vellumark.desktop"));
        // Removed behind the app's back: showing the tab again reads the system.
        QFile::remove(autostart + "/vellumark.desktop");
        view->generalTab()->refreshLaunchAtLogin();
        // The state is awaited first, then settle() gives the checkbox time to follow it.
        ASSERT_TRUE(pumpUntil([&] { return !state->launchAtLogin(); }));
        settle();
        EXPECT_FALSE(login->isChecked());
    }
}

TEST_F(GeneralTabTest, RetentionStepperReadsAndWritesTheHistoryRetention)
{
    showView();
    auto *stepper = find<QSpinBox>("settingsRetention");
    ASSERT_TRUE(stepper);
    // Set through the history flows and not the spin box, to show that the box follows changes
    // made elsewhere. 0 is shown as words, not as a number of days.
    state->historyFlows().setRetentionDays(0);
    EXPECT_EQ(stepper->text(), "Keep forever");
    EXPECT_TRUE(textOf("settingsRetentionNote").startsWith("Captures stay until you delete them."));

    stepper->stepUp();
    EXPECT_EQ(state->history().retentionDays, 1);
    EXPECT_TRUE(textOf("settingsRetentionNote").startsWith("Captures older than this move to the Trash"));

    state->historyFlows().setRetentionDays(30);
    EXPECT_EQ(stepper->text(), "Keep 30 days");
    // 365 is the upper end and 0 the lower: a step beyond either leaves the value where it is and
    // doesn't wrap round.
    stepper->setValue(365);
    stepper->stepUp();
    EXPECT_EQ(state->history().retentionDays, 365);
    stepper->setValue(0);
    stepper->stepDown();
    EXPECT_EQ(state->history().retentionDays, 0);
}

TEST_F(GeneralTabTest, CleanUpNowReportsEvenWithNothingToClean)
{
    showView();
    // With the old notice gone, the wait below can end only on a notice that came after the click.
    state->setLastCaptureNotice(std::nullopt);
    click("settingsHousekeepingNow");
    // The pass runs off the GUI thread; its report shows when it ends.
    ASSERT_TRUE(pumpUntil([&] { return state->lastCaptureNotice().has_value(); }));
    EXPECT_FALSE(state->lastCaptureNotice()->isEmpty());
}

TEST_F(GeneralTabTest, CountdownAndCursorAreStoredInTheRecordingConfiguration)
{
    showView();
    auto *countdown = find<QSpinBox>("settingsRecordingCountdown");
    ASSERT_TRUE(countdown);
    // Three seconds is the countdown when nothing has been stored. The steps below try both ends
    // of its range, 0 and 10.
    EXPECT_EQ(countdown->text(), "Countdown 3s");
    countdown->setValue(0);
    EXPECT_EQ(state->recordingConfig().countdownSeconds, 0);
    countdown->stepDown();
    EXPECT_EQ(state->recordingConfig().countdownSeconds, 0);
    countdown->setValue(10);
    countdown->stepUp();
    EXPECT_EQ(state->recordingConfig().countdownSeconds, 10);

    find<QCheckBox>("settingsShowCursor")->click();
    EXPECT_FALSE(state->recordingConfig().showCursor);
    // Stored: a fresh coordinator over the same defaults reads it back.
    state.reset();
    view.reset();
    // The first coordinator and its view are gone by now, so the values can have come only from
    // the stored defaults.
    auto again = makeStarted();
    EXPECT_EQ(again->recordingConfig().countdownSeconds, 10);
    EXPECT_FALSE(again->recordingConfig().showCursor);
}

TEST_F(GeneralTabTest, SameFolderToggleFillsPathsAsTheUserExpects)
{
    const QString shots = path("Shots"), shared = path("Shared"), fallback = path("Pictures/Vellumark");
    // The fields of the preferences are, in order, the same-folder switch, then the shared,
    // screenshots and recordings paths. The member separated is what must stand after the switch
    // is turned off.
    struct Case {
        const char *name;
        SaveLocationPreferences start;
        SaveLocationPreferences separated;
    };
    // Turning the switch off fills the two empty paths and leaves the shared one alone. In the
    // second case Shared is copied to both; in the first there is nothing to copy, so both get
    // Pictures/Vellumark and the shared path stays empty.
    const Case cases[] = {
        {"no path set: both take the default folder", {true, {}, {}, {}}, {false, {}, fallback, fallback}},
        {"shared path only: both take it", {true, shared, {}, {}}, {false, shared, shared, shared}},
    };
    showView();
    auto *same = find<QCheckBox>("settingsSameSaveFolder");
    ASSERT_TRUE(same);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        state->setSaveLocations(c.start);
        ASSERT_TRUE(same->isChecked());
        same->click();
        EXPECT_EQ(state->saveLocations(), c.separated);
        EXPECT_EQ(SaveLocationPreferences::load(*defaults), c.separated) << "stored at once";
        same->click();
        EXPECT_TRUE(state->saveLocations().useSameFolderForImagesAndRecordings);
    }

    // One folder with only a screenshots path: off and on again makes it the shared one.
    state->setSaveLocations({true, {}, shots, {}});
    same->click();
    same->click();
    EXPECT_EQ(state->saveLocations().sharedFolderPath, shots);
}

TEST_F(GeneralTabTest, FolderGroupsFollowTheModeAndButtonsActOnTheirSlot)
{
    showView();
    SaveLocationSection *section = view->generalTab()->saveLocation();
    // Only the current mode's group exists: with one folder for both, the recordings chooser can't
    // be found at all.
    EXPECT_TRUE(find("settingsChooseSharedFolder"));
    EXPECT_FALSE(find("settingsChooseRecordingsFolder"));

    // Cancelling the chooser changes and stores nothing.
    chosenFolder.reset();
    const SaveLocationPreferences before = state->saveLocations();
    click("settingsChooseSharedFolder");
    EXPECT_EQ(state->saveLocations(), before);
    // Equal paths alone wouldn't show this: writing the same values back would also create the
    // key.
    EXPECT_FALSE(defaults->contains(kSaveLocationsKey));

    // What the chooser will answer: the folder and an optional bookmark, which is then kept under
    // the name of the slot, here "shared".
    chosenFolder = std::pair{path("Chosen"), std::optional<QByteArray>(QByteArray("mark"))};
    click("settingsChooseSharedFolder");
    settle();
    EXPECT_EQ(state->saveLocations().sharedFolderPath, path("Chosen"));
    EXPECT_EQ(state->saveFolders().bookmarks().value("shared"), "mark");
    EXPECT_EQ(textOf("settingsSharedFolderPath"), path("Chosen")) << "outside the home folder: the full path";

    // A bookmark in a second slot shows that going back to the default folder clears only the slot
    // asked for; the paths S and R must survive as well.
    state->saveFolders().mutableBookmarks().insert("screenshots", "other");
    state->setSaveLocations({true, path("Chosen"), path("S"), path("R")});
    section->useDefaultFolder(SaveFolderSlot::shared);
    EXPECT_EQ(state->saveLocations(), (SaveLocationPreferences{true, {}, path("S"), path("R")}));
    EXPECT_FALSE(state->saveFolders().bookmarks().contains("shared"));
    EXPECT_TRUE(state->saveFolders().bookmarks().contains("screenshots"));

    state->setSaveLocations({false, {}, path("S"), path("R")});
    // The new mode swaps one folder group for two, so the new buttons are looked up only after the
    // view has caught up.
    settle();
    EXPECT_TRUE(find("settingsChooseScreenshotsFolder"));
    EXPECT_TRUE(find("settingsChooseRecordingsFolder"));
    EXPECT_EQ(textOf("settingsRecordingsFolderPath"), path("R"));
    click("settingsRevealRecordingsFolder");
    // The last opened folder is the one this click asked for. With none opened the index is -1,
    // for which a Qt list's value() gives a default, so the check fails without a crash.
    EXPECT_EQ(openedFolders.value(openedFolders.size() - 1), path("R"));

    click("settingsResetAllSaveFolders");
    EXPECT_EQ(state->saveLocations(), SaveLocationPreferences{});
    EXPECT_TRUE(state->saveFolders().bookmarks().isEmpty());
    settle();
    // The default preferences use one folder for both, so the reset also brings the shared group
    // back.
    EXPECT_TRUE(find("settingsChooseSharedFolder"));
}

TEST_F(GeneralTabTest, AFolderThatCannotBeMadeLeavesThePathsAndSaysWhy)
{
    showView();
    QFile blocker(path("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The parent of the chosen folder is a plain file, so creating the folder must fail whatever
    // rights the user has.
    chosenFolder = std::pair{path("file/inside"), std::optional<QByteArray>()};
    const SaveLocationPreferences before = state->saveLocations();
    click("settingsChooseSharedFolder");
    EXPECT_EQ(state->saveLocations(), before);
    // Checked with ASSERT because the next line reads through the optional. Only the start of the
    // message is compared; the reason after it is left open.
    ASSERT_TRUE(state->lastCaptureError().has_value());
    EXPECT_TRUE(state->lastCaptureError()->startsWith("Could not use that folder: "));
}

}  // namespace
