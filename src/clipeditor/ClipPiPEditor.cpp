/*
 * Turns changes to the camera bubble into keyframe edits at the playhead, with undo steps, delayed
 * saves and a fresh preview still. The setters all go through editKeyframe, which works on a copy
 * of the session's project and puts it back only if something changed. Saving happens on a file
 * worker from a copy; m_pending, m_queued and m_stored tell how far the latest edit has come.
 * Stills are rendered off the GUI thread too, and a generation count discards those that were
 * overtaken.
 */
#include "clipeditor/ClipPiPEditor.h"

#include "clipeditor/ClipSidecarFiles.h"
#include "shared/CompanionFiles.h"
#include "media/ClipProjectHistory.h"
#include "media/VideoFrameReader.h"
#include "shared/WebcamPiPEditProject.h"
#include "media/WebcamPiPPreviewStill.h"
#include "platform/OffGuiThread.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace {
// A keyframe this close to the playhead is the one an edit changes.
constexpr double kKeyframeTolerance = 0.15;
constexpr int kStillDelayMs = 280;
constexpr int kStillLargestSide = 960;
// Each new request starts this wait over, so a run of quick edits is saved once, after the last of
// them, unless flush cuts the wait short.
constexpr int kPersistDelayMs = 350;

WebcamPiPKeyframe defaultKeyframe(double time)
{
    WebcamPiPKeyframe k;
    k.id = QUuid::createUuid();
    k.time = time;
    return k;
}
}  // namespace

ClipPiPEditor::ClipPiPEditor(ClipEditorSession &session, Host host, QObject *parent)
    : QObject(parent), m_session(session), m_host(std::move(host))
{
    m_stored = m_session.pipEdit;
    // What the session found beside the movie, read before the editor opened.
    m_canEdit = m_session.pipEdit.has_value() && m_session.webcamMovieFound;
    m_persistTimer = new QTimer(this);
    m_persistTimer->setSingleShot(true);
    m_persistTimer->setInterval(kPersistDelayMs);
    connect(m_persistTimer, &QTimer::timeout, this, &ClipPiPEditor::persist);
}

ClipPiPEditor::~ClipPiPEditor() = default;

std::optional<WebcamPiPCompositor::Style> ClipPiPEditor::styleAtPlayhead() const
{
    if (!m_session.pipEdit) return std::nullopt;
    return m_session.pipEdit->styleAt(m_host.playhead());
}

WebcamPiPKeyframe ClipPiPEditor::currentKeyframe() const
{
    const double playhead = m_host.playhead();
    if (!m_session.pipEdit) return defaultKeyframe(0);
    if (auto k = WebcamPiPEditProject::keyframeAt(m_session.pipEdit->keyframes, playhead)) return *k;
    return defaultKeyframe(std::max(playhead, 0.0));
}

std::optional<quint64> ClipPiPEditor::undoSequence() const
{
    if (m_undo.empty()) return std::nullopt;
    return m_undo.back().sequence;
}

std::optional<quint64> ClipPiPEditor::redoSequence() const
{
    if (m_redo.empty()) return std::nullopt;
    return m_redo.back().sequence;
}

// Must run before the project is changed, because the step stores the project as it stands now.
// Once the list outgrows the limit its oldest step goes. The redo steps are cleared, since they
// lead on from a state that the new edit replaces.
void ClipPiPEditor::recordUndo()
{
    m_undo.push_back({m_host.nextStep(), m_session.pipEdit});
    if (m_undo.size() > ClipProjectHistory::kLimit) m_undo.erase(m_undo.begin());
    m_redo.clear();
    emit undoStepRecorded();
}

// Swaps the current project with the stored one: the step moves to the other list under its old
// number, now holding what the session had. Undoing step 7 thus leaves a step 7 to redo, and its
// place among the project's own steps is kept.
bool ClipPiPEditor::applyHistoryStep(bool undo)
{
    auto &from = undo ? m_undo : m_redo;
    auto &to = undo ? m_redo : m_undo;
    if (from.empty()) return false;
    Step step = from.back();
    from.pop_back();
    to.push_back({step.sequence, m_session.pipEdit});
    m_session.pipEdit = step.edit;
    emit status(undo ? QStringLiteral("Undone") : QStringLiteral("Redone"));
    emit changed();
    schedulePersist();
    refreshPreviewStill();
    return true;
}

