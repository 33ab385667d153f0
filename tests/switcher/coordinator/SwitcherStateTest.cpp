/*
 * Checks how the coordinator loads, corrects, stores and applies the window peek preferences. They
 * are read from the defaults store when a coordinator is made, and an update writes them back,
 * announces the change and sets the switcher's shortcuts and dock peek again. The switcher double
 * logs those calls in order.
 */
#include "app/AppFixture.h"
#include "switcher/WindowPeekPreferences.h"

#include <QJsonDocument>
#include <QJsonObject>

using SwitcherState = AppFixture;

TEST_F(SwitcherState, PreferencesAreLoadedWhenTheCoordinatorIsMade)
{
    // Both flags are set as well, yet the activation and style in the stored record must come
    // through unchanged.
    defaults->setBool(WindowPeekPreferences::kLiveOffFlag, true);
    defaults->setBool(WindowPeekPreferences::kReleaseToSelectFlag, true);
    defaults->setData(WindowPeekPreferences::kStoreKey, R"({"activation":"keepOpen","style":"titles"})");
    AppState state(dependencies());
    EXPECT_EQ(state.windowPeekPreferences().activation, WindowPeekActivation::keepOpen);
    EXPECT_EQ(state.windowPeekPreferences().style, WindowPeekStyle::titles);
}

TEST_F(SwitcherState, AFreshUsersFirstChoiceSurvivesTheNextStart)
{
    {
        // The inner scope ends this coordinator before the next is made, so the choice can only
        // survive through the store.
        AppState state(dependencies());
        EXPECT_EQ(state.windowPeekPreferences(), WindowPeekPreferences::defaults());
        WindowPeekPreferences p = state.windowPeekPreferences();
        p.activation = WindowPeekActivation::keepOpen;
        state.updateWindowPeekPreferences(p);
    }
    AppState again(dependencies());
    EXPECT_EQ(again.windowPeekPreferences().activation, WindowPeekActivation::keepOpen);
}

TEST_F(SwitcherState, UpdatingNormalisesPublishesStoresAndReregisters)
{
    auto state = makeStarted();
    // Drops the entries from starting up, so the log holds the update's calls alone.
    switcher->log.clear();
    int changes = 0;
    QObject::connect(state.get(), &PublishedState::changed, [&] { ++changes; });

    WindowPeekPreferences p = state->windowPeekPreferences();
    // Values that need correcting: 3 shortcuts become 9, the empty key becomes "tab" and dock peek
    // is turned off again. The valid groupByApp is kept.
    p.shortcuts.resize(3);
    p.shortcuts[0].keyEquivalent.clear();
    p.dockPeekEnabled = true;
    p.groupByApp = false;
    state->updateWindowPeekPreferences(p);

    const auto &now = state->windowPeekPreferences();
    EXPECT_EQ(now.shortcuts.size(), 9u);
    EXPECT_EQ(now.shortcuts[0].keyEquivalent, "tab");
    EXPECT_FALSE(now.dockPeekEnabled);
    EXPECT_FALSE(now.groupByApp);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(WindowPeekPreferences::fromJson(*defaults->data(WindowPeekPreferences::kStoreKey)), now);
    EXPECT_EQ(switcher->log, (QStringList{"start shortcuts", "stop dock peek"}));

    // While a shortcut is being recorded the extra shortcuts stay released.
    state->setHotkeysSuspended(true);
    EXPECT_FALSE(state->peekExtraHotkeysRunning());
    switcher->log.clear();
    p.groupByApp = true;
    state->updateWindowPeekPreferences(p);
    EXPECT_EQ(switcher->log, QStringList{"stop dock peek"});
    state->setHotkeysSuspended(false);
    EXPECT_TRUE(state->peekExtraHotkeysRunning());
}
