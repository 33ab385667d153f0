// What the pages tell the user is true on this desktop, and says enough:
// the switcher's notes and its eight further shortcuts, both sound sources
// on, the hide-while-recording help, the About tab's download note, history
// dates in the user's own locale, and the folder choosers starting where
// captures are kept.
#include "UiFixture.h"
#include "app/hosts/FileOpenDialog.h"
#include "app/pages/CaptureView.h"
#include "app/pages/HistoryRow.h"
#include "app/pages/HistoryView.h"
#include "app/pages/RecordingControlsView.h"
#include "app/pages/WindowsSwitcherSlots.h"
#include "app/pages/WindowsView.h"
#include "capture/SaveFolderChooser.h"
#include "updates/UpdateCoordinator.h"
#include "updates/UpdateSettingsSection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLocale>
#include <QPushButton>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

namespace {

class UserTexts : public UiFixture {};

// A widget of the page that is shown, once laid out.
QWidget *shown(QWidget *page, const QString &id)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QWidget *w = page->findChild<QWidget *>(id);
    return w && w->isVisibleTo(page) ? w : nullptr;
}

TEST_F(UserTexts, NotesSayWhatTheProgramDoes)
{
    auto state = makeStarted();
    RecordingConfig config = state->recordingConfig();
    config.microphoneEnabled = config.systemAudioEnabled = true;
    state->setRecordingConfig(config);
    CaptureView capture(*state);
    capture.show();
    WindowsView windows(*state);
    windows.show();
    click(&windows, "windowsTab-switcher");
    updates::UpdateSettingsSection about(updates::UpdateCoordinator::shared(), "1.0", "1");
    about.show();

    struct Case {
        const char *what;
        QWidget *page;
        QString id;
        QString text;
    };
    const Case cases[] = {
        {"the switcher's pictures", &windows, "windowsPeekLiveHelp",
         "Previews are kept between showings and brought up to date when the Switcher opens; minimised windows and "
         "windows on other desktops show their icon."},
        {"microphone and system audio both on", &capture, "recordingAudioNote",
         "With both on, only the microphone is recorded."},
        {"where newer builds come from", &about, "updateNotConfiguredNote",
         "Auto-update is not configured in this build yet. Newer builds can be downloaded from the Vellumark "
         "download page below."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto *label = qobject_cast<QLabel *>(shown(c.page, c.id));
        ASSERT_TRUE(label) << "not shown";
        EXPECT_EQ(label->text(), c.text);
    }

    // One sound source: nothing to explain.
    config.systemAudioEnabled = false;
    state->setRecordingConfig(config);
    EXPECT_FALSE(shown(&capture, "recordingAudioNote"));
}

// With the window hidden, the help names only ways back there are.
TEST_F(UserTexts, HideWhileRecordingNamesOnlyTheWaysBackThereAre)
{
    const QString start = "Hides the main window so it isn’t in the recording. ";
    struct Case {
        QString shortcut;
        bool tray;
        QString help;
    };
    const Case cases[] = {
        {"Ctrl+Shift+Super+R", true, start + "Use the system tray icon or Ctrl+Shift+Super+R to stop."},
        {"", true, start + "Use the system tray icon to stop."},
        {"Ctrl+Shift+Super+R", false, start + "Use Ctrl+Shift+Super+R to stop."},
        {"", false, start + "Start Vellumark again to bring the window back and stop."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RecordingControlsView::hideWhileRecordingHelp(c.shortcut, c.tray), c.help) << c.shortcut.toStdString();

    auto state = makeStarted();
    CaptureView capture(*state);
    capture.show();
    QWidget *toggle = shown(&capture, "recordingHideUIToggle");
    ASSERT_TRUE(toggle);
    // The test desktop shows no tray unless a tray host runs on it.
    const bool tray = QSystemTrayIcon::isSystemTrayAvailable();
    EXPECT_EQ(toggle->toolTip().contains("tray"), tray) << toggle->toolTip().toStdString();
    EXPECT_EQ(toggle->toolTip(),
              RecordingControlsView::hideWhileRecordingHelp(state->shortcutText(HotkeyAction::recordToggle), tray));
}

// The Windows page edits the eight further switcher shortcuts: each one's
// switch, keys, windows and style reach the stored preferences.
TEST_F(UserTexts, TheSwitchersFurtherShortcutsAreSetOnTheWindowsPage)
{
    auto state = makeStarted();
    WindowsView windows(*state);
    windows.resize(1080, 720);
    windows.show();
    click(&windows, "windowsTab-switcher");
    for (int slot = 1; slot <= 8; ++slot) {
        const QString n = QString::number(slot);
        for (const char *id : {"windowsPeekSlotEnabled-", "windowsPeekSlotKey-", "windowsPeekSlotScope-", "windowsPeekSlotStyle-"})
            EXPECT_TRUE(shown(&windows, id + n)) << id << slot;
    }
    EXPECT_FALSE(windows.findChild<QWidget *>("windowsPeekSlotEnabled-0")) << "the first is the Switcher's own shortcut";
    EXPECT_TRUE(qobject_cast<QLabel *>(shown(&windows, "windowsPeekShortcutHelp"))->text().contains("the other 8 are below"));

    // Keys, as the user presses them into the little window that asks.
    auto *keys = qobject_cast<QPushButton *>(shown(&windows, "windowsPeekSlotKey-3"));
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->text(), "Set…");
    keys->click();
    QDialog *ask = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        ask = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        return ask && ask->objectName() == "windowsPeekSlotKeyDialog" && ask->focusWidget();
    })) << "no window asked for the keys";
    EXPECT_TRUE(grabber->grabs.empty()) << "a key bound already would act instead of being recorded";
    QTest::keyClick(ask->focusWidget(), Qt::Key_3, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(pumpUntil([&] { return state->windowPeekPreferences().shortcuts[3].keyEquivalent == "3"; }));
    EXPECT_TRUE(pumpUntil([&] { return !grabber->grabs.empty(); })) << "the hot keys never came back";
    const WindowPeekShortcut third = state->windowPeekPreferences().shortcuts[3];
    EXPECT_TRUE(third.enabled) << "keys given turn the shortcut on";
    EXPECT_EQ(third.modifiers, (HotkeyModifiers{HotkeyModifiers::control(), HotkeyModifiers::option()}));

    // Windows and style; the page is rebuilt after each change.
    auto choose = [&](const QString &id, int index) {
        auto *box = qobject_cast<QComboBox *>(shown(&windows, id));
        ASSERT_TRUE(box) << id.toStdString();
        box->setCurrentIndex(index);
        // The page is rebuilt from the stored record, its new items shown on the next turn.
        ASSERT_TRUE(pumpUntil([&] { return shown(&windows, id) && shown(&windows, id) != box; }));
    };
    choose("windowsPeekSlotScope-3", 2);
    choose("windowsPeekSlotStyle-3", 3);
    const WindowPeekShortcut chosen = state->windowPeekPreferences().shortcuts[3];
    EXPECT_EQ(chosen.scope, WindowPeekScope::sameApp);
    EXPECT_EQ(chosen.styleOverride, WindowPeekStyle::titles);
    EXPECT_EQ(WindowPeekPreferences::load(*defaults).shortcuts[3], chosen) << "stored";
    auto *keysAfter = qobject_cast<QPushButton *>(shown(&windows, "windowsPeekSlotKey-3"));
    ASSERT_TRUE(keysAfter);
    EXPECT_EQ(keysAfter->text(), "Ctrl+Alt+3");

    auto *enabled = qobject_cast<QCheckBox *>(shown(&windows, "windowsPeekSlotEnabled-3"));
    ASSERT_TRUE(enabled);
    enabled->click();
    ASSERT_TRUE(pumpUntil([&] { return !state->windowPeekPreferences().shortcuts[3].enabled; }));
    ASSERT_TRUE(pumpUntil([&] { return shown(&windows, "windowsPeekSlotClear-3") != nullptr; }));
    click(&windows, "windowsPeekSlotClear-3");
    ASSERT_TRUE(pumpUntil([&] { return state->windowPeekPreferences().shortcuts[3].keyEquivalent.isEmpty(); }));
}

