// The editor as the application opens it on the test desktop: the coordinator
// with the real editor opening, the main window and the print dialog.
#include "app/coordinator/AppState.h"
#include "app/hosts/ImageEditorOpening.h"
#include "app/shell/MainWindow.h"
#include "capture/FreedMemory.h"
#include "common/GuiStallProbe.h"
#include "fakes/CoordinatorFakes.h"
#include "imageeditor/HeicFixture.h"
#include "imageeditor/ImageEditorController.h"
#include "imageeditor/ImageEditorSheetHost.h"
#include "imageeditor/ImageEditorView.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Keeps the event loop running until the condition holds and reports whether it did. The tests
// need it because opening, saving and closing finish in later events; the generous limit matters
// only when something goes wrong.
bool pumpUntil(const std::function<bool()> &done, int ms = 30000) { return GuiStallProbe::runUntil(done, ms); }

// A blue picture whose top left quarter is red, as plain content for files that the tests save and
// open.
QImage picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    QPainter(&image).fillRect(0, 0, w / 2, h / 2, QColor(220, 40, 40));
    return image;
}


// Assembles the application state with the real editor opening and a real main window, while quick
// access, pinning and alerts are fakes. The test keeps its own shared pointers to the fakes and
// the opening, so it can trigger their actions and see what they hold. The folder is declared
// first and so is removed last, after everything that uses files in it.
struct EditorDesktop : ::testing::Test {
    QTemporaryDir dir;
    std::shared_ptr<FakeQuickAccess> quickAccess = std::make_shared<FakeQuickAccess>();
    std::shared_ptr<FakePinning> pinning = std::make_shared<FakePinning>();
    // Built from the pinning fake above, so the two members have to stay in this order.
    std::shared_ptr<ImageEditorOpening> opening = std::make_shared<ImageEditorOpening>(pinning);
    std::unique_ptr<AppState> state;
    std::unique_ptr<MainWindow> window;

    void SetUp() override
    {
        AppStateDependencies d;
        // Settings, history, library and captures all live in the temporary folder, so a run
        // neither reads nor changes the user's own data, and no test sees what another left
        // behind.
        d.defaults = std::make_shared<SettingsStore>(dir.filePath("settings.conf"));
        d.historyURL = dir.filePath("history.json");
        d.libraryRoot = dir.path();
        d.defaultCapturesDirectory = dir.filePath("Pictures");
        d.temporaryFolder = dir.filePath("tmp");
        d.alerts = std::make_shared<FakeAlerts>();
        d.quickAccess = quickAccess;
        d.pinnedImages = pinning;
        d.imageOpening = opening;
        d.watchMemoryPressure = false;
        state = std::make_unique<AppState>(std::move(d));
        // The window works on a reference to the state, which is why the state is created before
        // it and destroyed after it.
        window = std::make_unique<MainWindow>(*state, true);
        window->show();
    }
    void TearDown() override
    {
        // Taken down from the inside out: the sheet is a child of the window, and the window
        // refers to the state.
        opening->closeImageEditor();
        window.reset();
        state.reset();
    }
};

}  // namespace

TEST_F(EditorDesktop, QuickAccessEditOpensTheEditorSheetAndDoneClosesIt)
{
    const QString shot = dir.filePath("Shot.png");
    ASSERT_TRUE(picture(320, 200).save(shot));
    StillCaptureResult result;
    result.fileURL = shot;
    result.fileName = "Shot.png";
    state->stillCapture().presentQuickAccess(result);
    // The actions are picked by position, so their number is checked before one is called.
    ASSERT_EQ(quickAccess->actions.size(), 4u);
    quickAccess->actions[0]();  // Edit

    // The sheet appears some time after the action; sheet() is null until then, hence the test for
    // it before isVisible().
    ASSERT_TRUE(pumpUntil([&] { return opening->sheet() && opening->sheet()->isVisible(); }));
    EXPECT_EQ(state->editorSessionSource(), shot);
    // The quick access card is gone once its Edit action has been used, while the state remembers
    // which file is being edited.
    EXPECT_FALSE(quickAccess->current());
    ImageEditorSheetHost *sheet = opening->sheet();
    EXPECT_EQ(sheet->parentWidget(), window.get());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->view()->controller().session().sourceURL, shot);
    EXPECT_EQ(sheet->view()->controller().document().imagePixelSize, QSizeF(320, 200));

    // Save records the file in the history through the coordinator.
    sheet->view()->controller().selectTool(AnnotationTool::counter);
    // A click with the counter tool gives the editor a change to save.
    sheet->view()->interaction().dragChanged(QPointF(20, 20), QPointF(20, 20));
    sheet->view()->interaction().dragEnded(QPointF(20, 20));
    sheet->findChild<QPushButton *>("editorSave")->click();
    // Saving ends in a later event, so the history is looked at only after the controller reports
    // that it is done.
    ASSERT_TRUE(pumpUntil([&] { return !sheet->view()->controller().isSaving(); }));
    ASSERT_EQ(state->history().items.size(), 1);
    EXPECT_EQ(state->history().items[0].fileURL, shot);

    // Done: the editor goes, picture, layers and undo steps with it, and
    // the memory they held is given back.
    const QPointer<ImageEditorSheetHost> closed(sheet);
    const int releases = freedmemory::releaseCount();
    sheet->findChild<QPushButton *>("editorDone")->click();
    // Three stages are awaited in turn: the opening lets go of the sheet, the object is destroyed,
    // and the memory release is counted. From here on the raw sheet pointer must not be used.
    ASSERT_TRUE(pumpUntil([&] { return !opening->sheet(); }));
    EXPECT_EQ(state->editorSessionSource(), std::nullopt);
    EXPECT_TRUE(pumpUntil([&] { return closed.isNull(); })) << "the closed editor was kept";
    EXPECT_TRUE(pumpUntil([&] { return freedmemory::releaseCount() > releases; }))
        << "the closed editor's memory was never given back";
}

