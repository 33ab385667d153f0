// The camera bubble's edits: keyframes written at the playhead, the drag,
// their undo steps and the still of the paused frame with the bubble.
#include "clipeditor/ClipEditorModel.h"

#include "history/CompanionFiles.h"
#include "media/VideoFrameReader.h"
#include "media/WebcamPiPEditProject.h"
#include "media/WebcamPiPPreviewStill.h"
#include "platform/OffGuiThread.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {
// A keyframe this close to the playhead is the one an edit changes.
constexpr double kKeyframeTolerance = 0.15;
// Milliseconds between a request for a still and the start of its rendering, which gives a newer
// request time to outdate it.
constexpr int kStillDelayMs = 280;
// Passed to the renderer as the bound for the still's larger side.
constexpr int kStillLargestSide = 960;

// Sets just an id and a time; the other settings keep the defaults of WebcamPiPKeyframe.
WebcamPiPKeyframe defaultKeyframe(double time)
{
    WebcamPiPKeyframe k;
    k.id = QUuid::createUuid();
    k.time = time;
    return k;
}
}  // namespace

std::optional<WebcamPiPCompositor::Style> ClipEditorModel::pipStyleAtPlayhead() const
{
    if (!m_session.pipEdit) return std::nullopt;
    return m_session.pipEdit->styleAt(m_playhead);
}

// Always returns a keyframe, so callers need no empty case: the one in force at the playhead, else
// a default that isn't stored in the project. A negative playhead is taken as 0.
WebcamPiPKeyframe ClipEditorModel::currentPiPKeyframe() const
{
    if (!m_session.pipEdit) return defaultKeyframe(0);
    if (auto k = WebcamPiPEditProject::keyframeAt(m_session.pipEdit->keyframes, m_playhead)) return *k;
    return defaultKeyframe(std::max(m_playhead, 0.0));
}

// Project edits and bubble edits have separate histories, so either one having a step is enough.
bool ClipEditorModel::canUndo() const { return !m_history.undoStack.empty() || !m_pipUndo.empty(); }
bool ClipEditorModel::canRedo() const { return !m_history.redoStack.empty() || !m_pipRedo.empty(); }

void ClipEditorModel::recordProjectUndo()
{
    m_history.record(m_session.project);
    // Project and bubble steps draw their numbers from one counter. If the project stack ends with
    // 4 and the bubble stack with 5, the bubble edit came later; this is what keeps the two
    // histories in one order.
    m_projectUndoSeq.push_back(++m_stepSequence);
    // The project history drops its oldest steps past its limit.
    while (m_projectUndoSeq.size() > m_history.undoStack.size()) m_projectUndoSeq.erase(m_projectUndoSeq.begin());
    // A new edit ends every redo, the bubble's included, or a redo could bring back a state from
    // before this edit.
    m_projectRedoSeq.clear();
    m_pipRedo.clear();
}

void ClipEditorModel::recordPiPUndo()
{
    // Stores the whole bubble project as it is now, so this must be called before the change is
    // made.
    m_pipUndo.push_back({++m_stepSequence, m_session.pipEdit});
    if (m_pipUndo.size() > ClipProjectHistory::kLimit) m_pipUndo.erase(m_pipUndo.begin());
    // Clears the redo side of both histories, for the same reason as in recordProjectUndo.
    m_pipRedo.clear();
    m_history.redoStack.clear();
    m_projectRedoSeq.clear();
}

// Undo and redo are one exchange with the stacks swapped. Returns false, with nothing touched,
// when there is no step to take.
bool ClipEditorModel::applyPiPHistoryStep(bool undo)
{
    auto &from = undo ? m_pipUndo : m_pipRedo;
    auto &to = undo ? m_pipRedo : m_pipUndo;
    if (from.empty()) return false;
    PiPStep step = from.back();
    from.pop_back();
    // The state being left goes to the other stack under the same number, so the step keeps its
    // place among the project's steps however often it is undone and redone.
    to.push_back({step.sequence, m_session.pipEdit});
    m_session.pipEdit = step.edit;
    m_statusMessage = undo ? QStringLiteral("Undone") : QStringLiteral("Redone");
    emit changed();
    schedulePersist();
    refreshPiPPreviewStill();
    return true;
}