// Dates as the user's locale writes them, not one locale's pattern with
// another's month names.
TEST_F(UserTexts, HistoryDatesFollowTheUsersLocale)
{
    const QDateTime when(QDate(2026, 12, 17), QTime(21, 54), Qt::LocalTime);
    struct Case {
        QLocale locale;
        QString date;
    };
    const Case cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "17. Dez. 2026, 21:54"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "Dec 17, 2026 at 9:54\u202fPM"},
        {QLocale(QLocale::French, QLocale::France), "17 déc. 2026, 21:54"},
    };
    const QLocale before;
    for (const Case &c : cases) {
        QLocale::setDefault(c.locale);
        // Newer locale data puts a narrow space before AM and PM.
        EXPECT_EQ(HistoryRow::dateText(when).replace(QChar(0x202F), QChar(' ')), QString(c.date).replace(QChar(0x202F), QChar(' ')))
            << c.locale.name().toStdString();
    }
    // A row of the page under German, as the user sees it.
    writeHistory({{"A.png", CaptureKind::screenshot, 1920, 1080}});
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto state = makeStarted();
    HistoryView view(*state);
    view.show();
    ASSERT_EQ(view.rows().size(), 1);
    QStringList facts;
    for (QLabel *l : view.rows().first()->findChildren<QLabel *>("historyRowFact")) facts << l->text();
    const QString german = HistoryRow::dateText(view.rows().first()->item().createdAt);
    QLocale::setDefault(before);
    ASSERT_FALSE(facts.isEmpty());
    EXPECT_EQ(facts.last(), german);
    EXPECT_FALSE(facts.last().contains(" at ")) << facts.last().toStdString();
}

