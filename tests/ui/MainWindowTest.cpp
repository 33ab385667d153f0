// The legal gate, the main window's sidebar and pages, and the screenshot of
// the window kept in docs/.
#include "UiFixture.h"
#include "app/shell/AppScenes.h"
#include "app/shell/MainWindow.h"
#include "app/pages/CaptureView.h"
#include "app/pages/HistoryRow.h"
#include "app/pages/HistoryView.h"
#include "capture/SaveLocationPreferences.h"
#include "capture/SaveLocationSetupView.h"
#include "settings/LegalAcceptanceView.h"
#include "settings/LegalDocument.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

// Takes the main window from the launch decision to daily use: the legal gate, the sidebar with
// its pages, and the first-run question about the save folder. Except for the launch-argument
// table, which works on a store of its own, the tests make a started state and hand it to a
// MainWindow, whose second argument is false to begin at the gate and true to begin at the
// content. What a test needs in the history or in `defaults` is put there before the state is
// made. Changes that may arrive through the event loop are awaited with pumpUntil.
class MainWindowTest : public UiFixture {};

TEST_F(MainWindowTest, LaunchArgumentsDecideTheLegalGate)
{
    // `stored` is the accepted version in the store before the call, with nullopt for no key at
    // all; `storedAfter` is whether the key is there afterwards, whatever its value.
    struct Case {
        QStringList arguments;
        std::optional<long long> stored;
        bool accepted;
        bool storedAfter;
    };
    // A stored 0 is refused but kept, while 1 and 5 both pass. --uitesting alone drops a stored 1,
    // --uitesting-accepted-legal counts only together with --uitesting, and --force-legal-gate
    // outranks both and clears the key.
    const std::vector<Case> cases = {
        {{}, std::nullopt, false, false},
        {{}, 0, false, true},
        {{}, 1, true, true},
        {{}, 5, true, true},
        {{"--uitesting"}, 1, false, false},
        {{"--uitesting", "--uitesting-accepted-legal"}, std::nullopt, true, true},
        {{"--uitesting-accepted-legal"}, std::nullopt, false, false},
        {{"--uitesting", "--uitesting-accepted-legal", "--force-legal-gate"}, std::nullopt, false, false},
        {{"--force-legal-gate"}, 1, false, false},
    };
    for (const Case &c : cases) {
        SettingsStore store(path("gate.conf"));
        // The rows share one gate.conf, so what an earlier row left there has to go before this
        // row's own value is set.
        legal::resetAcceptance(store);
        if (c.stored) store.setInt(legal::kAcceptedVersionKey, *c.stored);
        EXPECT_EQ(decideLegalGate(QStringList{"vellumark"} + c.arguments, store), c.accepted)
            << c.arguments.join(' ').toStdString();
        EXPECT_EQ(store.contains(legal::kAcceptedVersionKey), c.storedAfter) << c.arguments.join(' ').toStdString();
    }
    // A fresh acceptance writes both keys.
    SettingsStore store(path("gate.conf"));
    legal::resetAcceptance(store);
    decideLegalGate({"vellumark", "--uitesting", "--uitesting-accepted-legal"}, store);
    EXPECT_EQ(store.intValue(legal::kAcceptedVersionKey), 1);
    // The time is in seconds since the epoch and read from the running clock, hence the tolerance
    // of 60 instead of an exact value.
    EXPECT_NEAR(*store.doubleValue(legal::kAcceptedAtKey), QDateTime::currentSecsSinceEpoch(), 60);
}

TEST_F(MainWindowTest, AcceptingTheGateShowsTheContentAndRecordsIt)
{
    auto state = makeStarted();
    MainWindow window(*state, false);
    window.show();
    auto *gate = qobject_cast<LegalAcceptanceView *>(window.centralWidget());
    ASSERT_NE(gate, nullptr);
    auto *agree = find<QCheckBox>(&window, "legalAgreeToggle");
    auto *cont = find<QPushButton>(&window, "legalAcceptButton");
    ASSERT_TRUE(agree && cont);
    EXPECT_FALSE(cont->isEnabled());
    agree->click();
    // A click on a disabled button does nothing, so the test stops here rather than wait below for
    // content that cannot come.
    ASSERT_TRUE(cont->isEnabled());
    cont->click();
    ASSERT_TRUE(pumpUntil([&] { return window.content() != nullptr; }));
    // The content has replaced the gate as central widget, so `gate`, `agree` and `cont` may be
    // gone from here on and must not be used.
    EXPECT_EQ(window.centralWidget(), window.content());
    EXPECT_TRUE(legal::isAccepted(*defaults));
    EXPECT_EQ(window.size(), QSize(1080, 720));
}

