#pragma once
#include "annotation/AnnotationElement.h"
#include "annotation/CropGeometry.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QUuid>
#include <optional>

class ImageEditorController;

// What one drag on the editor's canvas does with the current tool: drawing
// elements, selecting, cropping, sampling colours, choosing an area for text
// recognition, placing, moving and turning text. Works in image pixels; the
// canvas widget only converts pointer positions and paints.
class CanvasInteraction : public QObject {
    Q_OBJECT
public:
    // How the image sits in a canvas: scaled to fit and centred.
    struct Fit {
        double ox = 0, oy = 0, scale = 0, fw = 0, fh = 0;
        QPointF toImage(const QPointF &view) const;
        QPointF toView(const QPointF &image) const;
    };
    static Fit fit(const QSizeF &imagePixels, const QSizeF &canvas);

    // The text sheet's content while it is open.
    struct TextSheet {
        QString draft;
        TextStyle style;
        std::optional<QUuid> editingID;
        std::optional<QPointF> origin;
    };

    explicit CanvasInteraction(ImageEditorController &editor, QObject *parent = nullptr);

    // A press reports a change at its own position; a click is a drag
    // without movement.
    void dragChanged(const QPointF &p, const QPointF &start);
    void dragEnded(const QPointF &p);

    bool usesFreehandPoints() const;
    std::optional<AnnotationElement> previewElement() const;
    const std::optional<QPointF> &dragStart() const { return m_dragStart; }
    const std::optional<QPointF> &dragCurrent() const { return m_dragCurrent; }
    const std::optional<QRectF> &cropDraft() const { return m_cropDraft; }

    // The text sheet.
    bool isTextSheetShown() const { return m_textSheetShown; }
    const TextSheet &textSheet() const { return m_sheet; }
    void openTextSheet(const QPointF &p);
    // Place: adds or changes the text; a blank draft changes nothing.
    void placeText(const QString &draft, const TextStyle &style);
    void cancelTextSheet();

    // Where a text's rotation handle is (image pixels).
    static QPointF rotationHandle(const AnnotationElement::Text &text);

signals:
    void changed();
    void textSheetRequested();

private:
    struct TextDrag {
        enum class Kind { move, rotate } kind = Kind::move;
        QUuid id;
        QPointF grabOffset;  // move
        QPointF center;      // rotate
    };

    bool continueTextDrag(const QPointF &p);
    bool finishTextDrag(const QPointF &p);
    void applyTextDrag(const QPointF &p);
    std::optional<AnnotationElement> topmostAt(const QPointF &p) const;
    std::optional<AnnotationElement> shapeElement(const QPointF &a, const QPointF &b) const;
    std::optional<AnnotationElement> freehandElement() const;
    void add(const AnnotationElement &element);
    void reset();

    ImageEditorController &m_editor;
    std::optional<QPointF> m_dragStart;
    std::optional<QPointF> m_dragCurrent;
    QList<QPointF> m_freehandPoints;
    std::optional<CropDragMode> m_cropDrag;
    std::optional<QRectF> m_cropDraft;
    double m_scale = 1;  // view points per image pixel, for the crop handles' reach
    std::optional<TextDrag> m_textDrag;
    bool m_textDragMoved = false;
    bool m_textDragNeedsCheckpoint = false;
    bool m_textSheetShown = false;
    TextSheet m_sheet;

public:
    // The canvas tells its current scale so handles keep a 10-point reach.
    void setViewScale(double scale) { m_scale = scale; }
};
