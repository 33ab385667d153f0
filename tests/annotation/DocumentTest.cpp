// The annotation document: adding, selecting, editing, deleting, painting
// and the bounded undo history.
#include "annotation/AnnotationDocument.h"

#include <gtest/gtest.h>

namespace {

using E = AnnotationElement;

// A vertical line at x from y = 0 to 10. Each call makes a new id, so a test must keep the element
// if it wants to refer to it later.
AnnotationElement line(double x)
{
    return AnnotationElement{QUuid::createUuid(), E::Line{{x, 0}, {x, 10}}, rgba(AnnotationColor::accentRed),
                             StrokeWidth::medium};
}

// Position and style are fixed because the tests only look at how the index moves the document's
// numbering.
AnnotationElement counter(qint64 index)
{
    return AnnotationElement{QUuid::createUuid(), E::Counter{{5, 5}, index, CounterStyle::arabic},
                             rgba(AnnotationColor::accentRed), StrokeWidth::medium};
}

}  // namespace

TEST(AnnotationDocumentTest, NewDocumentDefaults)
{
    const AnnotationDocument doc(QSizeF(640, 480));
    EXPECT_EQ(doc.imagePixelSize, QSizeF(640, 480));
    EXPECT_TRUE(doc.elements.isEmpty());
    EXPECT_FALSE(doc.cropRect.has_value());
    EXPECT_FALSE(doc.selectedID.has_value());
    EXPECT_EQ(doc.strokeColor, AnnotationColor::accentRed);
    EXPECT_FALSE(doc.customPaint.has_value());
    EXPECT_EQ(doc.strokeWidth, StrokeWidth::medium);
    EXPECT_EQ(doc.nextCounter, 1);
    EXPECT_EQ(doc.counterStyle, CounterStyle::arabic);
    EXPECT_EQ(doc.regionShape, AnnotationRegion::Shape::rectangle);
    EXPECT_EQ(doc.textStyle, (TextStyle{QStringLiteral("System"), 24, true, false, false, 0}));
    EXPECT_EQ(doc.rotationQuarterTurns, 0);
    EXPECT_EQ(doc.undoGeneration, 0);
}

TEST(AnnotationDocumentTest, AddSelectEditDeleteAndUndo)
{
    AnnotationDocument doc(QSizeF(100, 100));
    // Undo and redo on empty histories must do nothing: no step is recorded and the generation
    // stays at 0.
    doc.undo();
    doc.redo();
    EXPECT_EQ(doc.undoGeneration, 0);
    EXPECT_TRUE(doc.undoStack.isEmpty());

    const AnnotationElement a = line(10);
    doc.add(a);
    EXPECT_EQ(doc.selectedID, a.id);
    EXPECT_EQ(doc.undoGeneration, 1);
    EXPECT_EQ(doc.hitTest(QPointF(10, 5)), a.id);

    // Edit: the moved element keeps its place and the selection.
    AnnotationElement moved = a;
    // The copy keeps a's id, which is how update finds the element to exchange.
    moved.kind = E::Line{{50, 0}, {50, 10}};
    const AnnotationElement b = line(80);
    doc.add(b);
    // Adding b selected b, so a is selected again by hand before its update.
    doc.selectedID = a.id;
    doc.update(moved);
    ASSERT_EQ(doc.elements.size(), 2);
    EXPECT_EQ(doc.elements[0], moved);
    // Two additions and one update make three recorded steps.
    EXPECT_EQ(doc.undoGeneration, 3);

    // An update for an unknown id records nothing, also not over redo.
    doc.undo();
    EXPECT_EQ(doc.elements[0], a);
    EXPECT_EQ(doc.selectedID, a.id) << "undoing a move keeps the selection";
    // line(1) carries an id the document does not hold. Had this been recorded, the redo step
    // would be lost and the redo below would do nothing.
    doc.update(line(1));
    // Still 3 after an undo: the generation counts recorded steps and does not go down again.
    EXPECT_EQ(doc.undoGeneration, 3);
    EXPECT_EQ(doc.redoStack.size(), 1);
    doc.redo();
    EXPECT_EQ(doc.elements[0], moved);

    // Replace records no step.
    AnnotationElement replaced = moved;
    replaced.color = rgba(AnnotationColor::accentGreen);
    doc.replace(replaced);
    EXPECT_EQ(doc.elements[0].color, rgba(AnnotationColor::accentGreen));
    EXPECT_EQ(doc.undoGeneration, 3);

    // Delete is a recorded step and a direct change.
    doc.pushUndo();
    doc.elements.removeFirst();
    // The list is changed directly here, so the selection has to be cleared by hand as well.
    doc.selectedID.reset();
    EXPECT_FALSE(doc.hitTest(QPointF(50, 5)).has_value());
    doc.undo();
    ASSERT_EQ(doc.elements.size(), 2);
    // The green colour comes back although replace recorded no step, because the push before the
    // deletion captured it.
    EXPECT_EQ(doc.elements[0], replaced);

    // Undoing the addition of the selected element clears the selection; a new
    // step after an undo empties the redo history.
    doc.selectedID = b.id;
    doc.undo();  // the update
    doc.undo();  // b's addition
    EXPECT_FALSE(doc.selectedID.has_value());
    EXPECT_EQ(doc.elements.size(), 1);
    // Three undone steps (the deletion, the update and b's addition) were waiting for redo, and
    // this addition discards them.
    doc.add(line(3));
    EXPECT_TRUE(doc.redoStack.isEmpty());
    const auto before = doc.elements;
    doc.redo();
    EXPECT_EQ(doc.elements, before);
}

