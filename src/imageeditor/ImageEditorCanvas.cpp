/*
 * Paints the fitted image with its marks and turns left-button drags into image coordinates. Each
 * paint and pointer event works out the fit afresh from the widget and document sizes, so resizing
 * needs no bookkeeping. Press, move and release share the stored press point, whose presence means
 * that a drag is running.
 */
#include "imageeditor/ImageEditorCanvas.h"

#include "imageeditor/CanvasPainter.h"
#include "imageeditor/EditorTheme.h"
#include "imageeditor/ImageEditorController.h"

#include <QMouseEvent>
#include <QPainter>

ImageEditorCanvas::ImageEditorCanvas(ImageEditorController &editor, CanvasInteraction &interaction, QWidget *parent)
    : QWidget(parent), m_editor(editor), m_interaction(interaction)
{
    setObjectName(QStringLiteral("imageEditorCanvas"));
    setAccessibleName(QStringLiteral("imageEditorCanvas"));
    setMinimumSize(200, 150);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(&editor, &ImageEditorController::changed, this, qOverload<>(&QWidget::update));
    connect(&interaction, &CanvasInteraction::changed, this, qOverload<>(&QWidget::update));
}

CanvasInteraction::Fit ImageEditorCanvas::currentFit() const
{
    // Uses the size held by the document, not that of the base image, so the two have to agree
    // after a rotation for marks and picture to line up.
    return CanvasInteraction::fit(m_editor.document().imagePixelSize, QSizeF(size()));
}

void ImageEditorCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), EditorTheme::surfaceAlt());
    const CanvasInteraction::Fit fit = currentFit();
    // Passed on before the marks are drawn, so the interaction and this frame work with the same
    // scale.
    m_interaction.setViewScale(fit.scale);
    if (const auto &image = m_editor.session().baseImage) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(fit.ox, fit.oy, fit.fw, fit.fh), *image);
    }
    CanvasPainter::drawCanvas(painter, m_editor, m_interaction, fit);
}

void ImageEditorCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) return;
    const CanvasInteraction::Fit fit = currentFit();
    // A fit without a positive scale has no usable mapping back to image pixels, so no drag
    // starts.
    if (fit.scale <= 0) return;
    m_interaction.setViewScale(fit.scale);
    m_pressImagePoint = fit.toImage(event->position());
    // Start and current point are the same here, so a plain click reaches the interaction as a
    // drag of zero length.
    m_interaction.dragChanged(*m_pressImagePoint, *m_pressImagePoint);
}

void ImageEditorCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressImagePoint) return;
    // The start is kept in image pixels, so it stays on the same spot of the picture even if the
    // fit changes during the drag.
    m_interaction.dragChanged(currentFit().toImage(event->position()), *m_pressImagePoint);
}

void ImageEditorCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressImagePoint || event->button() != Qt::LeftButton) return;
    // Cleared before dragEnded, so a move event handled while that call runs is not added to the
    // finished drag. Releasing another button leaves the drag running.
    m_pressImagePoint.reset();
    m_interaction.dragEnded(currentFit().toImage(event->position()));
}
