/*
 * Owns the session that the preview, the camera bubble and the captions edit in place, and funnels
 * their signals into one `changed`. An edit at the playhead records the current project as an undo
 * step, changes it, and ends in finishTrimEdit, which sets the status and asks the preview to
 * resync. Project and bubble steps draw their numbers from the one counter m_stepSequence, and
 * undo and redo compare those numbers to choose which history moves. Because of that,
 * m_projectUndoSeq and m_projectRedoSeq must change together with the stacks of m_history.
 */
#include "clipeditor/ClipEditorModel.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

ClipEditorModel::ClipEditorModel(ClipEditorSession session, PlayerFactory players, QObject *parent)
    : QObject(parent), m_session(std::move(session))
{
    // Made before the other parts, because the closures handed to them call through m_playback.
    m_playback = std::make_unique<ClipPlayback>(m_session, std::move(players));
    const auto playhead = [this] { return m_playback->playhead(); };
    // The bubble takes its step numbers from the model's counter through nextStep, which keeps
    // them unique across both histories.
    m_pip = std::make_unique<ClipPiPEditor>(
        m_session,
        ClipPiPEditor::Host{.playhead = playhead,
                            .isPlaying = [this] { return m_playback->isPlaying(); },
                            .videoSizeRead = [this] { return m_playback->videoSizeRead(); },
                            .nextStep = [this] { return ++m_stepSequence; },
                            .lastStep = [this] { return m_stepSequence; }});
    m_captions = std::make_unique<ClipCaptionsEditor>(
        m_session, ClipCaptionsEditor::Host{.playhead = playhead, .isExporting = [this] { return m_isExporting; }});
    // Every change of a part is followed by its `changed`: the status only
    // takes the text.
    connect(m_pip.get(), &ClipPiPEditor::status, this, [this](const QString &message) { m_statusMessage = message; });
    connect(m_captions.get(), &ClipCaptionsEditor::status, this,
            [this](const std::optional<QString> &message) { m_statusMessage = message; });
    connect(m_playback.get(), &ClipPlayback::status, this,
            [this](const QString &message) { m_statusMessage = message; });
    connect(m_pip.get(), &ClipPiPEditor::changed, this, &ClipEditorModel::changed);
    connect(m_playback.get(), &ClipPlayback::changed, this, &ClipEditorModel::changed);
    // The caption field follows the playhead before anything else reacts;
    // the still of the bubble is asked for after.
    connect(m_playback.get(), &ClipPlayback::playheadMoved, this, [this] {
        m_captions->syncEditor();
        emit changed();
        m_pip->refreshPreviewStill();
    });
    // The still shows only while paused: playing shows the live picture.
    connect(m_playback.get(), &ClipPlayback::playingChanged, this, [this](bool playing) {
        if (playing) m_pip->dropPreviewStill();
        emit changed();
        if (!playing) m_pip->refreshPreviewStill();
    });
    connect(m_playback.get(), &ClipPlayback::playerMade, m_pip.get(), &ClipPiPEditor::probeWebcamAspect);
    connect(m_playback.get(), &ClipPlayback::videoSizeKnown, m_pip.get(), &ClipPiPEditor::refreshPreviewStill);
    connect(m_captions.get(), &ClipCaptionsEditor::changed, this, &ClipEditorModel::changed);
    // A new bubble edit ends redo for the project too, the counterpart of forgetRedo in
    // recordProjectUndo. The steps and their numbers are cleared together.
    connect(m_pip.get(), &ClipPiPEditor::undoStepRecorded, this, [this] {
        m_history.redoStack.clear();
        m_projectRedoSeq.clear();
    });
}

ClipEditorModel::~ClipEditorModel() = default;

void ClipEditorModel::setStatusMessage(const std::optional<QString> &message)
{
    m_statusMessage = message;
    emit changed();
}

