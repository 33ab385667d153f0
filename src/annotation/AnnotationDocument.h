#pragma once
#include "annotation/AnnotationColor.h"
#include "annotation/AnnotationElement.h"

#include <QList>
#include <QSizeF>
#include <QUuid>
#include <optional>

// Everything editable about one image besides its pixels: the elements, the
// crop, the selection, the settings new elements take, the quarter turns and
// a bounded undo/redo history of snapshots. Lives in memory only.
struct AnnotationDocument {
    // One undo step: a full copy of the fields undo restores.
    struct Snapshot {
        QList<AnnotationElement> elements;
        std::optional<CGRectCodable> cropRect;
        qint64 nextCounter = 1;
        QSizeF imagePixelSize;
        int rotationQuarterTurns = 0;
    };

    static constexpr int kUndoLimit = 100;

    QSizeF imagePixelSize;
    QList<AnnotationElement> elements;
    std::optional<CGRectCodable> cropRect;
    std::optional<QUuid> selectedID;
    AnnotationColor strokeColor = AnnotationColor::accentRed;
    std::optional<RGBAColor> customPaint;
    StrokeWidth strokeWidth = StrokeWidth::medium;
    qint64 nextCounter = 1;
    CounterStyle counterStyle = CounterStyle::arabic;
    AnnotationRegion::Shape regionShape = AnnotationRegion::Shape::rectangle;
    TextStyle textStyle;
    int rotationQuarterTurns = 0;
    QList<Snapshot> undoStack;  // oldest first
    QList<Snapshot> redoStack;  // next redo last
    qint64 undoGeneration = 0;

    AnnotationDocument() = default;
    explicit AnnotationDocument(const QSizeF &pixelSize) : imagePixelSize(pixelSize) {}

    Snapshot snapshot() const;
    void pushUndo();
    void add(const AnnotationElement &element);
    void update(const AnnotationElement &element);
    void replace(const AnnotationElement &element);
    void undo();
    void redo();
    void restore(const Snapshot &snapshot);

    // The paint new elements take: the custom colour when set, else the swatch.
    RGBAColor currentPaint() const;
    // A new pencil element (not added) through the points, in the given paint
    // or the current one, at the document's width.
    AnnotationElement makePencilElement(const QList<QPointF> &points, const std::optional<RGBAColor> &paint = {}) const;

    // The selected element, if any.
    const AnnotationElement *selectedElement() const;
    // The topmost element hit by the point (image pixels).
    std::optional<QUuid> hitTest(const QPointF &point, double tolerance = 8) const;
};
