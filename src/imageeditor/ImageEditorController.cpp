/*
 * Holds one editing session and carries out the editor's commands on it. Document edits go through
 * applyDocumentChange, which rebuilds the turned image, records an undo step when the document
 * took a snapshot, and emits changed so the views redraw. Saves take a snapshot of the session,
 * run in order on one background thread and come back through finishSave, which also carries out a
 * close that was waiting for them. Text recognition runs asynchronously as well and reports
 * through the status line and the clipboard.
 */
#include "imageeditor/ImageEditorController.h"

#include "annotation/AnnotationRenderer.h"
#include "annotation/HexColor.h"
#include "imageeditor/ColorSampling.h"
#include "annotation/QuarterTurns.h"
#include "imageeditor/ImageEditorHost.h"
#include "imageeditor/ImageEditorSaving.h"
#include "imageeditor/ImagePNGWriter.h"

#include "platform/OffGuiThread.h"

#include <QClipboard>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QGuiApplication>
#include <QTextBoundaryFinder>
#include <QThreadPool>
#include <algorithm>

namespace {

// What a reader counts as characters: "é" is one, however it is encoded.
int characterCount(const QString &text)
{
    // toNextBoundary steps from 0 to each following boundary and gives -1 past the end, so "ab"
    // counts 2 and empty text 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

// The one thread every editor's saves are written on, one after another in
// the order asked: two saves never write the same file at once, and the last
// edit asked for is the last one written, even across an editor that
// replaced another on the same file.
struct SaveLine : QThreadPool {
    SaveLine() { setMaxThreadCount(1); }
};
// Created at the first save and destroyed when the program exits. QThreadPool's destructor waits
// for its work, which is what lets queued saves finish.
Q_GLOBAL_STATIC(SaveLine, saveLine)

}  // namespace

// The save source is read from m_session, because the parameter has already been moved from.
// Members are initialised in the order of their declaration, so m_session must be declared before
// m_saveSource.
ImageEditorController::ImageEditorController(ImageEditorSession session, ImageEditorHost *host, QObject *parent)
    : QObject(parent), m_session(std::move(session)), m_host(host),
      m_saveSource(std::make_shared<QString>(m_session.sourceURL))
{
    // Undo and redo take the same path as an edit, so stepping across a rotation rebuilds the base
    // image and the views are told.
    m_bridge = std::make_unique<EditorUndoBridge>(
        [this] { applyDocumentChange([](AnnotationDocument &d) { d.undo(); }); },
        [this] { applyDocumentChange([](AnnotationDocument &d) { d.redo(); }); });
    m_bridge->setUndoStack(&m_undoStack);
    // The state at opening is the baseline, so a session counts as unchanged until an edit differs
    // from it.
    m_saved = currentState();
}

ImageEditorController::~ImageEditorController()
{
    // No step of a closed editor stays behind.
    m_bridge->removeSteps();
}

QString ImageEditorController::statusText() const { return m_statusMessage.value_or(hint(m_session.tool)); }

void ImageEditorController::setStatusMessage(const std::optional<QString> &message)
{
    m_statusMessage = message;
    emit changed();
}

void ImageEditorController::selectTool(AnnotationTool tool)
{
    m_session.tool = tool;
    m_statusMessage = tool == AnnotationTool::text ? QStringLiteral("Click to add text · drag to move · use handle to rotate")
                                                   : hint(tool);
    emit changed();
}

// Remembers the colour for the controller and writes it to the document. A preset clears the
// custom paint; a custom colour leaves the stored preset in place and sets the paint beside it. No
// snapshot is pushed, so choosing a colour is not an undo step.
void ImageEditorController::selectColor(const std::optional<AnnotationColor> &preset, const RGBAColor &color)
{
    m_activePaint = color;
    m_activePreset = preset;
    applyDocumentChange([&](AnnotationDocument &d) {
        if (preset) {
            d.strokeColor = *preset;
            d.customPaint.reset();
        } else {
            d.customPaint = color;
        }
    });
    setStatusMessage(QStringLiteral("Color ") + hexColorString(color.r, color.g, color.b));
}

RGBAColor ImageEditorController::effectivePaint(AnnotationTool tool) const
{
    // Only the red preset is swapped for yellow on the highlighter. A custom colour of the same
    // red has no preset, fails this comparison and is used as it is.
    if (tool == AnnotationTool::highlighter && m_activePreset == AnnotationColor::accentRed)
        return rgba(AnnotationColor::accentYellow);
    return m_activePaint;
}

// Makes the pixel's colour the active one but only notes its hex text; finishSampling copies it
// later. A drag over many pixels thus writes the clipboard once, with the last colour found. A
// point off the image returns false and keeps the colour noted before.
bool ImageEditorController::sampleColor(const QPointF &imagePoint)
{
    if (!m_session.baseImage) return false;
    const auto color = sampleImageColor(*m_session.baseImage, imagePoint);
    if (!color) return false;
    selectColor(std::nullopt, *color);
    const QString hex = hexColorString(color->r, color->g, color->b);
    m_pendingSample = hex;
    // Set after selectColor, which writes a "Color …" message of its own that this one replaces.
    setStatusMessage(QStringLiteral("Sampled ") + hex);
    return true;
}

void ImageEditorController::finishSampling()
{
    if (!m_pendingSample) return;
    QGuiApplication::clipboard()->setText(*m_pendingSample);
    m_pendingSample.reset();
}

void ImageEditorController::setRegionShape(AnnotationRegion::Shape shape)
{
    applyDocumentChange([&](AnnotationDocument &d) { d.regionShape = shape; });
}

void ImageEditorController::setCounterStyle(CounterStyle style)
{
    applyDocumentChange([&](AnnotationDocument &d) { d.counterStyle = style; });
}

void ImageEditorController::rotateQuarterTurn(bool clockwise)
{
    // Turned here to learn whether it works and what size results. If it fails, the document is
    // left untouched. The image that is kept is made again from the original in
    // applyDocumentChange.
    const auto turned = m_session.baseImage ? rotateImageQuarterTurn(*m_session.baseImage, clockwise) : std::nullopt;
    if (!turned) {
        setStatusMessage(QStringLiteral("Rotate failed"));
        return;
    }
    const QSizeF newSize = ImagePNGWriter::pixelSize(*turned);
    applyDocumentChange([&](AnnotationDocument &d) {
        // The size before the turn. Elements and crop are mapped with these values, so they are
        // read before imagePixelSize is replaced below; the snapshot is likewise pushed before
        // anything changes.
        const double W = d.imagePixelSize.width(), H = d.imagePixelSize.height();
        d.pushUndo();
        d.elements = rotateElementsQuarterTurn(d.elements, clockwise, W, H);
        if (d.cropRect) d.cropRect = CGRectCodable(rotateRectQuarterTurn(d.cropRect->toRectF(), clockwise, W, H));
        d.imagePixelSize = newSize;
        // Three turns right equal one turn left, and adding 3 avoids a negative remainder: from 0,
        // a left turn gives 3 % 4 = 3, and a right turn from there gives 4 % 4 = 0.
        d.rotationQuarterTurns = (d.rotationQuarterTurns + (clockwise ? 1 : 3)) % 4;
    });
    setStatusMessage(clockwise ? QStringLiteral("Rotated 90° right") : QStringLiteral("Rotated 90° left"));
}

namespace {
// Rounds outwards to whole pixels and then clips to the image. In a 100 by 80 picture, a rectangle
// from (10.4, 5.2) to (99.6, 80.3) grows to (10, 5)–(100, 81) and is cut to (10, 5)–(100, 80).
QRectF integralWithin(const QRectF &rect, const QSizeF &size)
{
    const QRectF whole(QPointF(std::floor(rect.left()), std::floor(rect.top())),
                       QPointF(std::ceil(rect.right()), std::ceil(rect.bottom())));
    return whole.intersected(QRectF(QPointF(0, 0), size));
}
}  // namespace

// Free only lifts the constraint and leaves the crop alone. A fixed shape is fitted at once,
// within the current crop or else the whole image, as an undoable step. The chosen aspect lives
// outside the document, so undo brings back the rectangle but not the picker's choice.
void ImageEditorController::setCropAspect(CropAspect aspect)
{
    m_cropAspect = aspect;
    if (aspect == CropAspect::free) {
        emit changed();
        return;
    }
    const QSizeF size = m_session.document.imagePixelSize;
    const QRectF bounds = m_session.document.cropRect ? m_session.document.cropRect->toRectF() : QRectF(QPointF(0, 0), size);
    const QRectF target = integralWithin(fit(aspect, bounds), size);
    applyDocumentChange([&](AnnotationDocument &d) {
        d.pushUndo();
        d.cropRect = CGRectCodable(target);
    });
}

void ImageEditorController::clearCrop()
{
    applyDocumentChange([](AnnotationDocument &d) {
        d.pushUndo();
        d.cropRect.reset();
    });
    setStatusMessage(QStringLiteral("Crop cleared"));
}

// Cuts no pixels and adds no undo step: the crop is already in the document, so applying it means
// leaving the crop tool and reporting the size. Without a crop nothing happens.
void ImageEditorController::applyCrop()
{
    const auto &crop = m_session.document.cropRect;
    if (!crop) return;
    m_session.tool = AnnotationTool::select;
    setStatusMessage(QStringLiteral("Cropped to ") + QString::number(std::llround(crop->width)) + QStringLiteral(" × ")
                     + QString::number(std::llround(crop->height)) + QStringLiteral(" px. Choose Crop again to adjust."));
}

// Null when nothing is selected or the selection is not text. The pointer leads into the session's
// document, so do not keep it across a document change.
const AnnotationElement *ImageEditorController::selectedTextElement() const
{
    const AnnotationElement *selected = m_session.document.selectedElement();
    return selected && std::holds_alternative<AnnotationElement::Text>(selected->kind) ? selected : nullptr;
}

bool ImageEditorController::showsTextControls() const
{
    return m_session.tool == AnnotationTool::text || selectedTextElement();
}

// The selected text's own style wins; otherwise this is the document's style.
TextStyle ImageEditorController::currentTextStyle() const
{
    if (const AnnotationElement *text = selectedTextElement())
        return std::get<AnnotationElement::Text>(text->kind).style;
    return m_session.document.textStyle;
}

// Sets the document's style and, when a text is selected, that text's style as well. The element
// is changed as a copy and handed back through replace.
void ImageEditorController::setCurrentTextStyle(const TextStyle &style)
{
    applyDocumentChange([&](AnnotationDocument &d) {
        d.textStyle = style;
        if (const AnnotationElement *text = d.selectedElement();
            text && std::holds_alternative<AnnotationElement::Text>(text->kind)) {
            AnnotationElement changed = *text;
            std::get<AnnotationElement::Text>(changed.kind).style = style;
            d.replace(changed);
        }
    });
}

// The background belongs to the session, not the document, so undo does not cover it. It is still
// part of SavedState, so changing it counts as an unsaved change.
void ImageEditorController::setBackground(const BackgroundStyle &background)
{
    m_session.background = background;
    emit changed();
}

// Runs one mutation and brings everything derived from the document up to date. A copy taken first
// shows what changed, so callers need not say. The order matters: image first, then the undo step,
// then the signal, so listeners find a document and a picture that match.
void ImageEditorController::applyDocumentChange(const std::function<void(AnnotationDocument &)> &mutation)
{
    const AnnotationDocument before = m_session.document;
    mutation(m_session.document);
    const AnnotationDocument &after = m_session.document;
    if (after.rotationQuarterTurns != before.rotationQuarterTurns && m_session.originalImage) {
        // Turned from the original by the total count, not from the current image by the
        // difference. Undoing from 1 turn to 0 therefore gives the unrotated picture, and repeated
        // turns do not build on each other.
        if (auto turned = rotateImageQuarterTurns(*m_session.originalImage, after.rotationQuarterTurns))
            m_session.baseImage = *turned;
    }
    // A changed generation marks a pushed snapshot. Undo and redo must leave it unchanged, or
    // stepping back would push a new command while the stack is running one.
    if (after.undoGeneration != before.undoGeneration) m_bridge->registerStep(EditorUndoBridge::actionName(before, after));
    emit changed();
}

// The stack comes first so that its position and the document's history move together. The
// document is stepped directly only when the stack has nothing to offer; redo works the same way.
void ImageEditorController::undo()
{
    if (m_undoStack.canUndo()) m_undoStack.undo();
    else applyDocumentChange([](AnnotationDocument &d) { d.undo(); });
}

void ImageEditorController::redo()
{
    if (m_undoStack.canRedo()) m_undoStack.redo();
    else applyDocumentChange([](AnnotationDocument &d) { d.redo(); });
}

std::optional<QImage> ImageEditorController::renderedImage() const
{
    if (!m_session.baseImage) return std::nullopt;
    auto rendered = AnnotationRenderer::render(*m_session.baseImage, m_session.document, m_session.background);
    if (!rendered) return std::nullopt;
    return *rendered;
}

// Lists what decides whether there are unsaved changes. Tool, colour choice and default styles are
// left out, so altering only those does not count. The comparison is by value, so undoing back to
// the saved state counts as saved again.
ImageEditorController::SavedState ImageEditorController::currentState() const
{
    return {m_session.document.elements, m_session.document.cropRect, m_session.document.rotationQuarterTurns,
            m_session.background};
}

bool ImageEditorController::hasUnsavedChanges() const { return currentState() != m_saved; }

void ImageEditorController::copy()
{
    const auto image = renderedImage();
    // The && keeps the clipboard as it was when rendering fails; both kinds of failure give the
    // same message.
    const bool copied = image && ImageEditorSaving::copyToClipboard(*image, QGuiApplication::clipboard());
    setStatusMessage(copied ? QStringLiteral("Copied — paste it anywhere") : QStringLiteral("Couldn’t copy the image"));
}

void ImageEditorController::pin(double screenScale)
{
    const auto image = renderedImage();
    if (!image) {
        setStatusMessage(QStringLiteral("Couldn’t pin the image"));
        return;
    }
    if (m_host) m_host->pinImage(*image, screenScale);
    setStatusMessage(QStringLiteral("Pinned — drag to move, scroll to resize, double-click to close"));
}

void ImageEditorController::print()
{
    const auto image = renderedImage();
    if (!image) {
        setStatusMessage(QStringLiteral("Couldn’t prepare the image for printing"));
        return;
    }
    if (m_host) m_host->printImage(*image, m_session.fileName);
}

void ImageEditorController::recordSave(const QImage &image, const QString &path,
                                       const std::optional<QString> &sourceFileName, bool keepEntry)
{
    if (m_host) recordSaveIn(*m_host, image, path, sourceFileName, keepEntry);
}

// Works without the controller, because it also runs for saves that end after the editor has
// closed. With keepEntry, a file already in the history keeps its id, creation time and source
// name, while its pixel size is taken from the new image. If the history does not know the file,
// the new id and time stand.
void ImageEditorController::recordSaveIn(ImageEditorHost &host, const QImage &image, const QString &path,
                                         const std::optional<QString> &sourceFileName, bool keepEntry)
{
    const QSizeF pixels = ImagePNGWriter::pixelSize(image);
    HistoryItem item;
    item.id = QUuid::createUuid();
    item.kind = CaptureKind::screenshot;
    item.createdAt = QDateTime::currentDateTimeUtc();
    item.fileName = QFileInfo(path).fileName();
    item.fileURL = path;
    item.pixelWidth = int(std::lround(pixels.width()));
    item.pixelHeight = int(std::lround(pixels.height()));
    item.sourceFileName = sourceFileName;
    if (keepEntry) {
        if (const auto existing = host.historyItemFor(path)) {
            item.id = existing->id;
            item.createdAt = existing->createdAt;
            item.sourceFileName = existing->sourceFileName;
        }
    }
    host.addHistoryItem(item);
}

void ImageEditorController::saveAs(const QDateTime &now) { startSave(true, now); }

void ImageEditorController::save(const QDateTime &now) { startSave(false, now); }

void ImageEditorController::saveAndClose(const QDateTime &now)
{
    startSave(false, now);
    // The decision to close waits for the result: a failed save, or edits made during it, leave
    // unsaved changes and keep the editor open. If no save is running, the editor closes at once
    // only when there is nothing unsaved.
    if (isSaving()) afterSaving(AfterSaving::closeIfSaved);
    else if (!hasUnsavedChanges()) done();
}

void ImageEditorController::requestDoneAfterSaving() { afterSaving(AfterSaving::ask); }

void ImageEditorController::startSave(bool asCopy, const QDateTime &now)
{
    if (!m_session.baseImage) {
        setStatusMessage(QStringLiteral("Save failed"));
        return;
    }
    // The edit as it is now is what this save writes and what counts as
    // saved once it is on disk; edits made meanwhile stay unsaved.
    ImageEditorSaving::SaveInput input{*m_session.baseImage, m_session.document, m_session.background, asCopy, {}, now};
    // The source is read when the work runs, not when it is queued. If a save as copy and then a
    // plain save are waiting, the first stores its new path in *source and the second writes to
    // that path. The shared string has no lock, so after construction only work on the single save
    // thread may touch it.
    auto work = [input = std::move(input), source = m_saveSource, writer = m_fileWriter]() mutable {
        input.source = *source;
        ImageEditorSaving::SaveOutcome outcome = ImageEditorSaving::save(input, writer);
        if (outcome.asCopy && outcome.written) *source = *outcome.written;
        return outcome;
    };
    // On the save line: quitting waits for every save asked for, and one
    // asked for before the editor closed is still written though nobody is
    // left to be told.
    ++m_savesInFlight;
    // The host outlives the editor: a save that ends after the editor closed
    // still puts its entry in the history.
    ImageEditorHost *host = m_host;
    // The callback is tied to the host's lifetime object when there is one and to this controller
    // otherwise. The QPointer then tells whether the editor is still there.
    QObject *hostLife = host ? host->lifetime() : nullptr;
    runFileWorkOffGuiThread(saveLine(), hostLife ? hostLife : this, std::move(work),
                            [self = QPointer<ImageEditorController>(this), host, hostLife, sourceName = m_session.fileName,
                             saved = currentState()](const ImageEditorSaving::SaveOutcome &outcome) {
                                if (self) {
                                    self->finishSave(outcome, saved);
                                    return;
                                }
                                // The editor is gone, so status and session are skipped and only
                                // the history entry is made, using the name captured when the save
                                // was asked for.
                                if (hostLife && outcome.written)
                                    recordSaveIn(*host, outcome.image, *outcome.written,
                                                 outcome.asCopy ? std::optional(sourceName) : std::nullopt,
                                                 !outcome.asCopy);
                            });
}

// Acts on a waiting close only after the last save. With two in flight, the first brings the count
// to 1 and returns, and the second brings it to 0 and goes on. The count drops before anything
// else, as done would otherwise put the close off again. The exchange resets the request before it
// is carried out, so it is used once.
void ImageEditorController::finishSave(const ImageEditorSaving::SaveOutcome &outcome, const SavedState &saved)
{
    --m_savesInFlight;
    applySave(outcome, saved);
    if (isSaving()) return;
    switch (std::exchange(m_afterSaving, AfterSaving::stayOpen)) {
    case AfterSaving::stayOpen: break;
    case AfterSaving::closeIfSaved:
        if (!hasUnsavedChanges()) done();
        break;
    case AfterSaving::ask: emit doneRequested(); break;
    // Closes whatever the outcome, unlike closeIfSaved, which checks for unsaved changes first.
    case AfterSaving::close: done(); break;
    }
}

// Failures return before m_saved is touched, so the edits go on counting as unsaved.
void ImageEditorController::applySave(const ImageEditorSaving::SaveOutcome &outcome, const SavedState &saved)
{
    if (!outcome.rendered) {
        setStatusMessage(QStringLiteral("Save failed"));
        return;
    }
    if (!outcome.written) {
        setStatusMessage(outcome.asCopy ? QStringLiteral("Couldn’t save a copy") : QStringLiteral("Save failed"));
        return;
    }
    const QString &path = *outcome.written;
    if (outcome.asCopy) {
        // Recorded before the session takes over the new name, so the entry names the file the
        // copy was made from. From then on the session belongs to the copy.
        recordSave(outcome.image, path, m_session.fileName, false);
        m_session.sourceURL = path;
        m_session.fileName = QFileInfo(path).fileName();
    } else {
        recordSave(outcome.image, path, std::nullopt, true);
    }
    // The state captured when the save was asked for, not the present one, so edits made while it
    // was being written remain unsaved.
    m_saved = saved;
    setStatusMessage(outcome.asCopy ? QStringLiteral("Saved a copy as ") + m_session.fileName : QStringLiteral("Saved"));
}

void ImageEditorController::startAreaRecognition()
{
    m_session.tool = AnnotationTool::ocrArea;
    setStatusMessage(QStringLiteral("Drag an area to copy text from"));
}

void ImageEditorController::recognizeText(const std::optional<QRectF> &rect)
{
    if (!m_session.baseImage) return;
    ++m_recognitions;
    // The watcher is the controller's child: once the editor is gone, so is
    // the watcher, and the result touches neither status nor clipboard.
    auto *watcher = new QFutureWatcher<std::expected<ImageOCRService::Result, ImageOCRService::Error>>(this);
    // Connected before setFuture, so a result that is ready at once is not missed. The watcher is
    // released with deleteLater because this code runs inside its own signal, and the count drops
    // before the signals below so listeners see the new value.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        const auto result = watcher->result();
        watcher->deleteLater();
        --m_recognitions;
        if (!result) setStatusMessage(ImageOCRService::failureText(result.error()));
        else if (result->text.isEmpty()) setStatusMessage(QStringLiteral("No text found"));
        else {
            QGuiApplication::clipboard()->setText(result->text);
            setStatusMessage(QStringLiteral("OCR copied (") + QString::number(characterCount(result->text))
                             + QStringLiteral(" chars)"));
        }
        emit recognitionFinished();
    });
    watcher->setFuture(ImageOCRService::recognizeText(*m_session.baseImage, rect));
}

// While a save is running, the close is only noted and finishSave calls done again after the last
// one. Otherwise the host is asked to close the editor; without a host nothing happens.
void ImageEditorController::done()
{
    if (isSaving()) {
        afterSaving(AfterSaving::close);
        return;
    }
    if (m_host) m_host->closeEditor();
}