TEST_F(MainWindowTest, SidebarSwitchesPagesAndFollowsTheSection)
{
    writeHistory({{"Shot.png", CaptureKind::screenshot, 8, 6}});
    auto state = makeStarted();
    MainWindow window(*state, true);
    window.show();
    ContentView *content = window.content();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->objectName(), "mainContent");
    EXPECT_EQ(content->accessibleName(), "Vellumark");

    // The History page shows first, its row selected.
    EXPECT_NE(qobject_cast<HistoryView *>(content->currentPage()), nullptr);
    EXPECT_TRUE(find<QPushButton>(content, "nav-history")->isChecked());

    struct Row {
        QString id, title;
        AppSection section;
        QString page;
    };
    // History is the page already shown, so it comes last: each click then has to change the page.
    // Placed first, its row would pass even with a dead button.
    const std::vector<Row> rows = {{"nav-capture", "Capture", AppSection::capture, "captureView"},
                                   {"nav-windows", "Windows", AppSection::windows, "windowsView"},
                                   {"nav-settings", "Settings", AppSection::settings, "settingsView"},
                                   {"nav-history", "History", AppSection::history, "historyView"}};
    for (const Row &r : rows) {
        auto *button = find<QPushButton>(content, r.id);
        ASSERT_NE(button, nullptr) << r.id.toStdString();
        EXPECT_EQ(button->text(), r.title);
        button->click();
        EXPECT_EQ(state->section(), r.section);
        EXPECT_EQ(content->currentPage()->objectName(), r.page);
    }
    // The settings row is listed below the other three, apart from them.
    EXPECT_GT(find<QWidget>(content, "nav-settings")->y(),
              find<QWidget>(content, "nav-windows")->y() + find<QWidget>(content, "nav-windows")->height() + 4);

    // A section set elsewhere (a finished capture) switches the page.
    state->setSection(AppSection::settings);
    state->stillCapture().captureFullscreen();
    ASSERT_TRUE(pumpUntil([&] { return state->section() == AppSection::history && !state->isCapturing(); }));
    EXPECT_NE(qobject_cast<HistoryView *>(content->currentPage()), nullptr);
    EXPECT_TRUE(find<QPushButton>(content, "nav-history")->isChecked());

    auto *footer = find<QWidget>(content, "brandFooter");
    ASSERT_NE(footer, nullptr);
    QStringList lines;
    // The labels come in child order, so the comparison below also fixes the order of the lines
    // and fails on an additional label.
    for (QLabel *l : footer->findChildren<QLabel *>()) lines << l->text();
    EXPECT_EQ(lines, (QStringList{"Vellumark", "Capture. Record. Arrange.", "Corvanta"}));
    // The footer sits at the bottom of the sidebar.
    EXPECT_GT(footer->mapTo(&window, QPoint(0, 0)).y(), window.height() - 150);
}