// Applies `change` to the keyframe nearest the playhead if one is in reach, else to a copy of the
// one in effect there (or a default), placed at the playhead. With keyframes at 2.0 and 2.2 s and
// the playhead at 2.12 s, the distances are 0.12 and 0.08, so the one at 2.2 is edited and stays
// at 2.2. At 3.0 s neither is in reach and a new keyframe is written at 3.0.
void ClipPiPEditor::editKeyframe(const std::function<void(WebcamPiPKeyframe &)> &change, bool persist,
                                 bool refreshPreview)
{
    if (!m_session.pipEdit) return;
    const double playhead = m_host.playhead();
    WebcamPiPEditProject edit = *m_session.pipEdit;
    // The keyframe the edit lands on is the one it starts from: an edit
    // just before a later keyframe keeps that keyframe's own settings.
    std::optional<WebcamPiPKeyframe> base;
    for (const WebcamPiPKeyframe &k : edit.keyframes)
        if (std::abs(k.time - playhead) <= kKeyframeTolerance &&
            (!base || std::abs(k.time - playhead) < std::abs(base->time - playhead)))
            base = k;
    if (!base) base = WebcamPiPEditProject::keyframeAt(edit.keyframes, playhead);
    WebcamPiPKeyframe k = base.value_or(defaultKeyframe(playhead));
    k.id = QUuid::createUuid();
    k.time = playhead;
    change(k);
    // Replace the keyframe chosen above, not merely the first one in reach.
    if (base && std::abs(base->time - playhead) <= kKeyframeTolerance) {
        for (WebcamPiPKeyframe &existing : edit.keyframes)
            if (existing.id == base->id) {
                // With the old id and time kept, setting a field to the value it already has
                // leaves the project equal, and the comparison below then ends the edit with no
                // undo step, signal or save.
                k.id = existing.id;
                k.time = existing.time;
                existing = k;
            }
        std::stable_sort(edit.keyframes.begin(), edit.keyframes.end(),
                         [](const WebcamPiPKeyframe &a, const WebcamPiPKeyframe &b) { return a.time < b.time; });
    } else {
        edit.keyframes = WebcamPiPEditProject::upsertKeyframe(k, edit.keyframes, kKeyframeTolerance);
    }
    if (edit == *m_session.pipEdit) return;
    // A drag is one undo step: recorded when it begins.
    if (!m_isDragging || m_undo.empty() || m_undo.back().sequence != m_host.lastStep()) recordUndo();
    // The undo step had to be recorded before this assignment, while the session still held the
    // old project. During a drag dragChanged has already recorded one, so another is added only if
    // that one is no longer the newest given out.
    m_session.pipEdit = edit;
    emit status(edit.keyframes.size() == 1
                    ? QStringLiteral("PiP updated")
                    : QStringLiteral("Keyframe at ") + formatClipTime(playhead) + QStringLiteral(" · ") +
                          QString::number(edit.keyframes.size()) + QStringLiteral(" total"));
    emit changed();
    if (persist) schedulePersist();
    if (refreshPreview) refreshPreviewStill();
}

void ClipPiPEditor::setCorner(WebcamPiPLayout::Corner corner, bool persist, bool refreshPreview)
{
    editKeyframe([corner](WebcamPiPKeyframe &k) {
        k.corner = rawValue(corner);
        if (corner != WebcamPiPLayout::Corner::custom) {
            k.normalizedX.reset();
            k.normalizedY.reset();
        }
    }, persist, refreshPreview);
}

void ClipPiPEditor::setSize(WebcamPiPLayout::SizePreset size, bool persist, bool refreshPreview)
{
    editKeyframe([size](WebcamPiPKeyframe &k) { k.size = rawValue(size); }, persist, refreshPreview);
}

void ClipPiPEditor::setShape(WebcamPiPShape shape, bool persist, bool refreshPreview)
{
    editKeyframe([shape](WebcamPiPKeyframe &k) { k.shape = rawValue(shape); }, persist, refreshPreview);
}