// The setters below all go through here. It works on a copy of the project, lets change alter one
// keyframe, and then records undo, stores, announces and persists only if the copy differs.
void ClipEditorModel::editPiPKeyframe(const std::function<void(WebcamPiPKeyframe &)> &change, bool persist,
                                      bool refreshPreview)
{
    if (!m_session.pipEdit) return;
    WebcamPiPEditProject edit = *m_session.pipEdit;
    // The keyframe the edit lands on is the one it starts from: an edit
    // just before a later keyframe keeps that keyframe's own settings.
    std::optional<WebcamPiPKeyframe> base;
    // Picks the nearest keyframe in reach. With the playhead at 2.00 and keyframes at 1.95 and
    // 2.10, both lie within 0.15, and the one at 1.95 is chosen.
    for (const WebcamPiPKeyframe &k : edit.keyframes)
        if (std::abs(k.time - m_playhead) <= kKeyframeTolerance &&
            (!base || std::abs(k.time - m_playhead) < std::abs(base->time - m_playhead)))
            base = k;
    // Nothing in reach: the new keyframe starts from the settings in force at the playhead, so an
    // edit changes one property and leaves the rest of the bubble as it looks there.
    if (!base) base = WebcamPiPEditProject::keyframeAt(edit.keyframes, m_playhead);
    WebcamPiPKeyframe k = base.value_or(defaultKeyframe(m_playhead));
    // The copy needs its own id, because removal finds keyframes by id and a shared one would
    // match the keyframe it was copied from.
    k.id = QUuid::createUuid();
    k.time = m_playhead;
    change(k);
    // Replace the keyframe chosen above, not merely the first one in reach.
    if (base && std::abs(base->time - m_playhead) <= kKeyframeTolerance) {
        for (WebcamPiPKeyframe &existing : edit.keyframes)
            if (existing.id == base->id) {
                // The changed keyframe keeps its id and its time: edited from 2.00, the one at
                // 1.95 stays at 1.95. This also lets a change that alters nothing compare equal
                // below.
                k.id = existing.id;
                k.time = existing.time;
                existing = k;
            }
        std::stable_sort(edit.keyframes.begin(), edit.keyframes.end(),
                         [](const WebcamPiPKeyframe &a, const WebcamPiPKeyframe &b) { return a.time < b.time; });
    } else {
        edit.keyframes = WebcamPiPEditProject::upsertKeyframe(k, edit.keyframes, kKeyframeTolerance);
    }
    // Setting a value that is already set ends here, without an undo step, a save or a new status.
    if (edit == *m_session.pipEdit) return;
    // A drag is one undo step: recorded when it begins.
    if (!m_isDraggingPip || m_pipUndo.empty() || m_pipUndo.back().sequence != m_stepSequence) recordPiPUndo();
    m_session.pipEdit = edit;
    m_statusMessage = edit.keyframes.size() == 1
                          ? QStringLiteral("PiP updated")
                          : QStringLiteral("Keyframe at ") + formatClipTime(m_playhead) + QStringLiteral(" · ") +
                                QString::number(edit.keyframes.size()) + QStringLiteral(" total");
    emit changed();
    if (persist) schedulePersist();
    if (refreshPreview) refreshPiPPreviewStill();
}

void ClipEditorModel::setPiPCorner(WebcamPiPLayout::Corner corner, bool persist, bool refreshPreview)
{
    editPiPKeyframe([corner](WebcamPiPKeyframe &k) {
        k.corner = rawValue(corner);
        // A preset corner drops the free position, so no stale coordinates stay beside it. The
        // custom corner leaves them for setPiPCustomPosition to fill in.
        if (corner != WebcamPiPLayout::Corner::custom) {
            k.normalizedX.reset();
            k.normalizedY.reset();
        }
    }, persist, refreshPreview);
}

void ClipEditorModel::setPiPSize(WebcamPiPLayout::SizePreset size, bool persist, bool refreshPreview)
{
    editPiPKeyframe([size](WebcamPiPKeyframe &k) { k.size = rawValue(size); }, persist, refreshPreview);
}