QString ClipEditorModel::statusText() const
{
    // A message hides the hints until it is set to none. Among the hints a planted cut mark comes
    // before the bubble, and the general text is last.
    if (m_statusMessage) return *m_statusMessage;
    if (m_session.project.pendingCutStart)
        return QStringLiteral("Scissors planted — scrub ahead, then Cut till here. Preview with Edited to skip cuts.");
    if (m_pip->canEdit()) return QStringLiteral("Drag PiP or change settings. Use Save as… (top right) to export.");
    return QStringLiteral(
        "Start from / End here trim ends; Start cut / Cut till here remove middles. Preview Edited vs Original, then "
        "Save as… (Ctrl+S).");
}

bool ClipEditorModel::hasBurnedInCamera() const
{
    return !m_pip->canEdit() && m_session.webcamMovieFound;
}

QString ClipEditorModel::playheadLabel() const
{
    return formatClipTime(playhead()) + QStringLiteral(" / ") + formatClipTime(m_session.project.duration);
}

QString ClipEditorModel::keepSummaryText() const
{
    double kept = 0;
    // A segment whose end lies before its start counts as 0 and doesn't lower the sum.
    for (const auto &s : segments()) kept += std::max(0.0, s.end - s.start);
    const double duration = m_session.project.duration;
    // With a duration of 10, a kept sum of 9.96 still reads as full, while 9.9 is shown as a part.
    if (std::abs(kept - duration) < 0.05) return QStringLiteral("Keeping full ") + formatClipTime(duration);
    return QStringLiteral("Keeping ") + formatClipTime(kept) + QStringLiteral(" of ") + formatClipTime(duration);
}

void ClipEditorModel::setExporting(bool exporting, double progress)
{
    m_isExporting = exporting;
    // A progress of 1.2 is stored as 1. Ending an export with the default argument puts it back to
    // 0.
    m_exportProgress = std::clamp(progress, 0.0, 1.0);
    emit changed();
}

void ClipEditorModel::setMuted(bool muted)
{
    // Muting here records no undo step, unlike a muted flag changed through applyEdit. The player
    // is told only if there is one; the project holds the value either way.
    if (m_session.project.muted == muted) return;
    m_session.project.muted = muted;
    if (auto *player = m_playback->player()) player->setMuted(muted);
    emit changed();
}

void ClipEditorModel::applyEdit(const ClipProject &project)
{
    // An equal project must not add an empty undo step, which would also forget redo.
    if (project == m_session.project) return;
    recordProjectUndo();
    // Read before the project is replaced, to tell below whether the player needs telling.
    const bool muted = m_session.project.muted;
    m_session.project = project;
    if (auto *player = m_playback->player(); player && muted != project.muted) player->setMuted(project.muted);
    emit changed();
    m_playback->scheduleEditedPreviewResync();
}

bool ClipEditorModel::undo()
{
    if (m_isExporting) return false;
    // The newest step of either kind goes first.
    const auto pipStep = m_pip->undoSequence();
    // With project steps 1 and 3 and bubble step 2, undo takes 3, since 2 > 3 fails, then the
    // bubble's 2, since 2 > 1, then 1.
    const bool pipNewer = pipStep && (m_projectUndoSeq.empty() || *pipStep > m_projectUndoSeq.back());
    if (pipNewer) return m_pip->applyHistoryStep(true);
    if (!applyHistoryStep(&ClipProjectHistory::undo, QStringLiteral("Undone"))) return false;
    // The number follows its step to the redo side only after the history has moved; a refused
    // step leaves both lists alone.
    if (!m_projectUndoSeq.empty()) {
        m_projectRedoSeq.push_back(m_projectUndoSeq.back());
        m_projectUndoSeq.pop_back();
    }
    return true;
}

bool ClipEditorModel::redo()
{
    if (m_isExporting) return false;
    // The step undone last has the lowest number of those that can be redone.
    const auto pipStep = m_pip->redoSequence();
    // After undoing 3, 2 and 1 the project's redo list is 3, 1 and the bubble holds 2. Redo takes
    // 1, since 2 < 1 fails, then 2, since 2 < 3, then 3.
    const bool pipFirst = pipStep && (m_projectRedoSeq.empty() || *pipStep < m_projectRedoSeq.back());
    if (pipFirst) return m_pip->applyHistoryStep(false);
    if (!applyHistoryStep(&ClipProjectHistory::redo, QStringLiteral("Redone"))) return false;
    if (!m_projectRedoSeq.empty()) {
        m_projectUndoSeq.push_back(m_projectRedoSeq.back());
        m_projectRedoSeq.pop_back();
    }
    return true;
}

