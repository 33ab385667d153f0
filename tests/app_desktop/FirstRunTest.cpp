// The real program's first run: the save-folder question on the main window,
// each of its answers deciding where the next screenshot lands, and the
// taskbar preference where no tray exists.
#include "app_desktop/RealProcessDriver.h"
#include "capture/SaveLocationSetupView.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using realprocess::waitFor;

const QString kSheetTitle = QStringLiteral("Where should Vellumark save captures?");

// Forgets the answer of an earlier run.
void forgetFirstRun()
{
    SettingsStore settings;
    settings.remove(QStringLiteral("vellumark.didConfirmSaveLocation"));
    settings.remove(QStringLiteral("vellumark.saveLocations"));
    settings.remove(QStringLiteral("vellumark.saveLocationBookmarks"));
    settings.remove(QStringLiteral("general.preferences"));
}

// The full-screen shortcut, pressed once the program holds it; true once a
// picture that decodes lands in `folder`.
bool screenshotLandsIn(const QString &folder)
{
    if (!realprocess::waitForFullscreenShortcut()) {
        ADD_FAILURE() << "the capture shortcut was never registered";
        return false;
    }
    if (QProcess::execute("xdotool", {"key", "--clearmodifiers", "super+shift+7"}) != 0) return false;
    return waitFor([&] {
        for (const QString &name : QDir(folder).entryList({"Vellumark-*.png"}, QDir::Files))
            if (!QImage(folder + "/" + name).isNull()) return true;
        return false;
    });
}

// Where a button of the sheet lies: the same sheet built in this process at
// the real one's size.
std::optional<QPoint> sheetButtonOffset(QSize clientSize, const QString &objectName)
{
    SaveLocationSetupView sheet(QDir::homePath() + "/Pictures/Vellumark", QDir::homePath());
    sheet.setAttribute(Qt::WA_DontShowOnScreen);
    sheet.resize(clientSize);
    sheet.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto *button = sheet.findChild<QWidget *>(objectName);
    if (!button) return std::nullopt;
    return button->mapTo(&sheet, button->rect().center());
}

// Leaves the shared home as a first run found it for the programs after.
struct FirstRunCleanup {
    ~FirstRunCleanup() { forgetFirstRun(); }
};

}  // namespace

TEST(FirstRun, EnterTakesTheDefaultFolderAndTheNextStartAsksNothing)
{
    forgetFirstRun();
    FirstRunCleanup cleanup;
    const QString pictures = QDir::homePath() + "/Pictures/Vellumark";
    QDir(pictures).removeRecursively();
    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    {
        realprocess::RealVellumark app;
        ASSERT_TRUE(app.start(true));
        const auto sheet = app.settledWindow(kSheetTitle);
        ASSERT_TRUE(sheet) << "the first run shows no save-folder question with the keyboard: " << app.describe(kSheetTitle);
        input.chord({XKB_KEY_Return});
        ASSERT_TRUE(waitFor([&] { return !app.windowExists(sheet->id); })) << "Enter left the question up";
        EXPECT_TRUE(screenshotLandsIn(pictures)) << "no screenshot in " << pictures.toStdString();
        EXPECT_TRUE(waitFor([] { return SettingsStore().boolValue(QStringLiteral("vellumark.didConfirmSaveLocation")); }));
        // Without a tray the taskbar entry stays, whatever the preference.
        EXPECT_FALSE(realprocess::netWmState(app.mainWindow()->id).contains("_NET_WM_STATE_SKIP_TASKBAR"));
        ::kill(pid_t(app.pid()), SIGTERM);
        EXPECT_EQ(app.waitForExit(), 0);
    }
    realprocess::storeShowInTaskbar(false);
    realprocess::RealVellumark again;
    ASSERT_TRUE(again.start(true));
    // A check that nothing happens: the question, which comes with the main
    // window, stays away.
    EXPECT_FALSE(again.waitForWindow(kSheetTitle, 1500)) << "asked again on the second start";
    EXPECT_FALSE(realprocess::netWmState(again.mainWindow()->id).contains("_NET_WM_STATE_SKIP_TASKBAR"))
        << "hidden from the taskbar with no tray to come back through";
}

TEST(FirstRun, ChooseFolderMakesThePickedFolderTheScreenshotsFolder)
{
    forgetFirstRun();
    FirstRunCleanup cleanup;
    QDir(QDir::homePath() + "/Pictures/Vellumark").removeRecursively();
    const QString chosen = QDir::homePath() + "/Chosen captures";
    QDir(chosen).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(chosen));
    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    realprocess::RealVellumark app;
    ASSERT_TRUE(app.start(true));
    // Placed, active and still: where the button is now is where it stays.
    const auto sheet = app.settledWindow(kSheetTitle);
    ASSERT_TRUE(sheet) << app.describe(kSheetTitle);
    const auto offset = sheetButtonOffset(sheet->clientPixelFrame.size(), "saveLocationSetupChoose");
    ASSERT_TRUE(offset);
    const QPoint choose = sheet->clientPixelFrame.topLeft() + *offset;
    input.click(choose);
    const QString panelTitle = QStringLiteral("Vellumark will save captures here.");
    const auto panel = app.settledWindow(panelTitle);
    ASSERT_TRUE(panel) << "a click on Choose Folder… at " << choose.x() << "," << choose.y()
                       << " opened no folder panel with the keyboard: " << app.describe(panelTitle);
    // The panel's name field has the focus: the folder is typed there.
    QProcess::execute("xdotool", {"type", "--delay", "5", chosen});
    input.chord({XKB_KEY_Return});
    ASSERT_TRUE(waitFor([&] { return !app.windowExists(sheet->id); })) << "the question stayed up";
    EXPECT_TRUE(screenshotLandsIn(chosen)) << "no screenshot in " << chosen.toStdString();
    EXPECT_TRUE(QDir(QDir::homePath() + "/Pictures/Vellumark").entryList({"Vellumark-*.png"}, QDir::Files).isEmpty());
}

// The window's close button answers the question as Enter does, so the
// question can always be put away.
TEST(FirstRun, TheCloseButtonTakesTheDefaultFolder)
{
    forgetFirstRun();
    FirstRunCleanup cleanup;
    const QString pictures = QDir::homePath() + "/Pictures/Vellumark";
    QDir(pictures).removeRecursively();
    realprocess::RealVellumark app;
    ASSERT_TRUE(app.start(true));
    // Taken in and active: the window manager answers a close request now.
    const auto sheet = app.settledWindow(kSheetTitle);
    ASSERT_TRUE(sheet) << app.describe(kSheetTitle);
    // What the title bar's close button sends: the window manager's close request.
    QProcess::execute("wmctrl", {"-i", "-c", QString::number(sheet->id)});
    ASSERT_TRUE(waitFor([&] { return !app.windowExists(sheet->id); })) << "the question stayed up";
    // The settings file is written behind the window's back.
    EXPECT_TRUE(waitFor([] { return SettingsStore().boolValue(QStringLiteral("vellumark.didConfirmSaveLocation")); }));
    EXPECT_TRUE(QFileInfo(pictures).isDir());
}
