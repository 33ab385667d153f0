/*
 * Edits the annotations of one image and keeps their undo history as whole snapshots. A recorded
 * edit first saves the state as it was, then changes it; undo and redo swap the current state with
 * the top of one stack and push it on the other. The selection is not part of a snapshot, so
 * restore repairs it afterwards.
 */
#include "annotation/AnnotationDocument.h"

#include <algorithm>

AnnotationDocument::Snapshot AnnotationDocument::snapshot() const
{
    return Snapshot{elements, cropRect, nextCounter, imagePixelSize, rotationQuarterTurns};
}

void AnnotationDocument::pushUndo()
{
    // The generation only grows here, and neither undo nor redo turns it back.
    ++undoGeneration;
    undoStack.append(snapshot());
    // A new edit makes the undone steps unreachable.
    redoStack.clear();
    // Beyond the limit the oldest step is dropped: the 101st push leaves steps 2 to 101.
    if (undoStack.size() > kUndoLimit) undoStack.removeFirst();
}

void AnnotationDocument::add(const AnnotationElement &element)
{
    pushUndo();
    elements.append(element);
    selectedID = element.id;
    // Keeps the next number above any counter added: with nextCounter 3, adding index 7 gives 8,
    // adding index 1 leaves 3. The snapshot is already taken, so undo brings back the old number.
    if (const auto *counter = std::get_if<AnnotationElement::Counter>(&element.kind))
        nextCounter = std::max(nextCounter, counter->index + 1);
}

void AnnotationDocument::update(const AnnotationElement &element)
{
    const auto it = std::find_if(elements.begin(), elements.end(),
                                 [&](const AnnotationElement &e) { return e.id == element.id; });
    // An unknown id returns before pushUndo, so it leaves no empty step and keeps the redo stack.
    if (it == elements.end()) return;
    // An index, not the iterator, is carried past pushUndo: the snapshot then shares the list's
    // data, and writing through the old iterator would alter the snapshot as well.
    const qsizetype index = it - elements.begin();
    pushUndo();
    elements[index] = element;
}

void AnnotationDocument::replace(const AnnotationElement &element)
{
    // Records no undo step, unlike update; a caller that wants one calls pushUndo beforehand.
    for (AnnotationElement &e : elements) {
        if (e.id == element.id) {
            e = element;
            return;
        }
    }
}

void AnnotationDocument::undo()
{
    if (undoStack.isEmpty()) return;
    const Snapshot previous = undoStack.takeLast();
    redoStack.append(snapshot());
    restore(previous);
}

void AnnotationDocument::redo()
{
    if (redoStack.isEmpty()) return;
    const Snapshot next = redoStack.takeLast();
    // No trimming is needed, as a step only moves between the stacks, and no clearing of
    // redoStack, which would lose the later steps.
    undoStack.append(snapshot());
    restore(next);
}

void AnnotationDocument::restore(const Snapshot &s)
{
    elements = s.elements;
    cropRect = s.cropRect;
    nextCounter = s.nextCounter;
    imagePixelSize = s.imagePixelSize;
    rotationQuarterTurns = s.rotationQuarterTurns;
    // Drops a selection whose element does not exist in the restored state, such as after undoing
    // the add that selected it.
    if (selectedID && std::none_of(elements.begin(), elements.end(),
                                   [&](const AnnotationElement &e) { return e.id == *selectedID; }))
        selectedID.reset();
}

RGBAColor AnnotationDocument::currentPaint() const { return customPaint ? *customPaint : rgba(strokeColor); }

AnnotationElement AnnotationDocument::makePencilElement(const QList<QPointF> &points,
                                                        const std::optional<RGBAColor> &paint) const
{
    AnnotationElement::Pencil pencil;
    for (const QPointF &p : points) pencil.points.append(AnnotationPoint(p));
    return AnnotationElement{QUuid::createUuid(), pencil, paint ? *paint : currentPaint(), strokeWidth};
}

const AnnotationElement *AnnotationDocument::selectedElement() const
{
    // The pointer refers into elements and is valid only until that list is changed.
    if (!selectedID) return nullptr;
    for (const AnnotationElement &e : elements)
        if (e.id == *selectedID) return &e;
    return nullptr;
}

std::optional<QUuid> AnnotationDocument::hitTest(const QPointF &point, double tolerance) const
{
    // Later elements lie on top, so the search runs from the end.
    for (auto it = elements.crbegin(); it != elements.crend(); ++it)
        if (it->contains(point, tolerance)) return it->id;
    return std::nullopt;
}
