#pragma once
#include "imageeditor/CanvasInteraction.h"

class QPainter;
class ImageEditorController;

// The canvas's live picture over the fitted image: every element as a mark
// of fixed on-screen width, the selected text's frame and handle, the drag in
// progress and the crop overlay. Works in view points; keeps no caches.
namespace CanvasPainter {

void drawCanvas(QPainter &painter, const ImageEditorController &editor, const CanvasInteraction &interaction,
                const CanvasInteraction::Fit &fit);
void drawElement(QPainter &painter, const AnnotationElement &element, const CanvasInteraction::Fit &fit);

}  // namespace CanvasPainter