void ClipPiPEditor::setBackground(WebcamPiPBackground background, bool persist, bool refreshPreview)
{
    editKeyframe([background](WebcamPiPKeyframe &k) { k.background = rawValue(background); }, persist,
                 refreshPreview);
}

void ClipPiPEditor::setBorderWidth(double width, bool persist, bool refreshPreview)
{
    // std::clamp hands NaN straight back, so it has to be turned away first; infinity is refused
    // too rather than cut to 12. A finite 20 is stored as 12.
    if (!std::isfinite(width)) return;
    editKeyframe([width](WebcamPiPKeyframe &k) { k.borderWidth = std::clamp(width, 0.0, 12.0); }, persist,
                 refreshPreview);
}

void ClipPiPEditor::setBorderStyle(WebcamPiPBorderStyle style, bool persist, bool refreshPreview)
{
    editKeyframe([style](WebcamPiPKeyframe &k) { k.borderStyle = rawValue(style); }, persist, refreshPreview);
}

void ClipPiPEditor::setBorderColor(const QString &text, bool persist, bool refreshPreview)
{
    static const QRegularExpression hex(QStringLiteral("^#?([0-9A-Fa-f]{6})$"));
    const auto match = hex.match(text.trimmed());
    if (!match.hasMatch()) return;
    const QString colour = match.captured(1).toUpper();
    editKeyframe([colour](WebcamPiPKeyframe &k) { k.borderColorHex = colour; }, persist, refreshPreview);
}

void ClipPiPEditor::setMirror(bool mirror, bool persist, bool refreshPreview)
{
    editKeyframe([mirror](WebcamPiPKeyframe &k) { k.mirror = mirror; }, persist, refreshPreview);
}

void ClipPiPEditor::setHidden(bool hidden, bool persist, bool refreshPreview)
{
    editKeyframe([hidden](WebcamPiPKeyframe &k) { k.hidden = hidden; }, persist, refreshPreview);
}

void ClipPiPEditor::setCustomPosition(double x, double y, bool persist, bool refreshPreview)
{
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    x = std::clamp(x, 0.0, 1.0);
    y = std::clamp(y, 0.0, 1.0);
    editKeyframe([x, y](WebcamPiPKeyframe &k) {
        k.corner = rawValue(WebcamPiPLayout::Corner::custom);
        k.normalizedX = x;
        k.normalizedY = y;
    }, persist, refreshPreview);
}

void ClipPiPEditor::removeKeyframeAtPlayhead()
{
    if (!m_session.pipEdit) return;
    const auto k = WebcamPiPEditProject::keyframeAt(m_session.pipEdit->keyframes, m_host.playhead());
    if (!k || m_session.pipEdit->keyframes.size() < 2) return;
    recordUndo();
    m_session.pipEdit->keyframes = WebcamPiPEditProject::removeKeyframe(k->id, m_session.pipEdit->keyframes);
    // Marks the removal as unsaved, so persist goes ahead even if the result equals a project
    // already queued or stored. It also normalizes the session's project, so the signal below
    // announces the final form.
    m_pending = true;
    flush();
    emit status(QStringLiteral("Removed keyframe"));
    emit changed();
    refreshPreviewStill();
}

void ClipPiPEditor::dragChanged(double normalizedX, double normalizedY)
{
    if (m_host.isPlaying() || !m_canEdit) return;
    if (!m_isDragging) {
        m_isDragging = true;
        // The whole drag is one undo step.
        recordUndo();
    }
    setCustomPosition(normalizedX, normalizedY, false, false);
    emit changed();
}

void ClipPiPEditor::dragEnded()
{
    const bool dragged = m_isDragging;
    // Cleared first because refreshPreviewStill does nothing while a drag is under way.
    m_isDragging = false;
    // A drag that wrote nothing leaves no empty undo step behind.
    if (dragged && !m_undo.empty() && m_undo.back().edit == m_session.pipEdit) m_undo.pop_back();
    schedulePersist();
    emit changed();
    refreshPreviewStill();
}

void ClipPiPEditor::dropPreviewStill()
{
    m_previewImage = QImage();
    // A render under way isn't stopped; the higher count makes its result fail the check when it
    // arrives.
    ++m_previewGeneration;
}

