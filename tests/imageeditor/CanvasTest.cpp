#include "EditorTestSupport.h"
#include "imageeditor/CanvasInteraction.h"
#include "imageeditor/EditorOptionsBar.h"
#include "imageeditor/ImageEditorController.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

struct CanvasFixture : ::testing::Test {
    RecordingHost host;
    std::unique_ptr<ImageEditorController> editor;
    std::unique_ptr<CanvasInteraction> canvas;

    void open(const QImage &image)
    {
        editor = std::make_unique<ImageEditorController>(ImageEditorSession::fromImage(QStringLiteral("/tmp/shot.png"), image), &host);
        canvas = std::make_unique<CanvasInteraction>(*editor);
    }
    void SetUp() override { open(patternImage(1600, 900)); }

    // A press, the moves in between and the release, as the widget reports them.
    void drag(const QList<QPointF> &points)
    {
        for (const QPointF &p : points) canvas->dragChanged(p, points.first());
        canvas->dragEnded(points.last());
    }
    void drag(QPointF from, QPointF to) { drag({from, (from + to) / 2, to}); }
    const AnnotationDocument &doc() const { return editor->document(); }
};

}  // namespace

TEST(CanvasFit, ScalesToFitAndCentres)
{
    const auto wide = CanvasInteraction::fit(QSizeF(1600, 900), QSizeF(800, 600));
    EXPECT_DOUBLE_EQ(wide.fw, 800);
    EXPECT_DOUBLE_EQ(wide.fh, 450);
    EXPECT_DOUBLE_EQ(wide.oy, 75);
    EXPECT_DOUBLE_EQ(wide.scale, 0.5);
    EXPECT_EQ(wide.toImage(QPointF(400, 300)), QPointF(800, 450));
    const auto small = CanvasInteraction::fit(QSizeF(100, 50), QSizeF(800, 600));
    EXPECT_DOUBLE_EQ(small.scale, 8);
    EXPECT_DOUBLE_EQ(small.oy, 100);
}

TEST_F(CanvasFixture, EveryDrawingToolAddsItsKindAsOneNamedStep)
{
    const struct {
        AnnotationTool tool;
        const char *kind;
    } cases[] = {
        {AnnotationTool::arrow, "arrow"},         {AnnotationTool::line, "line"},
        {AnnotationTool::rectangle, "rectangle"}, {AnnotationTool::filledRectangle, "rectangle"},
        {AnnotationTool::ellipse, "ellipse"},     {AnnotationTool::pencil, "pencil"},
        {AnnotationTool::highlighter, "highlighter"}, {AnnotationTool::counter, "counter"},
        {AnnotationTool::spotlight, "spotlight"}, {AnnotationTool::blur, "blur"},
        {AnnotationTool::pixelate, "pixelate"},
    };
    for (const auto &c : cases) {
        editor->selectTool(c.tool);
        const qsizetype before = doc().elements.size();
        const int steps = editor->undoStack()->count();
        drag(QPointF(100, 100), QPointF(300, 250));
        ASSERT_EQ(doc().elements.size(), before + 1) << c.kind;
        EXPECT_EQ(caseName(doc().elements.last().kind), QString::fromLatin1(c.kind));
        EXPECT_EQ(editor->undoStack()->count(), steps + 1) << c.kind;
        EXPECT_EQ(editor->undoStack()->undoText(), QStringLiteral("Add Annotation"));
        EXPECT_EQ(doc().selectedID, doc().elements.last().id);
    }
    // The highlighter marks thick and yellow while the red chip is active; the
    // spotlight is always a dark rectangle.
    const auto &highlighter = doc().elements[6];
    EXPECT_EQ(highlighter.strokeWidth, StrokeWidth::thick);
    EXPECT_EQ(highlighter.color, rgba(AnnotationColor::accentYellow));
    EXPECT_EQ(doc().elements[8].color, (RGBAColor{0.07, 0.08, 0.10, 1}));
}

