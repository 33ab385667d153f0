/*
 * Drives the editor controller on real image files in a temporary folder and checks what it leaves
 * in the document, the undo stack, the status line, the clipboard, the disk and a recording host.
 * A typical test opens a controller, adds a rectangle through applyDocumentChange, triggers an
 * action and reads the result back. Saving and text recognition finish later, so those tests pump
 * events until the busy flag drops before they look at anything. Naming of undo steps is tested
 * apart, on plain documents without a controller.
 */
#include "EditorTestSupport.h"
#include "imageeditor/ImageEditorController.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

struct EditorFixture : ::testing::Test {
    QTemporaryDir dir;
    // Controllers get this object's address. They are locals of the test bodies, so they are gone
    // before the fixture and its host are destroyed.
    RecordingHost host;
    QString shot;

    void SetUp() override
    {
        // The picture is wider than high, so a quarter turn shows in its size. A failed ASSERT
        // here keeps the test body from running.
        shot = dir.filePath(QStringLiteral("Shot.png"));
        ASSERT_TRUE(patternImage(160, 90).save(shot));
    }
    std::unique_ptr<ImageEditorController> open(const QString &path)
    {
        auto session = ImageEditorSession::open(path);
        EXPECT_TRUE(session);
        return std::make_unique<ImageEditorController>(*session, &host);
    }
    void addRectangle(ImageEditorController &editor, double x = 10, double y = 10)
    {
        // Going through applyDocumentChange is what makes the rectangle an undoable step; changing
        // a document directly, as the naming test does, records nothing.
        editor.applyDocumentChange([&](AnnotationDocument &d) { d.add(rectangleAt(x, y)); });
    }
};

// Fixed times make the names of saved copies predictable: at(14, 5, 9) gives the suffix 140509.
QDateTime at(int h, int m, int s) { return QDateTime(QDate(2026, 3, 5), QTime(h, m, s)); }

}  // namespace

TEST(EditorUndoBridge, NamesAStepByWhatChanged)
{
    AnnotationDocument before(QSizeF(100, 50));
    before.elements = {rectangleAt(1, 1)};
    // Each call edits a fresh copy, so the cases don't build on each other. The document is
    // captured by reference, so a later change to it counts for the calls that follow.
    const auto changed = [&](const std::function<void(AnnotationDocument &)> &f) {
        AnnotationDocument after = before;
        f(after);
        return EditorUndoBridge::actionName(before, after);
    };
    // Both the rotation and the crop change here; the rotation has to win the name.
    EXPECT_EQ(changed([](AnnotationDocument &d) {
                  d.rotationQuarterTurns = 1;
                  d.cropRect = CGRectCodable(0, 0, 10, 10);
              }),
              QStringLiteral("Rotate"));
    EXPECT_EQ(changed([](AnnotationDocument &d) { d.cropRect = CGRectCodable(0, 0, 10, 10); }), QStringLiteral("Crop"));
    // The next three cases go from one element to two, to none, and to one again. The last swaps
    // in a rectangle with a new id, and an unchanged count with different content must still read
    // as an edit.
    EXPECT_EQ(changed([](AnnotationDocument &d) { d.elements.append(rectangleAt(5, 5)); }), QStringLiteral("Add Annotation"));
    EXPECT_EQ(changed([](AnnotationDocument &d) { d.elements.clear(); }), QStringLiteral("Delete Annotation"));
    EXPECT_EQ(changed([](AnnotationDocument &d) { d.elements[0] = rectangleAt(9, 9); }), QStringLiteral("Edit Annotation"));
    // The starting document needs a crop now, otherwise removing it would be no change at all.
    // Removing a crop carries the same name as setting one.
    before.cropRect = CGRectCodable(0, 0, 10, 10);
    EXPECT_EQ(changed([](AnnotationDocument &d) { d.cropRect.reset(); }), QStringLiteral("Crop"));
}

TEST_F(EditorFixture, UndoAndRedoAlternateUnderTheStepsName)
{
    auto editor = open(shot);
    QUndoStack *stack = editor->undoStack();
    // Settings that make no snapshot make no step.
    editor->setRegionShape(AnnotationRegion::Shape::ellipse);
    editor->selectColor(AnnotationColor::accentBlue, rgba(AnnotationColor::accentBlue));
    EXPECT_FALSE(stack->canUndo());
    EXPECT_FALSE(editor->canUndo());

    addRectangle(*editor);
    ASSERT_EQ(stack->count(), 1);
    EXPECT_EQ(stack->undoText(), QStringLiteral("Add Annotation"));
    // QUndoStack::push calls redo() on the command it is given, so a second application would show
    // up here as two elements.
    EXPECT_EQ(editor->document().elements.size(), 1);  // pushing did not apply it twice

    editor->undo();
    EXPECT_TRUE(editor->document().elements.isEmpty());
    EXPECT_EQ(stack->redoText(), QStringLiteral("Add Annotation"));
    EXPECT_FALSE(editor->canUndo());
    EXPECT_TRUE(editor->canRedo());
    editor->redo();
    EXPECT_EQ(editor->document().elements.size(), 1);
    EXPECT_EQ(stack->undoText(), QStringLiteral("Add Annotation"));
    // Undo called on the stack itself, not through the controller, has to reach the document as
    // well.
    stack->undo();
    EXPECT_TRUE(editor->document().elements.isEmpty());
    EXPECT_EQ(stack->count(), 1);  // undoing never registers a second step

    // Closing the editor leaves no step behind.
    editor->redo();
    // The redo just before puts the step back, so the controller is destroyed with undo history
    // still present.
    editor.reset();
}

