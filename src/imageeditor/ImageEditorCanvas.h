#pragma once
#include "imageeditor/CanvasInteraction.h"

#include <QWidget>

class ImageEditorController;

// The image fitted into the editor's middle, with the live drawing over it.
// Pointer drags go to the canvas interaction in image pixels.
class ImageEditorCanvas : public QWidget {
    Q_OBJECT
public:
    ImageEditorCanvas(ImageEditorController &editor, CanvasInteraction &interaction, QWidget *parent = nullptr);

    CanvasInteraction::Fit currentFit() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ImageEditorController &m_editor;
    CanvasInteraction &m_interaction;
    std::optional<QPointF> m_pressImagePoint;
};