TEST_F(CanvasFixture, DragsBelowTheMinimumAddNothing)
{
    editor->selectTool(AnnotationTool::rectangle);
    drag(QPointF(100, 100), QPointF(103, 140));  // 3 px wide
    EXPECT_TRUE(doc().elements.isEmpty());
    drag(QPointF(100, 100), QPointF(104, 104));  // exactly 4 × 4
    EXPECT_EQ(doc().elements.size(), 1);
    editor->selectTool(AnnotationTool::arrow);
    drag({QPointF(50, 50)});  // a click: an arrow of length 0
    EXPECT_EQ(doc().elements.size(), 2);
    editor->selectTool(AnnotationTool::pencil);
    drag({QPointF(50, 50)});  // one point
    EXPECT_EQ(doc().elements.size(), 2);
    editor->selectTool(AnnotationTool::ocrArea);
    drag(QPointF(10, 10), QPointF(13, 110));
    EXPECT_FALSE(editor->isRecognizing());
}

TEST_F(CanvasFixture, SelectingTakesNoUndoStep)
{
    editor->selectTool(AnnotationTool::arrow);
    drag(QPointF(100, 100), QPointF(300, 100));
    const QUuid arrow = doc().elements[0].id;
    editor->selectTool(AnnotationTool::select);
    const int steps = editor->undoStack()->count();
    drag({QPointF(800, 800)});
    EXPECT_FALSE(doc().selectedID);
    drag({QPointF(200, 102)});
    EXPECT_EQ(doc().selectedID, arrow);
    EXPECT_EQ(editor->undoStack()->count(), steps);
}

TEST_F(CanvasFixture, CropToASquareAndTurnRight)
{
    editor->selectTool(AnnotationTool::crop);
    editor->setCropAspect(CropAspect::square);
    ASSERT_TRUE(doc().cropRect);
    EXPECT_EQ(doc().cropRect->toRectF(), QRectF(350, 0, 900, 900));
    EXPECT_EQ(EditorOptionsBar::sizeText(doc().cropRect->width, doc().cropRect->height), QStringLiteral("900 × 900 px"));
    EXPECT_EQ(editor->undoStack()->undoText(), QStringLiteral("Crop"));
    editor->applyCrop();
    EXPECT_EQ(editor->tool(), AnnotationTool::select);
    EXPECT_EQ(editor->statusText(), QStringLiteral("Cropped to 900 × 900 px. Choose Crop again to adjust."));
    editor->clearCrop();
    EXPECT_FALSE(doc().cropRect);

    const int steps = editor->undoStack()->count();
    editor->rotateQuarterTurn(true);
    EXPECT_EQ(doc().imagePixelSize, QSizeF(900, 1600));
    EXPECT_EQ(editor->session().baseImage->size(), QSize(900, 1600));
    EXPECT_EQ(editor->undoStack()->count(), steps + 1);
    EXPECT_EQ(editor->undoStack()->undoText(), QStringLiteral("Rotate"));
    for (int i = 0; i < 3; ++i) editor->rotateQuarterTurn(true);
    EXPECT_EQ(doc().rotationQuarterTurns, 0);
    EXPECT_EQ(*editor->session().baseImage, *editor->session().originalImage);
}

TEST_F(CanvasFixture, ACropDragCommitsOnceAndOnlyFromEightPixels)
{
    editor->selectTool(AnnotationTool::crop);
    drag(QPointF(100, 100), QPointF(105, 300));
    EXPECT_FALSE(doc().cropRect);
    drag(QPointF(100.4, 100), QPointF(500.2, 300));
    ASSERT_TRUE(doc().cropRect);
    EXPECT_EQ(doc().cropRect->toRectF(), QRectF(100, 100, 401, 200));
    EXPECT_EQ(editor->undoStack()->count(), 1);
    EXPECT_FALSE(canvas->cropDraft());
}