void ClipEditorModel::setPiPShape(WebcamPiPShape shape, bool persist, bool refreshPreview)
{
    editPiPKeyframe([shape](WebcamPiPKeyframe &k) { k.shape = rawValue(shape); }, persist, refreshPreview);
}

void ClipEditorModel::setPiPBackground(WebcamPiPBackground background, bool persist, bool refreshPreview)
{
    editPiPKeyframe([background](WebcamPiPKeyframe &k) { k.background = rawValue(background); }, persist,
                    refreshPreview);
}

void ClipEditorModel::setPiPBorderWidth(double width, bool persist, bool refreshPreview)
{
    // Clamping would let a NaN through, since every comparison with it is false, so it is refused
    // first. Finite values are limited: 15 becomes 12 and -1 becomes 0.
    if (!std::isfinite(width)) return;
    editPiPKeyframe([width](WebcamPiPKeyframe &k) { k.borderWidth = std::clamp(width, 0.0, 12.0); }, persist,
                    refreshPreview);
}

void ClipEditorModel::setPiPBorderStyle(WebcamPiPBorderStyle style, bool persist, bool refreshPreview)
{
    editPiPKeyframe([style](WebcamPiPKeyframe &k) { k.borderStyle = rawValue(style); }, persist, refreshPreview);
}

void ClipEditorModel::setPiPBorderColor(const QString &text, bool persist, bool refreshPreview)
{
    // Takes exactly six hex digits with or without the hash: "#1e90ff" is stored as "1E90FF",
    // while the short form "#fff" is ignored and leaves the colour as it was.
    static const QRegularExpression hex(QStringLiteral("^#?([0-9A-Fa-f]{6})$"));
    const auto match = hex.match(text.trimmed());
    if (!match.hasMatch()) return;
    const QString colour = match.captured(1).toUpper();
    editPiPKeyframe([colour](WebcamPiPKeyframe &k) { k.borderColorHex = colour; }, persist, refreshPreview);
}

void ClipEditorModel::setPiPMirror(bool mirror, bool persist, bool refreshPreview)
{
    editPiPKeyframe([mirror](WebcamPiPKeyframe &k) { k.mirror = mirror; }, persist, refreshPreview);
}

void ClipEditorModel::setPiPHidden(bool hidden, bool persist, bool refreshPreview)
{
    editPiPKeyframe([hidden](WebcamPiPKeyframe &k) { k.hidden = hidden; }, persist, refreshPreview);
}

void ClipEditorModel::setPiPCustomPosition(double x, double y, bool persist, bool refreshPreview)
{
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    // Positions are fractions from 0 to 1, so a drag past the edge, say 1.2, stops at 1.
    x = std::clamp(x, 0.0, 1.0);
    y = std::clamp(y, 0.0, 1.0);
    editPiPKeyframe([x, y](WebcamPiPKeyframe &k) {
        k.corner = rawValue(WebcamPiPLayout::Corner::custom);
        k.normalizedX = x;
        k.normalizedY = y;
    }, persist, refreshPreview);
}

void ClipEditorModel::removeKeyframeAtPlayhead()
{
    if (!m_session.pipEdit) return;
    const auto k = WebcamPiPEditProject::keyframeAt(m_session.pipEdit->keyframes, m_playhead);
    // The last keyframe can't be removed, so an existing bubble project never loses its only
    // settings this way.
    if (!k || m_session.pipEdit->keyframes.size() < 2) return;
    // Before the removal, because the step copies the project as it stands.
    recordPiPUndo();
    m_session.pipEdit->keyframes = WebcamPiPEditProject::removeKeyframe(k->id, m_session.pipEdit->keyframes);
    // Raised before the flush. A removal is flushed at once, where the setters only schedule a
    // save.
    m_pipEditPending = true;
    flushPersist();
    m_statusMessage = QStringLiteral("Removed keyframe");
    emit changed();
    refreshPiPPreviewStill();
}

