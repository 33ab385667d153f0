/*
 * Drives the switcher settings page through its real widgets, found by object name, on an
 * application state built from the fixture's dependencies. One test changes settings, destroys
 * that state and builds a second from the same fixture to see what was stored. The other clicks
 * the open button and reads the request from the fixture's switcher log. In both, the view is
 * declared after its state and so is destroyed first.
 */
#include "app/AppFixture.h"
#include "app/pages/WindowsView.h"
#include "switcher/WindowPeekPreferences.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class WindowsSwitcherPage : public AppFixture {
protected:
    std::unique_ptr<WindowsView> openSwitcherPage(AppState &state)
    {
        auto view = std::make_unique<WindowsView>(state);
        view->resize(1000, 800);
        view->show();
        view->setPage(WindowsPage::switcher);
        // Lets the events queued by showing and switching page run before a test touches the
        // widgets.
        QCoreApplication::processEvents();
        return view;
    }
};

// Every setting the page shows is written through the coordinator at once
// and comes back, as stored, after a restart.
TEST_F(WindowsSwitcherPage, SettingsChangedOnThePageSurviveARestart)
{
    {
        AppState state(dependencies());
        auto view = openSwitcherPage(state);
        ASSERT_NE(view->findChild<QWidget *>(QStringLiteral("windowsPeekSection")), nullptr);
        // A click toggles, so the false values expected below rely on both boxes starting checked.
        view->findChild<QCheckBox *>(QStringLiteral("windowsPeekEnabled"))->click();
        view->findChild<QCheckBox *>(QStringLiteral("windowsPeekGroupByApp"))->click();
        // A combo box signals only a real change of index, so the starting choice must differ from
        // the one set here.
        view->findChild<QComboBox *>(QStringLiteral("windowsPeekStyle"))->setCurrentIndex(2);
        view->findChild<QComboBox *>(QStringLiteral("windowsPeekActivation"))->setCurrentIndex(0);
        for (int i = 0; i < 3; ++i)
            view->findChild<QPushButton *>(QStringLiteral("windowsPeekCompactIncrement"))->click();
        EXPECT_EQ(view->findChild<QLabel *>(QStringLiteral("windowsPeekCompactValue"))->text(),
                  QStringLiteral("Compact list at 39+ windows"));
        EXPECT_FALSE(state.windowPeekPreferences().enabled);
    }
    // The first view and state are gone by now, so these values can only come from what was
    // stored.
    AppState restarted(dependencies());
    const WindowPeekPreferences &prefs = restarted.windowPeekPreferences();
    EXPECT_FALSE(prefs.enabled);
    EXPECT_FALSE(prefs.groupByApp);
    EXPECT_EQ(prefs.style, WindowPeekStyle::titles);
    EXPECT_EQ(prefs.activation, WindowPeekActivation::keepOpen);
    EXPECT_EQ(prefs.compactThreshold, 39);
    // Guards the parts of the preferences that the page did not touch.
    EXPECT_EQ(prefs.shortcuts.size(), 9u) << "a setting's write lost the shortcut slots";
    auto view = openSwitcherPage(restarted);
    EXPECT_FALSE(view->findChild<QCheckBox *>(QStringLiteral("windowsPeekEnabled"))->isChecked());
    EXPECT_EQ(view->findChild<QComboBox *>(QStringLiteral("windowsPeekStyle"))->currentText(), QStringLiteral("Titles"));
}

TEST_F(WindowsSwitcherPage, OpenSwitcherAsksTheCoordinatorWithNoSlot)
{
    AppState state(dependencies());
    auto view = openSwitcherPage(state);
    auto *open = view->findChild<QPushButton *>(QStringLiteral("windowsOpenSwitcher"));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->toolTip(), QStringLiteral("Shortcut Alt+Tab"));
    open->click();
    // Matches a whole log entry, so a request that names a slot would not pass.
    EXPECT_TRUE(switcher->log.contains(QStringLiteral("present -"))) << switcher->log.join(", ").toStdString();
    EXPECT_TRUE(view->findChild<QLabel *>(QStringLiteral("windowsPeekShortcutHelp"))
                    ->text()
                    .startsWith(QStringLiteral("Opens with Alt+Tab — change it in Settings → Hotkeys.")));
}

}  // namespace