// The folder choosers open where captures are kept (or the Pictures folder
// before that exists), never in the folder the program was started from.
TEST_F(UserTexts, ChoosersStartWhereCapturesAreKept)
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QDir().mkpath(pictures);
    QDir(pictures + "/Vellumark").removeRecursively();
    QDir::setCurrent(path("."));
    // The first-run question's "Choose Folder…" asks from the folder it names.
    auto state = makeStarted();
    state->saveFolders().chooseSaveLocationAtSetup();
    ASSERT_EQ(chooserStartedIn.size(), 1);
    EXPECT_EQ(chooserStartedIn.first(), state->screenshotsDirectory());

    // What each real chooser shows when it comes up.
    QString startedIn;
    auto answer = [&] {
        QTimer::singleShot(0, [&] {
            pumpUntil([&] { return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()); });
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog) return;
            startedIn = QDir::cleanPath(dialog->directory().absolutePath());
            dialog->reject();
        });
    };
    // File ▸ Open through the real dialog.
    auto deps = dependencies();
    deps.fileChooser = std::make_shared<FileOpenDialog>();
    AppState withDialog(std::move(deps));
    struct Case {
        const char *what;
        std::function<void()> open;
        QString expected;
    };
    const Case cases[] = {
        {"the save-folder chooser, before the folder exists",
         [&] { chooseSaveFolder("Choose Save Folder", pictures + "/Vellumark"); }, pictures},
        {"the save-folder chooser of an existing folder",
         [&] {
             QDir().mkpath(pictures + "/Vellumark");
             chooseSaveFolder("Choose Save Folder", pictures + "/Vellumark");
         },
         pictures + "/Vellumark"},
        {"File ▸ Open", [&] { withDialog.editors().chooseFileToEdit(); }, pictures},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        startedIn.clear();
        answer();
        c.open();
        EXPECT_EQ(startedIn, QDir::cleanPath(c.expected));
        EXPECT_NE(startedIn, QDir::cleanPath(path(".")));
    }
}

}  // namespace