// Called for each move of a drag. The first call opens the undo step; the later ones overwrite the
// position without adding steps.
void ClipEditorModel::pipDragChanged(double normalizedX, double normalizedY)
{
    if (m_isPlaying || !m_canEditPiP) return;
    if (!m_isDraggingPip) {
        m_isDraggingPip = true;
        // The whole drag is one undo step.
        recordPiPUndo();
    }
    // Neither saved nor rendered for each move: pipDragEnded does both once.
    setPiPCustomPosition(normalizedX, normalizedY, false, false);
    emit changed();
}

void ClipEditorModel::pipDragEnded()
{
    const bool dragged = m_isDraggingPip;
    // Lowered before the still is asked for, because refreshPiPPreviewStill does nothing during a
    // drag. The former value is kept above to tell a real drag from a stray end.
    m_isDraggingPip = false;
    // A drag that wrote nothing leaves no empty undo step behind.
    if (dragged && !m_pipUndo.empty() && m_pipUndo.back().edit == m_session.pipEdit) m_pipUndo.pop_back();
    schedulePersist();
    emit changed();
    refreshPiPPreviewStill();
}

void ClipEditorModel::refreshPiPPreviewStill()
{
    // The still shows the bubble: not before the outline can be drawn over it.
    if (!m_canEditPiP || m_isPlaying || m_isDraggingPip || !pipLayoutKnown()) return;
    // Each request gets a new number, and a result whose number is no longer the current one is
    // thrown away. Slow renders that finish out of order thus can't replace a newer still.
    const int generation = ++m_previewGeneration;
    // Style, time and paths are taken now and passed by value, so the worker reads nothing from
    // the model and the still matches the moment of the request.
    const auto style = pipStyleAtPlayhead();
    const double t = m_playhead;
    const QString source = m_session.sourceURL;
    const QString camera = companionfiles::webcamSidecarURL(source);
    // A renderer set on the model takes the place of the compositor's own.
    StillRenderer render = m_stillRenderer ? m_stillRenderer : StillRenderer(&WebcamPiPCompositor::renderPiPPreviewImage);
    QPointer<ClipEditorModel> self(this);
    QTimer::singleShot(kStillDelayMs, this, [self, generation, style, t, source, camera, render] {
        if (!self) return;
        // Without a style there is nothing to render, so the old still is cleared, unless a newer
        // request has taken over.
        if (!style) {
            if (self->m_previewGeneration == generation) {
                self->m_pipPreviewImage = QImage();
                emit self->changed();
            }
            return;
        }
        runOffGuiThread(self.data(), [=] { return render(source, camera, *style, t, kStillLargestSide); },
                        [self, generation](const QImage &still) {
                            if (!self || self->m_previewGeneration != generation) return;
                            // Playback or a drag may have begun while the worker was rendering,
                            // and neither raises the generation, so both are checked again.
                            if (self->m_isPlaying || self->m_isDraggingPip) return;
                            self->m_pipPreviewImage = still;
                            emit self->changed();
                        });
    });
}

// Opens the camera movie on a worker, as that reads a file, and brings back only its width divided
// by its height. 0 stands for any failure.
void ClipEditorModel::probeWebcamAspect()
{
    if (!m_canEditPiP) return;
    const QString camera = companionfiles::webcamSidecarURL(m_session.sourceURL);
    QPointer<ClipEditorModel> self(this);
    runOffGuiThread(this, [camera]() -> double {
        auto reader = VideoFrameReader::open(camera);
        if (!reader) return 0;
        const QSize size = (*reader)->displaySize();
        // Keeps a zero height out of the division below. The cast makes it a fraction: 1280 by 720
        // gives about 1.78, not 1.
        if (size.width() <= 0 || size.height() <= 0) return 0;
        return double(size.width()) / size.height();
    }, [self](double aspect) {
        if (!self) return;
        // A camera movie that can't be read keeps the 16:9 guess: no still
        // can be made of it either, and the outline is all there is to drag.
        if (aspect > 0 && std::isfinite(aspect)) self->m_webcamAspect = aspect;
        // Set after a failed read too: it says that the probe is over, not that a size was found.
        // It comes before the request for the still, which waits until the layout is known.
        self->m_webcamAspectRead = true;
        emit self->changed();
        self->refreshPiPPreviewStill();
    });
}