// Save a Copy goes on editing the copy; the editor's title names it.
TEST_F(EditorDesktop, AfterSaveACopyTheTitleNamesTheCopy)
{
    const QString shot = dir.filePath("Shot.png");
    ASSERT_TRUE(picture(320, 200).save(shot));
    state->editors().openImageEditor(shot);
    ASSERT_TRUE(pumpUntil([&] { return opening->sheet() && opening->sheet()->isVisible(); }));
    ImageEditorSheetHost *sheet = opening->sheet();
    EXPECT_EQ(sheet->windowTitle(), "Shot.png");
    sheet->findChild<QPushButton *>("editorSaveAs")->click();
    // Both conditions are needed: right after the click the history may still be empty, and its
    // entry supplies the name for the checks below.
    ASSERT_TRUE(pumpUntil([&] { return !sheet->view()->controller().isSaving() && state->history().items.size() == 1; }));
    // The name depends on the time of the save, so it is read from the history instead of being
    // written out here.
    const QString copy = state->history().items[0].fileName;
    ASSERT_NE(copy, "Shot.png");
    EXPECT_EQ(sheet->view()->controller().session().fileName, copy);
    EXPECT_EQ(sheet->windowTitle(), copy);
}

TEST_F(EditorDesktop, ANonPictureReportsThatTheEditorCouldNotOpen)
{
    const QString text = dir.filePath("notes.png");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    // Closing flushes the text to disk; otherwise the editor might find an empty file.
    f.close();
    state->editors().openImageEditor(text);
    // The failure is reported through the state in a later event, so the test waits for the
    // message and then checks that no sheet was left.
    ASSERT_TRUE(pumpUntil([&] { return state->lastCaptureError().has_value(); }));
    EXPECT_EQ(state->lastCaptureError(), "Could not open editor");
    EXPECT_FALSE(opening->sheet());
}

TEST_F(EditorDesktop, AnImportedHeicIsListedWithItsSizeAndOpens)
{
    readHeicWithTheModule();
    const QByteArray heic = heicOf(picture(96, 64));
    if (heic.isEmpty()) GTEST_SKIP() << "this libheif has no HEVC encoder to make the fixture";
    const QString source = dir.filePath("Holiday.heic");
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(heic);
    f.close();
    state->editors().importAndOpenMedia(source);
    // The import has to have recorded the picture by the time the sheet exists, so the history is
    // checked without further waiting.
    ASSERT_TRUE(pumpUntil([&] { return opening->sheet() != nullptr; }));
    ASSERT_EQ(state->history().items.size(), 1);
    // The size in the history has to match the 96 x 64 of the source, as does the document's size
    // in the editor.
    const HistoryItem &item = state->history().items[0];
    EXPECT_EQ(item.pixelWidth, 96);
    EXPECT_EQ(item.pixelHeight, 64);
    EXPECT_EQ(state->lastCaptureNotice(), "Opened " + item.fileName + " in the image editor");
    EXPECT_EQ(opening->sheet()->view()->controller().document().imagePixelSize, QSizeF(96, 64));
}

TEST_F(EditorDesktop, PrintFromThePanelPrintsThroughTheDialog)
{
    const QString shot = dir.filePath("Shot.png");
    ASSERT_TRUE(picture(320, 200).save(shot));
    StillCaptureResult result;
    result.fileURL = shot;
    result.fileName = "Shot.png";
    state->stillCapture().presentQuickAccess(result);
    const QString pdf = dir.filePath("printed.pdf");
    bool dialogSeen = false;
    // The dialog runs modally: answer it from the event loop as a user would,
    // choosing the PDF printer and a file.
    QTimer answer;
    // The timer is started before Print is triggered, because the modal dialog runs its own event
    // loop and the test's code stands still until it closes. Timer events are still delivered
    // there, so the dialog can be answered from inside.
    answer.setInterval(100);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QPrintDialog *>(w);
            // Ticks before the dialog is up, or after it has closed, find nothing visible and do
            // nothing.
            if (!dialog || !dialog->isVisible()) continue;
            dialogSeen = true;
            // The two fields are found by the object names they have inside Qt's own dialog, so
            // this part depends on how Qt builds it.
            if (auto *printers = dialog->findChild<QComboBox *>("printers")) {
                const int pdfIndex = printers->findText("Print to File (PDF)");
                // findText gives -1 for a missing entry; the dialog then keeps the printer it had.
                if (pdfIndex >= 0) printers->setCurrentIndex(pdfIndex);
            }
            if (auto *file = dialog->findChild<QLineEdit *>("filename")) file->setText(pdf);
            // Accepting ends the modal loop, and printing goes on from there.
            dialog->accept();
        }
    });
    answer.start();
    quickAccess->actions[1]();  // Print
    // The picture is read off the GUI thread before the dialog comes up.
    pumpUntil([&] { return dialogSeen && QFile::exists(pdf); });
    // Stopped before the checks, since the handler refers to local variables and would answer any
    // later print dialog as well.
    answer.stop();
    // The result of the wait is not tested itself; these checks tell a dialog that never came from
    // a file that was never written.
    EXPECT_TRUE(dialogSeen);
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.readAll().startsWith("%PDF"));
}