// Renders the main window with a few captures; with VELLUMARK_SCREENSHOT set
// the picture is written there (docs/main-window.png is made this way).
TEST_F(MainWindowTest, ScreenshotOfTheMainWindow)
{
    writeHistory({{"Screenshot 2026-12-16 at 09.12.40.png", CaptureKind::screenshot, 1920, 1080},
                  {"Recording 2026-12-16 at 09.14.02.mp4", CaptureKind::recording, 1280, 720, 12.34},
                  {"Shot-edited.png", CaptureKind::screenshot, 800, 600, std::nullopt, QString("Shot.png")}});
    auto state = makeStarted();
    state->setLastCaptureNotice(QStringLiteral("Moved 2 items to the Trash."));
    MainWindow window(*state, true);
    window.show();
    auto *history = qobject_cast<HistoryView *>(window.content()->currentPage());
    ASSERT_NE(history, nullptr);
    // The second row is indexed next, so a wrong number of rows has to end the test here.
    ASSERT_EQ(history->rows().size(), 3);
    history->toggleSelection(history->rows()[1]->item().id);
    // The condition is never true, so this turns the event loop until the limit of 600 runs out;
    // the failed wait is expected and its result ignored.
    pumpUntil([] { return false; }, 600);  // thumbnails load
    const QImage shot = window.grab().toImage();
    // The image is measured in device pixels: at a ratio of 2 it is 2160 × 1440, and the division
    // brings it back to 1080 × 720.
    EXPECT_EQ(shot.size() / shot.devicePixelRatio(), QSize(1080, 720));
    const QString out = qEnvironmentVariable("VELLUMARK_SCREENSHOT");
    // An unset variable reads as an empty string, so an ordinary run writes no file.
    if (!out.isEmpty()) {
        EXPECT_TRUE(shot.save(out, "PNG"));
    }
}

// First run: the folder question appears as a sheet on the main content
// (never over the legal gate), and each answer really sets the folders.
TEST_F(MainWindowTest, TheSaveFolderQuestionIsASheetOnTheContent)
{
    defaults->remove("vellumark.didConfirmSaveLocation");
    auto state = makeStarted();
    {
        // The block destroys the gated window before the second one is made on the same state.
        MainWindow gated(*state, false);
        gated.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(gated.saveLocationSetup(), nullptr);
    }

    MainWindow window(*state, true);
    window.show();
    // The pointer is null until the sheet exists, so it is tested before isVisible() is called on
    // it.
    ASSERT_TRUE(pumpUntil([&] { return window.saveLocationSetup() && window.saveLocationSetup()->isVisible(); }));
    SaveLocationSetupView *sheet = window.saveLocationSetup();
    EXPECT_EQ(sheet->parentWidget(), &window);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(text(sheet, "saveLocationSetupDefaultPath"),
              abbreviatedFolderPath(state->defaultCapturesDirectory(), QDir::homePath()));

    // A cancelled folder panel leaves the question up.
    click(sheet, "saveLocationSetupChoose");
    QCoreApplication::processEvents();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(state->isPresentingSaveLocationSetup());

    // Enter takes the default folder (Escape too: LookTest).
    QTest::keyClick(sheet, Qt::Key_Return);
    // Once answered, the window no longer hands out the sheet, so `sheet` is not touched after
    // this wait.
    ASSERT_TRUE(pumpUntil([&] { return window.saveLocationSetup() == nullptr; }));
    EXPECT_TRUE(defaults->boolValue("vellumark.didConfirmSaveLocation"));
    EXPECT_TRUE(QFileInfo(state->defaultCapturesDirectory()).isDir());
    EXPECT_EQ(state->screenshotsDirectory(), state->defaultCapturesDirectory());

    // Shown again, the window asks nothing.
    window.hide();
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.saveLocationSetup(), nullptr);
}

TEST_F(MainWindowTest, ChoosingAFolderInTheQuestionMakesItTheSharedFolder)
{
    defaults->remove("vellumark.didConfirmSaveLocation");
    auto state = makeStarted();
    MainWindow window(*state, true);
    window.show();
    ASSERT_TRUE(pumpUntil([&] { return window.saveLocationSetup() && window.saveLocationSetup()->isVisible(); }));
    // The folder panel's answer has to be in place before the click that asks for it. Left unset,
    // as in the test above, it counts as a cancelled panel.
    chosenFolder = std::pair{path("Chosen"), std::optional<QByteArray>()};
    click(window.saveLocationSetup(), "saveLocationSetupChoose");
    ASSERT_TRUE(pumpUntil([&] { return window.saveLocationSetup() == nullptr; }));
    // One answer sets the shared folder, and the screenshots folder follows it without being set
    // by itself.
    EXPECT_EQ(state->saveLocations().sharedFolderPath, path("Chosen"));
    EXPECT_EQ(state->screenshotsDirectory(), path("Chosen"));
    EXPECT_TRUE(defaults->boolValue("vellumark.didConfirmSaveLocation"));
}