// Tells only whether steps exist, as canRedo does; undo and redo themselves still refuse during an
// export.
bool ClipEditorModel::canUndo() const { return !m_history.undoStack.empty() || m_pip->canUndo(); }
bool ClipEditorModel::canRedo() const { return !m_history.redoStack.empty() || m_pip->canRedo(); }

void ClipEditorModel::recordProjectUndo()
{
    // Records the project as it stands, so callers must call this before they change it.
    m_history.record(m_session.project);
    m_projectUndoSeq.push_back(++m_stepSequence);
    // The project history drops its oldest steps past its limit.
    while (m_projectUndoSeq.size() > m_history.undoStack.size()) m_projectUndoSeq.erase(m_projectUndoSeq.begin());
    // A new edit ends redo of both kinds; otherwise an older bubble step could be redone on top of
    // it.
    m_projectRedoSeq.clear();
    m_pip->forgetRedo();
}

// Undo and redo share this by passing the history method to run. With no step to take it returns
// false and leaves the project and the status as they were.
bool ClipEditorModel::applyHistoryStep(std::optional<ClipProject> (ClipProjectHistory::*step)(const ClipProject &),
                                       const QString &status)
{
    if (m_isExporting) return false;
    const auto snapshot = (m_history.*step)(m_session.project);
    if (!snapshot) return false;
    m_session.project = *snapshot;
    // The player holds a mute state of its own, so a restored project has to be passed on to it.
    if (auto *player = m_playback->player()) player->setMuted(snapshot->muted);
    m_statusMessage = status;
    emit changed();
    m_playback->scheduleEditedPreviewResync();
    return true;
}

void ClipEditorModel::flushPersist()
{
    m_pip->flush();
    m_captions->flush();
}

void ClipEditorModel::editorShown()
{
    m_playback->setupPlayer();
    m_playback->seek(false, m_session.project.trimIn);
}

void ClipEditorModel::editorHidden()
{
    m_playback->stopTick();
    flushPersist();
    m_playback->pause();
    m_playback->dropPlayer();
    // Comes last, so listeners find the player already dropped.
    emit changed();
}

void ClipEditorModel::closeEditor()
{
    // While an export runs the sheet stays open: nothing is flushed and closeRequested isn't sent.
    if (m_isExporting) return;
    flushPersist();
    m_playback->stopTick();
    m_playback->pause();
    emit closeRequested();
}

void ClipEditorModel::pushUndoSnapshot()
{
    // The changed that follows goes out before the edit itself, so listeners briefly see the new
    // undo step with the old project.
    recordProjectUndo();
    emit changed();
}

void ClipEditorModel::setTrimIn(double seconds)
{
    // Takes the raw value and leaves it to normalize to fit it. Unlike the edits at the playhead,
    // it asks for no preview resync, as is true of setTrimOut.
    m_session.project.trimIn = seconds;
    m_session.project.normalize();
    emit changed();
}

void ClipEditorModel::setTrimOut(double seconds)
{
    m_session.project.trimOut = seconds;
    m_session.project.normalize();
    emit changed();
}

void ClipEditorModel::finishTrimEdit(const QString &status)
{
    // Set before changed, so listeners read the new project and its message together. The resync
    // is asked for once the edit is complete.
    m_statusMessage = status;
    emit changed();
    m_playback->scheduleEditedPreviewResync();
}

void ClipEditorModel::setTrimStartAtPlayhead()
{
    // Made before pushUndoSnapshot, whose changed signal already runs listeners.
    const QString text =
        QStringLiteral("Dropped everything before %1 (red on the timeline)").arg(formatClipTime(playhead()));
    pushUndoSnapshot();
    m_session.project.trimIn = playhead();
    m_session.project.normalize();
    finishTrimEdit(text);
}

