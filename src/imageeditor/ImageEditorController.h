#pragma once
#include "annotation/CropGeometry.h"
#include "imageeditor/EditorUndoBridge.h"
#include "imageeditor/ImageEditorSaving.h"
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
    // Save and Save As render and write on a worker and report when done.
    // Saves are written one at a time in the order asked, so a second Save
    // waits for the first and the last edit is the one left on disk.
    void save(const QDateTime &now = QDateTime::currentDateTime());
    void saveAs(const QDateTime &now = QDateTime::currentDateTime());
    bool isSaving() const { return m_savesInFlight > 0; }
    // The unsaved-edits question's Save: closes once the save leaves nothing
    // unsaved; a failed save keeps the editor open with its message.
    void saveAndClose(const QDateTime &now = QDateTime::currentDateTime());
    // Done while a save is being written: whether edits are unsaved is known
    // once it ends, and doneRequested() is emitted then to ask again.
    void requestDoneAfterSaving();
    // How saves reach the disk; tests put in a slow or racing writer.
    void setFileWriter(ImageEditorSaving::FileWriter writer) { m_fileWriter = std::move(writer); }
    // Recognises the base image's text, or that of a rectangle of it, and
    // puts it on the clipboard. A result arriving after the editor is gone is
    // dropped.
    void recognizeText(const std::optional<QRectF> &rect = std::nullopt);
    void startAreaRecognition();
    bool isRecognizing() const { return m_recognitions > 0; }
    // Ends the session without asking; the view asks first when needed. A
    // save being written ends first, so that its outcome is recorded.
    void done();

signals:
    void changed();
    void recognitionFinished();
    void doneRequested();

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
    void finishSave(const ImageEditorSaving::SaveOutcome &outcome, const SavedState &saved);
    static void recordSaveIn(ImageEditorHost &host, const QImage &image, const QString &path,
                             const std::optional<QString> &sourceFileName, bool keepEntry);
    void startSave(bool asCopy, const QDateTime &now);
    void applySave(const ImageEditorSaving::SaveOutcome &outcome, const SavedState &saved);
    // What happens once every save asked for has ended; a later wish only
    // ever strengthens an earlier one.
    enum class AfterSaving { stayOpen, closeIfSaved, ask, close };
    void afterSaving(AfterSaving wish) { m_afterSaving = std::max(m_afterSaving, wish); }

    ImageEditorSession m_session;
    ImageEditorHost *m_host;
    std::optional<QString> m_statusMessage;
    QUndoStack m_undoStack;
    std::unique_ptr<EditorUndoBridge> m_bridge;
    SavedState m_saved;
    ImageEditorSaving::FileWriter m_fileWriter;
    // The file the saves follow as the save line writes them: a copy saved
    // by Save As is where a Save queued behind it goes. Only the save line
    // touches it once the first save started.
    std::shared_ptr<QString> m_saveSource;
    int m_savesInFlight = 0;
    AfterSaving m_afterSaving = AfterSaving::stayOpen;
    int m_recognitions = 0;
    RGBAColor m_activePaint{0.92, 0.25, 0.25, 1};
    std::optional<AnnotationColor> m_activePreset = AnnotationColor::accentRed;
    std::optional<QString> m_pendingSample;
    CropAspect m_cropAspect = CropAspect::free;
};