void ClipPiPEditor::refreshPreviewStill()
{
    // The still shows the bubble: not before the outline can be drawn over it.
    if (!m_canEdit || m_host.isPlaying() || m_isDragging || !layoutKnown()) return;
    // A result is kept only if nothing has raised this count since. Style, time and paths are
    // copied now, so the still shows the state at the request, not when the timer fires.
    const int generation = ++m_previewGeneration;
    const auto style = styleAtPlayhead();
    const double t = m_host.playhead();
    const QString source = m_session.sourceURL;
    const QString camera = companionfiles::webcamSidecarURL(source);
    StillRenderer render = m_stillRenderer ? m_stillRenderer : StillRenderer(&WebcamPiPCompositor::renderPiPPreviewImage);
    QPointer<ClipPiPEditor> self(this);
    QTimer::singleShot(kStillDelayMs, this, [self, generation, style, t, source, camera, render] {
        if (!self) return;
        if (!style) {
            if (self->m_previewGeneration == generation) {
                self->m_previewImage = QImage();
                emit self->changed();
            }
            return;
        }
        runOffGuiThread(self.data(), [=] { return render(source, camera, *style, t, kStillLargestSide); },
                        [self, generation](const QImage &still) {
                            if (!self || self->m_previewGeneration != generation) return;
                            // Playback or a drag may have begun since the request without raising
                            // the count, so both are asked again here.
                            if (self->m_host.isPlaying() || self->m_isDragging) return;
                            self->m_previewImage = still;
                            emit self->changed();
                        });
    });
}

void ClipPiPEditor::probeWebcamAspect()
{
    if (!m_canEdit) return;
    const QString camera = companionfiles::webcamSidecarURL(m_session.sourceURL);
    QPointer<ClipPiPEditor> self(this);
    // 0 stands for a camera movie that can't be read. The width is made a double before dividing,
    // or 1280 by 720 would come out as 1 instead of 1.78.
    runOffGuiThread(this, [camera]() -> double {
        auto reader = VideoFrameReader::open(camera);
        if (!reader) return 0;
        const QSize size = (*reader)->displaySize();
        if (size.width() <= 0 || size.height() <= 0) return 0;
        return double(size.width()) / size.height();
    }, [self](double aspect) {
        if (!self) return;
        // A camera movie that can't be read keeps the 16:9 guess: no still
        // can be made of it either, and the outline is all there is to drag.
        if (aspect > 0 && std::isfinite(aspect)) self->m_webcamAspect = aspect;
        // Set even when reading failed, because layoutKnown waits for it and no outline or still
        // would appear otherwise. It comes before the refresh, which returns early while the
        // layout is unknown.
        self->m_webcamAspectRead = true;
        emit self->changed();
        self->refreshPreviewStill();
    });
}

void ClipPiPEditor::schedulePersist()
{
    // The save is owed even when undo has brought back what m_stored holds: the undone edit may
    // already be on its way to disk, and this one must be written after it.
    m_pending = true;
    m_persistTimer->start();
}

void ClipPiPEditor::persist()
{
    if (!m_session.pipEdit) return;
    // No edit since the last save, written or on its way.
    if (!m_pending && (m_session.pipEdit == m_stored || m_session.pipEdit == m_queued)) return;
    WebcamPiPEditProject edit = *m_session.pipEdit;
    // Normalized before it is kept, so that the session, m_queued and the copy being written are
    // the same project and later comparisons between them hold.
    edit.normalize();
    m_session.pipEdit = edit;
    m_queued = edit;
    m_pending = false;
    const QString source = m_session.sourceURL;
    QPointer<ClipPiPEditor> self(this);
    runFileWorkOffGuiThread(
        clipSidecarFiles(), this, [edit, source] { return edit.save(source).has_value(); },
        [self, edit](bool ok) {
            if (!self) return;
            if (ok) {
                self->m_stored = edit;
                return;
            }
            // A failed write keeps the edit in memory; the next edit or
            // flush tries again.
            if (self->m_queued == edit) self->m_queued.reset();
            // m_queued is forgotten only if no newer edit has replaced it; the pending mark makes
            // the next persist write even a project that hasn't changed since.
            self->m_pending = true;
        });
}

void ClipPiPEditor::flush()
{
    m_persistTimer->stop();
    persist();
}