void ClipEditorModel::setTrimEndAtPlayhead()
{
    const QString text =
        QStringLiteral("Dropped everything after %1 (red on the timeline)").arg(formatClipTime(playhead()));
    pushUndoSnapshot();
    m_session.project.trimOut = playhead();
    m_session.project.normalize();
    finishTrimEdit(text);
}

void ClipEditorModel::plantCutMark()
{
    const QString text =
        QStringLiteral("Scissors at %1 — scrub ahead, then Cut till here").arg(formatClipTime(playhead()));
    pushUndoSnapshot();
    auto &p = m_session.project;
    // Keeps the mark inside the trim: with a trim of 2 to 8, a playhead at 1 gives 2 and one at 9
    // gives 8. Should the two bounds cross, this form still yields trimOut, where std::clamp would
    // be undefined.
    p.pendingCutStart = std::min(std::max(playhead(), p.trimIn), p.trimOut);
    finishTrimEdit(text);
}

void ClipEditorModel::cancelCutMark()
{
    // Clearing the mark is a step of its own, so undo plants it again.
    pushUndoSnapshot();
    m_session.project.pendingCutStart.reset();
    finishTrimEdit(QStringLiteral("Cut mark cleared"));
}

void ClipEditorModel::cutTillPlayhead()
{
    auto &p = m_session.project;
    // Read before the mark is cleared below, since the message names where the cut began.
    const double from = p.pendingCutStart.value_or(playhead());
    const QString text = QStringLiteral("Cut out %1–%2").arg(formatClipTime(from), formatClipTime(playhead()));
    pushUndoSnapshot();
    if (const auto mark = p.pendingCutStart) {
        // `mark` is a copy, so it outlives this reset. A mark at 3 and a playhead at 5 cut 3 to 5;
        // with trimOut at 8, a playhead at 9 cuts only up to 8.
        p.pendingCutStart.reset();
        p.addCutout(*mark, std::min(std::max(playhead(), p.trimIn), p.trimOut));
    }
    finishTrimEdit(text);
}

bool ClipEditorModel::removeCutAtPlayhead()
{
    const auto cut = m_session.project.cutoutAt(playhead());
    if (!cut) return false;
    removeCut(*cut);
    return true;
}

void ClipEditorModel::removeCut(const ClipCutout &cutout)
{
    const QString text = QStringLiteral("Removed cut %1–%2").arg(formatClipTime(cutout.start), formatClipTime(cutout.end));
    pushUndoSnapshot();
    // The cut is found by its id, so the caller may pass a copy.
    m_session.project.removeCutout(cutout.id);
    finishTrimEdit(text);
}

void ClipEditorModel::resetTrimAndCuts()
{
    // One snapshot covers the whole reset, so a single undo brings back trim, cuts, mark and split
    // points.
    pushUndoSnapshot();
    auto &p = m_session.project;
    p.trimIn = 0;
    p.normalize();
    // Duration is read after the normalising above.
    p.trimOut = p.duration;
    p.normalize();
    p.cutouts.clear();
    p.pendingCutStart.reset();
    p.normalize();
    // Cleared after the last normalize, so the list ends empty whatever that call does to it.
    p.splitPoints.clear();
    finishTrimEdit(QStringLiteral("Trim and cuts reset"));
    m_playback->seek(false, 0);
}

QString ClipEditorModel::trimLegendText() const
{
    const auto &p = m_session.project;
    if (p.pendingCutStart)
        return QStringLiteral("Scissors at %1 · red preview follows the playhead").arg(formatClipTime(*p.pendingCutStart));
    // With a duration of 10, a trim from 0.04 to 9.96 counts as untouched and one from 0.1
    // doesn't. A single cut is enough to count as touched.
    const bool untouched = p.trimIn <= 0.05 && p.trimOut >= p.duration - 0.05 && p.cutouts.empty();
    if (untouched)
        return m_pip->canEdit() ? QStringLiteral("Blue = keep · drag handles or use Start from / End here")
                                      : QStringLiteral("Blue = keep · red appears when you trim or cut");
    return QStringLiteral("Blue = keep · red = cut out");
}