TEST_F(CanvasFixture, TextIsPlacedMovedAndTurnedWithOneStepPerDrag)
{
    editor->selectTool(AnnotationTool::text);
    drag({QPointF(200, 200)});
    ASSERT_TRUE(canvas->isTextSheetShown());
    EXPECT_FALSE(canvas->textSheet().editingID);
    canvas->placeText(QStringLiteral("  Hello \n"), canvas->textSheet().style);
    ASSERT_EQ(doc().elements.size(), 1);
    const auto placed = std::get<AnnotationElement::Text>(doc().elements[0].kind);
    EXPECT_EQ(placed.value, QStringLiteral("Hello"));
    EXPECT_EQ(placed.origin.toPointF(), QPointF(200, 200));
    EXPECT_EQ(editor->statusText(), QStringLiteral("Drag text to move · drag handle to rotate"));

    // Dragged by 30 pixels: moved by 30, one step undoes it.
    const int steps = editor->undoStack()->count();
    editor->selectTool(AnnotationTool::select);
    drag({QPointF(210, 210), QPointF(225, 210), QPointF(240, 210)});
    auto moved = std::get<AnnotationElement::Text>(doc().elements[0].kind);
    EXPECT_EQ(moved.origin.toPointF(), QPointF(230, 200));
    EXPECT_EQ(editor->statusText(), QStringLiteral("Text updated"));
    EXPECT_EQ(editor->undoStack()->count(), steps + 1);
    EXPECT_EQ(editor->undoStack()->undoText(), QStringLiteral("Edit Annotation"));
    editor->undo();
    EXPECT_EQ(std::get<AnnotationElement::Text>(doc().elements[0].kind).origin.toPointF(), QPointF(200, 200));
    editor->redo();

    // The handle pulled straight down turns the text upside down.
    moved = std::get<AnnotationElement::Text>(doc().elements[0].kind);
    const QSizeF m = moved.style.measure(moved.value);
    const QPointF centre = moved.origin.toPointF() + QPointF(m.width() / 2, m.height() / 2);
    const QPointF handle = CanvasInteraction::rotationHandle(moved);
    EXPECT_NEAR(handle.y(), centre.y() - m.height() / 2 - 28, 1e-9);
    canvas->dragChanged(handle, handle);
    canvas->dragChanged(centre + QPointF(0, 80), handle);
    EXPECT_EQ(editor->statusText(), QStringLiteral("Rotation 180°"));
    canvas->dragEnded(centre + QPointF(0, 80));
    EXPECT_DOUBLE_EQ(std::get<AnnotationElement::Text>(doc().elements[0].kind).style.rotationDegrees, 180);
    EXPECT_DOUBLE_EQ(doc().textStyle.rotationDegrees, 180);

    // Editing the words keeps the colour and is one step.
    editor->selectTool(AnnotationTool::text);
    drag({centre});
    ASSERT_TRUE(canvas->textSheet().editingID);
    canvas->placeText(QStringLiteral("Bye"), canvas->textSheet().style);
    EXPECT_EQ(std::get<AnnotationElement::Text>(doc().elements[0].kind).value, QStringLiteral("Bye"));
    EXPECT_EQ(doc().elements.size(), 1);
    canvas->placeText(QStringLiteral("   "), canvas->textSheet().style);  // blank: nothing changes
    EXPECT_EQ(std::get<AnnotationElement::Text>(doc().elements[0].kind).value, QStringLiteral("Bye"));
}

TEST_F(CanvasFixture, TheEyedropperSamplesAndCopiesOnceOnRelease)
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x12, 0x34, 0x56));
    image.setPixelColor(10, 10, QColor(0xAB, 0xCD, 0xEF));
    open(image);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    editor->selectTool(AnnotationTool::colorPicker);
    canvas->dragChanged(QPointF(50, 50), QPointF(50, 50));
    EXPECT_EQ(editor->statusText(), QStringLiteral("Sampled #123456"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));  // not while moving
    canvas->dragChanged(QPointF(10.5, 10.5), QPointF(50, 50));
    canvas->dragChanged(QPointF(500, 10), QPointF(50, 50));  // off the image: the last sample stays
    canvas->dragEnded(QPointF(500, 10));
    EXPECT_EQ(editor->statusText(), QStringLiteral("Sampled #ABCDEF"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("#ABCDEF"));
    EXPECT_EQ(editor->activePaint(), (RGBAColor{0xAB / 255.0, 0xCD / 255.0, 0xEF / 255.0, 1}));
    EXPECT_FALSE(editor->activePreset());
    EXPECT_FALSE(editor->canUndo());
}