TEST_F(EditorFixture, ATurnAndItsUndoBringBackTheImageAndGeometry)
{
    auto editor = open(shot);
    addRectangle(*editor, 10, 20);
    editor->rotateQuarterTurn(true);
    // The document's size and the session's picture are held separately and must turn together,
    // from 160×90 to 90×160 and back again on undo.
    EXPECT_EQ(editor->document().imagePixelSize, QSizeF(90, 160));
    EXPECT_EQ(editor->session().baseImage->size(), QSize(90, 160));
    EXPECT_EQ(editor->undoStack()->undoText(), QStringLiteral("Rotate"));
    EXPECT_EQ(editor->statusText(), QStringLiteral("Rotated 90° right"));
    editor->undo();
    EXPECT_EQ(editor->document().imagePixelSize, QSizeF(160, 90));
    EXPECT_EQ(editor->session().baseImage->size(), QSize(160, 90));
    // The rectangle must return to its first place and size: x 10, y 20, 40 wide and 30 high.
    EXPECT_EQ(std::get<AnnotationElement::Rectangle>(editor->document().elements[0].kind).rect, CGRectCodable(10, 20, 40, 30));
}

TEST_F(EditorFixture, SaveAsWritesUniqueCopiesAndFollowsThem)
{
    auto editor = open(shot);
    addRectangle(*editor);
    EXPECT_TRUE(editor->hasUnsavedChanges());
    editor->saveAs(at(14, 5, 9));
    // The save is still running when saveAs returns. Status, history and file are only settled
    // once isSaving() is false.
    ASSERT_TRUE(pumpUntil([&] { return !editor->isSaving(); }));
    const QString copy = dir.filePath(QStringLiteral("Shot-edited-140509.png"));
    EXPECT_EQ(editor->statusText(), QStringLiteral("Saved a copy as Shot-edited-140509.png"));
    // The session now points at the copy, so the next save starts from that file and no longer
    // from Shot.png.
    EXPECT_EQ(editor->session().sourceURL, copy);
    EXPECT_EQ(editor->session().fileName, QStringLiteral("Shot-edited-140509.png"));
    EXPECT_FALSE(editor->hasUnsavedChanges());
    ASSERT_EQ(host.history.size(), 1);
    EXPECT_EQ(host.history[0].fileURL, copy);
    // The history entry names the file the copy was made from, not the copy itself.
    EXPECT_EQ(host.history[0].sourceFileName, QStringLiteral("Shot.png"));
    EXPECT_EQ(host.history[0].pixelWidth, 160);
    EXPECT_EQ(host.history[0].kind, CaptureKind::screenshot);
    // The copy shows the rectangle; the original is untouched.
    EXPECT_EQ(QImageReader(copy).read().pixel(10, 20), QColor(0, 0, 255).rgb());
    // The point (10, 20) lies on the rectangle's left edge, which runs from y 10 to 40. The bare
    // pattern is red there, as its top left block covers 80×45, so blue can only come from the
    // annotation.
    EXPECT_NE(QImageReader(shot).read().pixel(10, 20), QColor(0, 0, 255).rgb());

    editor->saveAs(at(14, 5, 9));
    ASSERT_TRUE(pumpUntil([&] { return !editor->isSaving(); }));
    // Same second, same name: the clash is settled by a counter, and the edited suffix of the copy
    // is not stacked a second time.
    EXPECT_EQ(editor->session().fileName, QStringLiteral("Shot-edited-140509-2.png"));
    // The host puts new items in front, so index 0 is the second copy, made from the first.
    EXPECT_EQ(host.history[0].sourceFileName, QStringLiteral("Shot-edited-140509.png"));
}

TEST_F(EditorFixture, SaveReplacesTheFileAndKeepsItsHistoryEntry)
{
    HistoryItem existing;
    existing.id = QUuid::createUuid();
    // An old date and a source name unlike the file's own make it visible if saving builds a new
    // entry instead of keeping this one.
    existing.createdAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    existing.fileName = QStringLiteral("Shot.png");
    existing.fileURL = shot;
    existing.sourceFileName = QStringLiteral("Original.png");
    host.history = {existing};

    auto editor = open(shot);
    addRectangle(*editor);
    editor->save();
    ASSERT_TRUE(pumpUntil([&] { return !editor->isSaving(); }));
    EXPECT_EQ(editor->statusText(), QStringLiteral("Saved"));
    EXPECT_EQ(QImageReader(shot).read().pixel(10, 20), QColor(0, 0, 255).rgb());
    // The host keeps one entry per file path, so the count alone proves little; the id, date and
    // source name checked next show that the entry was carried over.
    ASSERT_EQ(host.history.size(), 1);
    EXPECT_EQ(host.history[0].id, existing.id);
    EXPECT_EQ(host.history[0].createdAt, existing.createdAt);
    EXPECT_EQ(host.history[0].sourceFileName, existing.sourceFileName);
    EXPECT_EQ(editor->document().elements.size(), 1);  // the edit stays editable
    EXPECT_FALSE(editor->hasUnsavedChanges());
}

