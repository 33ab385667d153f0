/*
 * Exercises the editor's widgets from outside: the sheet's size limits, the controls found by
 * object name, a mouse drag and the question asked before unsaved edits are dropped. Each view
 * test builds a session from a picture in memory and gives the view a recording host, which counts
 * the requests to close instead of acting on them. The view therefore stays usable after Done, and
 * one test can walk through several rounds.
 */
#include "EditorTestSupport.h"
#include "imageeditor/ImageEditorCanvas.h"
#include "imageeditor/ImageEditorSheetHost.h"
#include "imageeditor/ImageEditorView.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

TEST(ImageEditorSheetHost, SizesFromTheVisibleScreen)
{
    // On a 1440 x 875 screen the compact maximum is 80 narrower and 48 lower than the screen, 1360
    // x 827. The expanded one leaves half of that, 40 and 24, and its ideal size is equal to its
    // maximum.
    const auto compact = ImageEditorSheetHost::frameFor(QSize(1440, 875), false);
    EXPECT_EQ(compact.minimum, QSize(900, 640));
    EXPECT_EQ(compact.ideal, QSize(1000, 720));
    EXPECT_EQ(compact.maximum, QSize(1360, 827));
    const auto expanded = ImageEditorSheetHost::frameFor(QSize(1440, 875), true);
    EXPECT_EQ(expanded.minimum, QSize(1100, 720));
    EXPECT_EQ(expanded.ideal, QSize(1400, 851));
    EXPECT_EQ(expanded.maximum, QSize(1400, 851));
}

TEST(ImageEditorView, OffersEveryControlByItsIdentifier)
{
    RecordingHost host;
    ImageEditorView view(ImageEditorSession::fromImage(QStringLiteral("/tmp/shot.png"), patternImage(400, 300)), &host);
    const QStringList ids = {
        "imageEditorToolbar", "imageEditorCanvas", "imageEditorStatusLine", "imageHelpButton", "imageExpand",
        "editorUndo", "editorRedo", "editorCopy", "editorPin", "editorOCR", "editorPrint", "editorSaveAs", "editorSave",
        "editorDone", "editorColorWell", "editorRotateLeft", "editorRotateRight", "editorCropAspect", "editorClearCrop",
        "editorApplyCrop", "editorRegionShape", "editorCounterStyle", "editorFontFamily", "editorFontSize",
        "editorFontBold", "editorFontItalic", "editorFontUnderline", "editorFontFlip"};
    // The names are what tests search for, so renaming a widget breaks the lookup even if nothing
    // changes on screen.
    for (const QString &id : ids) EXPECT_TRUE(view.findChild<QWidget *>(id)) << id.toStdString();
    // An ellipsis promises a dialog; saving a copy asks nothing.
    EXPECT_EQ(view.findChild<QPushButton *>("editorSaveAs")->text(), "Save a Copy");
    int tools = 0, chips = 0;
    // Counting by prefix also catches a tool or chip added or dropped without this test being
    // adapted.
    for (QWidget *w : view.findChildren<QWidget *>()) {
        tools += w->objectName().startsWith(QStringLiteral("editorTool-"));
        chips += w->objectName().startsWith(QStringLiteral("editorColorChip-"));
    }
    EXPECT_EQ(tools, 13);
    EXPECT_EQ(chips, 5);
}

TEST(ImageEditorView, ARectangleDraggedWithTheMouseIsOneNamedUndoStep)
{
    RecordingHost host;
    ImageEditorView view(ImageEditorSession::fromImage(QStringLiteral("/tmp/shot.png"), patternImage(400, 300)), &host);
    view.resize(1000, 720);
    view.show();
    view.findChild<QToolButton *>(QStringLiteral("editorTool-rectangle"))->click();
    ImageEditorCanvas *canvas = view.canvas();
    // The fit is taken after the view has its size and is shown, because it depends on the room
    // the canvas has.
    const auto fit = canvas->currentFit();
    // The corners are given in picture coordinates and converted, so the drag covers the same part
    // of the picture at whatever scale it is shown.
    const QPoint from = fit.toView(QPointF(50, 50)).toPoint(), to = fit.toView(QPointF(200, 150)).toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    QTest::mouseMove(canvas, (from + to) / 2);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    // Press, move and release together leave one element and one undo step; the move in between
    // must not add its own.
    ASSERT_EQ(view.controller().document().elements.size(), 1);
    EXPECT_EQ(view.controller().undoStack()->undoText(), QStringLiteral("Add Annotation"));
    auto *undo = view.findChild<QPushButton *>(QStringLiteral("editorUndo"));
    EXPECT_TRUE(undo->isEnabled());
    undo->click();
    EXPECT_TRUE(view.controller().document().elements.isEmpty());
    EXPECT_FALSE(undo->isEnabled());
}

TEST(ImageEditorView, DoneAsksOnlyWhenEditsAreUnsaved)
{
    RecordingHost host;
    ImageEditorView view(ImageEditorSession::fromImage(QStringLiteral("/tmp/shot.png"), patternImage(400, 300)), &host);
    view.show();
    // With nothing edited, Done closes at once and no question is created.
    view.findChild<QPushButton *>(QStringLiteral("editorDone"))->click();
    EXPECT_EQ(host.closed, 1);
    EXPECT_FALSE(view.unsavedQuestion());

    view.controller().selectTool(AnnotationTool::counter);
    // Start and current point are equal, so this is a click rather than a drag. It goes straight
    // to the interaction in picture coordinates, and dragEnded completes what dragChanged began.
    view.interaction().dragChanged(QPointF(20, 20), QPointF(20, 20));
    view.interaction().dragEnded(QPointF(20, 20));
    view.findChild<QPushButton *>(QStringLiteral("editorDone"))->click();
    // The count stays at 1 while the question is open: closing waits for the answer.
    EXPECT_EQ(host.closed, 1);
    ASSERT_TRUE(view.unsavedQuestion());
    // Cancel closes nothing and forgets nothing, so the next Done has to ask again.
    view.unsavedQuestion()->findChild<QPushButton *>(QStringLiteral("editorUnsavedCancel"))->click();
    EXPECT_EQ(host.closed, 1);
    view.findChild<QPushButton *>(QStringLiteral("editorDone"))->click();
    ASSERT_TRUE(view.unsavedQuestion());
    // Discard goes through with the closing although the edit was never saved.
    view.unsavedQuestion()->findChild<QPushButton *>(QStringLiteral("editorUnsavedDiscard"))->click();
    EXPECT_EQ(host.closed, 2);
}
