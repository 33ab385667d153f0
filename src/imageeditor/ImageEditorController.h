#pragma once
#include "annotation/CropGeometry.h"
#include "imageeditor/EditorUndoBridge.h"
#include "imageeditor/ImageEditorSession.h"
#include "imageeditor/ImageOCRService.h"

#include <QDateTime>
#include <QObject>
#include <QUndoStack>
#include <functional>
#include <memory>
#include <optional>

class ImageEditorHost;

// The image editor's decisions, free of widgets: the working session, the
// status line, document changes and their undo steps, and the actions on the
// edited image as a whole. GUI thread only.
class ImageEditorController : public QObject {
    Q_OBJECT
public:
    ImageEditorController(ImageEditorSession session, ImageEditorHost *host, QObject *parent = nullptr);
    ~ImageEditorController() override;

    const ImageEditorSession &session() const { return m_session; }
    const AnnotationDocument &document() const { return m_session.document; }
    QUndoStack *undoStack() { return &m_undoStack; }

    // The status line: the last message, else the current tool's hint.
    const std::optional<QString> &statusMessage() const { return m_statusMessage; }
    QString statusText() const;
    void setStatusMessage(const std::optional<QString> &message);

    AnnotationTool tool() const { return m_session.tool; }
    // Choosing a tool shows its hint again (the text tool its own guide).
    void selectTool(AnnotationTool tool);
    void setBackground(const BackgroundStyle &background);

    // Colours: the paint new elements take and the chip it came from.
    const RGBAColor &activePaint() const { return m_activePaint; }
    const std::optional<AnnotationColor> &activePreset() const { return m_activePreset; }
    void selectColor(const std::optional<AnnotationColor> &preset, const RGBAColor &color);
    // The highlighter marks in yellow while the red chip is active.
    RGBAColor effectivePaint(AnnotationTool tool) const;
    // Samples the base image at an image point: the sampled colour becomes the
    // paint and is reported as "Sampled #RRGGBB". False off the image.
    bool sampleColor(const QPointF &imagePoint);
    // The sampled colour's text goes to the clipboard once, when the
    // eyedropper is released, not on every move.
    void finishSampling();

    // Region shape and counter style of new elements (no undo steps).
    void setRegionShape(AnnotationRegion::Shape shape);
    void setCounterStyle(CounterStyle style);

    // Turning and cropping.
    void rotateQuarterTurn(bool clockwise);
    CropAspect cropAspect() const { return m_cropAspect; }
    void setCropAspect(CropAspect aspect);
    void clearCrop();
    void applyCrop();

    // Text: the selected text element, the style the options bar shows.
    const AnnotationElement *selectedTextElement() const;
    bool showsTextControls() const;
    TextStyle currentTextStyle() const;
    void setCurrentTextStyle(const TextStyle &style);

    // Every document change goes through here: the base image follows the
    // quarter turns, and a change that recorded an undo snapshot becomes one
    // named step of the undo stack.
    void applyDocumentChange(const std::function<void(AnnotationDocument &)> &mutation);

    bool canUndo() const { return !m_session.document.undoStack.isEmpty(); }
    bool canRedo() const { return !m_session.document.redoStack.isEmpty(); }
    void undo();
    void redo();

    // The image with its annotations, crop and background; none without a
    // base image or when rendering fails.
    std::optional<QImage> renderedImage() const;

    // Edits made since the file was opened or last saved.
    bool hasUnsavedChanges() const;

    // The actions row. Each reports in the status line.
    void copy();
    void pin(double screenScale);
    void print();
    void save(const QDateTime &now = QDateTime::currentDateTime());
    void saveAs(const QDateTime &now = QDateTime::currentDateTime());
    // Recognises the base image's text, or that of a rectangle of it, and
    // puts it on the clipboard. A result arriving after the editor is gone is
    // dropped.
    void recognizeText(const std::optional<QRectF> &rect = std::nullopt);
    void startAreaRecognition();
    bool isRecognizing() const { return m_recognitions > 0; }
    // Ends the session without asking; the view asks first when needed.
    void done();

signals:
    void changed();
    void recognitionFinished();

private:
    struct SavedState {
        QList<AnnotationElement> elements;
        std::optional<CGRectCodable> cropRect;
        int rotationQuarterTurns = 0;
        BackgroundStyle background;
        bool operator==(const SavedState &) const = default;
    };
    SavedState currentState() const;
    void recordSave(const QImage &image, const QString &path, const std::optional<QString> &sourceFileName, bool keepEntry);
    bool saveCopy(const QImage &image, const QDateTime &now);

    ImageEditorSession m_session;
    ImageEditorHost *m_host;
    std::optional<QString> m_statusMessage;
    QUndoStack m_undoStack;
    std::unique_ptr<EditorUndoBridge> m_bridge;
    SavedState m_saved;
    int m_recognitions = 0;
    RGBAColor m_activePaint{0.92, 0.25, 0.25, 1};
    std::optional<AnnotationColor> m_activePreset = AnnotationColor::accentRed;
    std::optional<QString> m_pendingSample;
    CropAspect m_cropAspect = CropAspect::free;
};