TEST_F(EditorFixture, SavingAFormatThatCantBeWrittenMakesAPngCopyInstead)
{
    // A GIF can be read here but not written.
    const QString gif = dir.filePath(QStringLiteral("Anim.gif"));
    {
        // The inner scope closes the file, which flushes the bytes before anything reads them.
        QFile f(gif);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The smallest valid GIF: one white pixel.
        f.write(QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b"));
    }
    const QByteArray before = [&] {
        QFile f(gif);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    auto editor = open(gif);
    // The picture is a single pixel, so the rectangle has to start at the origin to touch it.
    addRectangle(*editor, 0, 0);
    // The time matters only because this save turns into a copy: 10:00:00 becomes 100000 in its
    // name.
    editor->save(at(10, 0, 0));
    ASSERT_TRUE(pumpUntil([&] { return !editor->isSaving(); }));
    EXPECT_EQ(editor->statusText(), QStringLiteral("Saved a copy as Anim-edited-100000.png"));
    QFile f(gif);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(QImageReader(dir.filePath(QStringLiteral("Anim-edited-100000.png"))).format(), QByteArray("png"));
}

TEST_F(EditorFixture, ActionsReportInTheStatusLine)
{
    auto editor = open(shot);
    EXPECT_EQ(editor->statusText(), hint(AnnotationTool::arrow));
    editor->copy();
    EXPECT_EQ(editor->statusText(), QStringLiteral("Copied — paste it anywhere"));
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("image/png")));
    editor->pin(2);
    EXPECT_EQ(editor->statusText(), QStringLiteral("Pinned — drag to move, scroll to resize, double-click to close"));
    ASSERT_EQ(host.pinned.size(), 1);
    EXPECT_EQ(host.pinned[0].second, 2);
    editor->print();
    ASSERT_EQ(host.printed.size(), 1);
    EXPECT_EQ(host.printed[0].second, QStringLiteral("Shot.png"));
    editor->selectTool(AnnotationTool::text);
    EXPECT_EQ(editor->statusText(), QStringLiteral("Click to add text · drag to move · use handle to rotate"));
    editor->done();
    EXPECT_EQ(host.closed, 1);

    // Without a picture every action says it failed.
    ImageEditorSession empty = ImageEditorSession::fromImage(shot, QImage());
    // Whatever fromImage makes of a null image, this leaves the session without a base picture.
    empty.baseImage.reset();
    ImageEditorController blank(empty, &host);
    const struct {
        std::function<void()> action;
        const char *status;
    } failures[] = {
        {[&] { blank.copy(); }, "Couldn’t copy the image"},
        {[&] { blank.pin(1); }, "Couldn’t pin the image"},
        {[&] { blank.print(); }, "Couldn’t prepare the image for printing"},
        {[&] { blank.save(); }, "Save failed"},
        {[&] { blank.saveAs(); }, "Save failed"},
    };
    // The status is read straight after each action with no pumping, so even the two saves must
    // report this failure before they return.
    for (const auto &f : failures) {
        f.action();
        EXPECT_EQ(blank.statusText(), QString::fromUtf8(f.status));
    }
}

TEST_F(EditorFixture, RecognisedTextGoesToTheClipboardUnlessTheEditorClosed)
{
    const QString page = dir.filePath(QStringLiteral("Page.png"));
    ASSERT_TRUE(textImage({QStringLiteral("Café menu")}).save(page));
    auto editor = open(page);
    editor->recognizeText();
    ASSERT_TRUE(pumpUntil([&] { return !editor->isRecognizing(); }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Café menu"));
    // The count is in characters, not bytes: é counts once, which gives 9 for the whole line.
    EXPECT_EQ(editor->statusText(), QStringLiteral("OCR copied (9 chars)"));

    // Nothing in the chosen area: the clipboard stays.
    editor->recognizeText(QRectF(0, 0, 20, 20));
    ASSERT_TRUE(pumpUntil([&] { return !editor->isRecognizing(); }));
    // The text is drawn from x = 30, so the 20×20 corner holds only white.
    EXPECT_EQ(editor->statusText(), QStringLiteral("No text found"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Café menu"));

    // A result that arrives after the editor closed is dropped.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    editor->recognizeText();
    editor.reset();
    // The order matters: first let the worker finish so that its result is posted, then run the
    // posted events. The other way round, the result could arrive after the check and the test
    // would pass without testing anything.
    QThreadPool::globalInstance()->waitForDone();
    GuiStallProbe::runPostedEvents();  // the result the worker posted is handled (and dropped)
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}