TEST(AnnotationDocumentTest, HundredStepsDropTheOldest)
{
    AnnotationDocument doc(QSizeF(100, 100));
    // states[i] holds the elements after i additions, so states[0] is the empty document.
    QList<QList<AnnotationElement>> states{doc.elements};
    for (int i = 0; i < 101; ++i) {
        doc.add(line(i));
        states.append(doc.elements);
    }
    // 101 additions against a limit of 100 push out the oldest step, the one that led back to the
    // empty document. The generation is not capped and reads 101.
    EXPECT_EQ(doc.undoStack.size(), 100);
    EXPECT_EQ(doc.undoGeneration, 101);
    for (int i = 0; i < 100; ++i) doc.undo();
    EXPECT_EQ(doc.elements, states[1]) << "ends after the first change, not at the start";
    doc.undo();
    EXPECT_EQ(doc.elements, states[1]);
    // The undo with nothing left must not add a redo entry, or this would be 101.
    EXPECT_EQ(doc.redoStack.size(), 100);
    for (int i = 0; i < 100; ++i) doc.redo();
    EXPECT_EQ(doc.elements, states[101]);
    EXPECT_EQ(doc.undoStack.size(), 100);
    EXPECT_EQ(doc.undoGeneration, 101);
}

TEST(AnnotationDocumentTest, CountersCropTurnsAndSettings)
{
    AnnotationDocument doc(QSizeF(100, 50));
    doc.nextCounter = 3;
    doc.add(counter(5));
    // The numbering continues after the highest index seen: 5 + 1 = 6. Adding index 2 would
    // suggest 3, which is lower, so 6 stays.
    EXPECT_EQ(doc.nextCounter, 6);
    doc.add(counter(2));
    EXPECT_EQ(doc.nextCounter, 6);
    doc.add(line(1));
    EXPECT_EQ(doc.nextCounter, 6);

    // One push covers all the direct changes below, so a single undo takes back the crop, the size
    // and the turn together.
    doc.pushUndo();
    doc.cropRect = CGRectCodable(1, 2, 30, 40);
    doc.imagePixelSize = QSizeF(50, 100);
    doc.rotationQuarterTurns = 1;
    doc.strokeWidth = StrokeWidth::thick;
    doc.strokeColor = AnnotationColor::accentBlue;
    doc.counterStyle = CounterStyle::roman;
    doc.regionShape = AnnotationRegion::Shape::freehand;
    doc.textStyle.fontSize = 40;
    doc.undo();
    EXPECT_FALSE(doc.cropRect.has_value());
    EXPECT_EQ(doc.imagePixelSize, QSizeF(100, 50));
    EXPECT_EQ(doc.rotationQuarterTurns, 0);
    // Tool settings are not part of undo.
    EXPECT_EQ(doc.strokeWidth, StrokeWidth::thick);
    EXPECT_EQ(doc.strokeColor, AnnotationColor::accentBlue);
    EXPECT_EQ(doc.counterStyle, CounterStyle::roman);
    EXPECT_EQ(doc.regionShape, AnnotationRegion::Shape::freehand);
    EXPECT_EQ(doc.textStyle.fontSize, 40);

    // Three undos remove the line, counter 2 and counter 5, in that order. The 3 was set without a
    // step of its own, but the first addition captured it.
    doc.undo();
    doc.undo();
    doc.undo();
    EXPECT_EQ(doc.nextCounter, 3) << "undoing the first counter restores the numbering";
}

TEST(AnnotationDocumentTest, PencilPaint)
{
    AnnotationDocument doc(QSizeF(100, 100));
    doc.strokeColor = AnnotationColor::accentBlue;
    doc.strokeWidth = StrokeWidth::thin;
    const AnnotationElement swatch = doc.makePencilElement({QPointF(1, 2), QPointF(3, 4)});
    // With no custom paint and no colour argument, the palette colour is converted to its RGBA
    // value.
    EXPECT_EQ(swatch.color, (RGBAColor{0.106, 0.435, 0.91, 1}));
    EXPECT_EQ(swatch.strokeWidth, StrokeWidth::thin);
    EXPECT_EQ(std::get<E::Pencil>(swatch.kind).points, (QList<AnnotationPoint>{{1, 2}, {3, 4}}));
    EXPECT_TRUE(doc.elements.isEmpty()) << "making an element does not add it";

    doc.customPaint = RGBAColor{0.1, 0.2, 0.3, 1};
    // Custom paint overrides the stroke colour, which is still blue here. An empty point list is
    // accepted.
    EXPECT_EQ(doc.makePencilElement({}).color, (RGBAColor{0.1, 0.2, 0.3, 1}));
    // An explicit colour wins over the custom paint that is still set, and its alpha of 0.5 is
    // kept.
    EXPECT_EQ(doc.makePencilElement({}, RGBAColor{1, 0, 0, 0.5}).color, (RGBAColor{1, 0, 0, 0.5}));
    EXPECT_NE(doc.makePencilElement({}).id, doc.makePencilElement({}).id);
}
