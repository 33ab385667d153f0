#include "clipeditor/ClipEditorModel.h"

#include "clipeditor/EditedPlayback.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {
// Every seek but those from the timeline may land a frame either way.
constexpr double kLooseTolerance = 0.04;
}  // namespace

QString rawValue(ClipPreviewMode mode)
{
    return mode == ClipPreviewMode::edited ? QStringLiteral("edited") : QStringLiteral("original");
}

QString previewModeDescription(ClipPreviewMode mode)
{
    return mode == ClipPreviewMode::edited
               ? QStringLiteral("Preview skips trimmed/cut sections and shows captions the way Save as… will.")
               : QStringLiteral("Preview the full source file with no cuts or burned-in captions.");
}

ClipEditorModel::ClipEditorModel(ClipEditorSession session, PlayerFactory players, QObject *parent)
    : QObject(parent), m_session(std::move(session)), m_players(std::move(players))
{
    const auto playhead = [this] { return m_playhead; };
    m_pip = std::make_unique<ClipPiPEditor>(
        m_session,
        ClipPiPEditor::Host{.playhead = playhead,
                            .isPlaying = [this] { return m_isPlaying; },
                            .videoSizeRead = [this] { return m_videoSizeRead; },
                            .nextStep = [this] { return ++m_stepSequence; },
                            .lastStep = [this] { return m_stepSequence; }});
    m_captions = std::make_unique<ClipCaptionsEditor>(
        m_session, ClipCaptionsEditor::Host{.playhead = playhead, .isExporting = [this] { return m_isExporting; }});
    // Every change of a part is followed by its `changed`: the status only
    // takes the text.
    connect(m_pip.get(), &ClipPiPEditor::status, this, [this](const QString &message) { m_statusMessage = message; });
    connect(m_captions.get(), &ClipCaptionsEditor::status, this,
            [this](const std::optional<QString> &message) { m_statusMessage = message; });
    connect(m_pip.get(), &ClipPiPEditor::changed, this, &ClipEditorModel::changed);
    connect(m_captions.get(), &ClipCaptionsEditor::changed, this, &ClipEditorModel::changed);
    connect(m_pip.get(), &ClipPiPEditor::undoStepRecorded, this, [this] {
        m_history.redoStack.clear();
        m_projectRedoSeq.clear();
    });
    m_tick = new QTimer(this);
    m_tick->setInterval(1000 / 30);
    // A tick never runs inside the timer's own callback: it is queued.
    connect(m_tick, &QTimer::timeout, this,
            [this] { QMetaObject::invokeMethod(this, &ClipEditorModel::playbackTick, Qt::QueuedConnection); });
}

ClipEditorModel::~ClipEditorModel() = default;

void ClipEditorModel::setStatusMessage(const std::optional<QString> &message)
{
    m_statusMessage = message;
    emit changed();
}

QString ClipEditorModel::statusText() const
{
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
    return formatClipTime(m_playhead) + QStringLiteral(" / ") + formatClipTime(m_session.project.duration);
}

QString ClipEditorModel::keepSummaryText() const
{
    double kept = 0;
    for (const auto &s : segments()) kept += std::max(0.0, s.end - s.start);
    const double duration = m_session.project.duration;
    if (std::abs(kept - duration) < 0.05) return QStringLiteral("Keeping full ") + formatClipTime(duration);
    return QStringLiteral("Keeping ") + formatClipTime(kept) + QStringLiteral(" of ") + formatClipTime(duration);
}

void ClipEditorModel::setPreviewMode(ClipPreviewMode mode)
{
    if (mode == m_previewMode) return;
    m_previewMode = mode;
    m_statusMessage = previewModeDescription(mode);
    emit changed();
    scheduleEditedPreviewResync();
}

void ClipEditorModel::setExporting(bool exporting, double progress)
{
    m_isExporting = exporting;
    m_exportProgress = std::clamp(progress, 0.0, 1.0);
    emit changed();
}

void ClipEditorModel::setMuted(bool muted)
{
    if (m_session.project.muted == muted) return;
    m_session.project.muted = muted;
    if (m_player) m_player->setMuted(muted);
    emit changed();
}

void ClipEditorModel::applyEdit(const ClipProject &project)
{
    if (project == m_session.project) return;
    recordProjectUndo();
    const bool muted = m_session.project.muted;
    m_session.project = project;
    if (m_player && muted != project.muted) m_player->setMuted(project.muted);
    emit changed();
    scheduleEditedPreviewResync();
}

bool ClipEditorModel::undo()
{
    if (m_isExporting) return false;
    // The newest step of either kind goes first.
    const auto pipStep = m_pip->undoSequence();
    const bool pipNewer = pipStep && (m_projectUndoSeq.empty() || *pipStep > m_projectUndoSeq.back());
    if (pipNewer) return m_pip->applyHistoryStep(true);
    if (!applyHistoryStep(&ClipProjectHistory::undo, QStringLiteral("Undone"))) return false;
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
    const bool pipFirst = pipStep && (m_projectRedoSeq.empty() || *pipStep < m_projectRedoSeq.back());
    if (pipFirst) return m_pip->applyHistoryStep(false);
    if (!applyHistoryStep(&ClipProjectHistory::redo, QStringLiteral("Redone"))) return false;
    if (!m_projectRedoSeq.empty()) {
        m_projectUndoSeq.push_back(m_projectRedoSeq.back());
        m_projectRedoSeq.pop_back();
    }
    return true;
}

bool ClipEditorModel::canUndo() const { return !m_history.undoStack.empty() || m_pip->canUndo(); }
bool ClipEditorModel::canRedo() const { return !m_history.redoStack.empty() || m_pip->canRedo(); }

void ClipEditorModel::recordProjectUndo()
{
    m_history.record(m_session.project);
    m_projectUndoSeq.push_back(++m_stepSequence);
    // The project history drops its oldest steps past its limit.
    while (m_projectUndoSeq.size() > m_history.undoStack.size()) m_projectUndoSeq.erase(m_projectUndoSeq.begin());
    m_projectRedoSeq.clear();
    m_pip->forgetRedo();
}

bool ClipEditorModel::applyHistoryStep(std::optional<ClipProject> (ClipProjectHistory::*step)(const ClipProject &),
                                       const QString &status)
{
    if (m_isExporting) return false;
    const auto snapshot = (m_history.*step)(m_session.project);
    if (!snapshot) return false;
    m_session.project = *snapshot;
    if (m_player) m_player->setMuted(snapshot->muted);
    m_statusMessage = status;
    emit changed();
    scheduleEditedPreviewResync();
    return true;
}

void ClipEditorModel::setPlaying(bool playing)
{
    if (m_isPlaying == playing) return;
    m_isPlaying = playing;
    // The still shows only while paused: playing shows the live picture.
    if (playing) m_pip->dropPreviewStill();
    emit changed();
    if (!playing) m_pip->refreshPreviewStill();
}

void ClipEditorModel::setPlayhead(double seconds)
{
    if (m_playhead == seconds) return;
    m_playhead = seconds;
    // The caption field follows the playhead before anything else reacts.
    m_captions->syncEditor();
    emit changed();
    m_pip->refreshPreviewStill();
}

void ClipEditorModel::setupPlayer()
{
    if (m_player || !m_players) return;
    m_player = m_players(m_session.sourceURL);
    if (!m_player) {
        setStatusMessage(QStringLiteral("This video can’t be played."));
        return;
    }
    m_player->setMuted(m_session.project.muted);
    m_pip->probeWebcamAspect();
    // A player still reading its movie gets the playhead once it knows the
    // movie; seeks before that find nothing to show.
    const bool later = m_player->isLoading();
    QPointer<ClipEditorModel> self(this);
    m_player->whenLoaded([self, later](bool playable) {
        if (self) self->playerLoaded(playable, later);
    });
    emit changed();
}

void ClipEditorModel::playerLoaded(bool playable, bool later)
{
    if (!m_player) return;
    if (!playable) {
        setStatusMessage(QStringLiteral("This video can’t be played."));
        // The player is still reporting: it goes once it has finished.
        QPointer<ClipEditorModel> self(this);
        ClipPlayerControl *failed = m_player.get();
        QMetaObject::invokeMethod(this, [self, failed] {
            if (!self || self->m_player.get() != failed) return;
            self->m_player.reset();
            emit self->changed();
        }, Qt::QueuedConnection);
        return;
    }
    probeSourceVideo();
    if (later) seek(false, m_playhead);
    emit changed();
}

void ClipEditorModel::probeSourceVideo()
{
    if (const auto loaded = m_player->loadedDuration(); loaded && std::isfinite(*loaded) && *loaded > 0) {
        ClipProject &p = m_session.project;
        if (std::abs(*loaded - p.duration) > 0.01) {
            const double old = p.duration;
            p.duration = *loaded;
            if (std::abs(p.trimOut - old) <= 0.001) p.trimOut = *loaded;
            p.normalize();
        }
    }
    if (const auto size = m_player->displaySize(); size && !size->isEmpty()) {
        m_videoSize = QSizeF(*size);
        m_videoSizeRead = true;
        m_pip->refreshPreviewStill();
    }
}

void ClipEditorModel::seek(bool precise, double seconds)
{
    const double duration = std::max(m_session.project.duration, 0.0);
    double t = std::clamp(std::isfinite(seconds) ? seconds : 0.0, 0.0, duration);
    if (m_previewMode == ClipPreviewMode::edited) {
        const auto kept = segments();
        if (!kept.empty() && !edited_playback::keptSegmentIndex(kept, t)) {
            if (const auto next = edited_playback::nextKeptStart(kept, t)) t = *next;
            else t = std::max(kept.back().start, kept.back().end - 0.05);
        }
    }
    setPlayhead(t);
    if (m_player) {
        const double tolerance = precise ? 0 : kLooseTolerance;
        m_player->seek(t, tolerance, tolerance, {});
    }
}

void ClipEditorModel::pausePlayback()
{
    if (m_player) m_player->pause();
    setPlaying(false);
    stopTick();
}

void ClipEditorModel::togglePlayback()
{
    if (!m_player || m_player->isLoading()) return;
    if (m_isPlaying) {
        pausePlayback();
        return;
    }
    if (m_previewMode == ClipPreviewMode::edited) {
        const auto kept = segments();
        if (kept.empty()) {
            setStatusMessage(QStringLiteral("Nothing left to preview — clear some cuts"));
            return;
        }
        if (!edited_playback::keptSegmentIndex(kept, m_playhead)) seek(false, kept.front().start);
    }
    m_player->play();
    setPlaying(true);
    stopTick();
    m_tick->start();
}

void ClipEditorModel::stopTick()
{
    m_tick->stop();
    m_isPerformingEditedSkip = false;
    m_consecutiveSkipFailures = 0;
}

void ClipEditorModel::playbackTick()
{
    if (!m_player || !m_isPlaying) return;
    const double now = m_player->currentTime();
    if (!std::isfinite(now)) return;
    if (m_previewMode == ClipPreviewMode::original) {
        setPlayhead(now);
        if (now >= m_session.project.duration - 0.01) {
            pausePlayback();
            seek(false, m_session.project.duration);
        }
        return;
    }
    const auto kept = segments();
    if (kept.empty()) {
        pausePlayback();
        return;
    }
    const auto step = edited_playback::step(kept, m_isPerformingEditedSkip, now);
    if (!step) return;
    switch (step->kind) {
    case edited_playback::Step::Kind::advance:
        setPlayhead(step->time);
        break;
    case edited_playback::Step::Kind::skip:
        performEditedSkip(step->time);
        break;
    case edited_playback::Step::Kind::stop:
        pausePlayback();
        seek(false, step->time);
        break;
    }
}

void ClipEditorModel::performEditedSkip(double target)
{
    if (m_previewMode == ClipPreviewMode::original || !m_player || m_isPerformingEditedSkip) return;
    m_isPerformingEditedSkip = true;
    setPlayhead(target);
    m_player->pause();
    QPointer<ClipEditorModel> self(this);
    m_player->seek(target, kLooseTolerance, kLooseTolerance, [self](bool finished) {
        if (self) QMetaObject::invokeMethod(self, [self, finished] { if (self) self->finishEditedSkip(finished); },
                                            Qt::QueuedConnection);
    });
}

void ClipEditorModel::finishEditedSkip(bool finished)
{
    m_isPerformingEditedSkip = false;
    if (finished) {
        m_consecutiveSkipFailures = 0;
        if (m_isPlaying && m_player) m_player->play();
        return;
    }
    if (++m_consecutiveSkipFailures >= 3) {
        if (m_player) m_player->pause();
        setPlaying(false);
        stopTick();
        setStatusMessage(QStringLiteral("Preview paused — press Play to continue"));
        m_consecutiveSkipFailures = 0;
    }
}

void ClipEditorModel::scheduleEditedPreviewResync()
{
    if (m_resyncScheduled) return;
    m_resyncScheduled = true;
    QMetaObject::invokeMethod(this, [this] {
        m_resyncScheduled = false;
        resyncEditedPreview();
    }, Qt::QueuedConnection);
}

void ClipEditorModel::resyncEditedPreview()
{
    m_isPerformingEditedSkip = false;
    m_consecutiveSkipFailures = 0;
    if (m_previewMode == ClipPreviewMode::original) return;
    const auto kept = segments();
    if (kept.empty()) {
        if (m_isPlaying) pausePlayback();
        return;
    }
    const double raw = m_player ? m_player->currentTime() : m_playhead;
    const double current = std::isfinite(raw) ? raw : m_playhead;
    if (edited_playback::keptSegmentIndex(kept, current)) {
        if (m_player && std::isfinite(raw) && edited_playback::keptSegmentIndex(kept, raw)) setPlayhead(raw);
        return;
    }
    double target = kept.front().start;
    if (edited_playback::keptSegmentIndex(kept, m_playhead)) target = m_playhead;
    else if (const auto next = edited_playback::nextKeptStart(kept, current)) target = *next;
    if (m_isPlaying) performEditedSkip(target);
    else seek(false, target);
}

void ClipEditorModel::flushPersist()
{
    m_pip->flush();
    m_captions->flush();
}

void ClipEditorModel::editorShown()
{
    setupPlayer();
    seek(false, m_session.project.trimIn);
}

void ClipEditorModel::editorHidden()
{
    stopTick();
    flushPersist();
    if (m_player) m_player->pause();
    setPlaying(false);
    m_player.reset();
    emit changed();
}

void ClipEditorModel::closeEditor()
{
    if (m_isExporting) return;
    flushPersist();
    stopTick();
    if (m_player) m_player->pause();
    setPlaying(false);
    emit closeRequested();
}

void ClipEditorModel::pushUndoSnapshot()
{
    recordProjectUndo();
    emit changed();
}

void ClipEditorModel::setTrimIn(double seconds)
{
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
    m_statusMessage = status;
    emit changed();
    scheduleEditedPreviewResync();
}

void ClipEditorModel::setTrimStartAtPlayhead()
{
    const QString text = QStringLiteral("Dropped everything before %1 (red on the timeline)").arg(formatClipTime(m_playhead));
    pushUndoSnapshot();
    m_session.project.trimIn = m_playhead;
    m_session.project.normalize();
    finishTrimEdit(text);
}

void ClipEditorModel::setTrimEndAtPlayhead()
{
    const QString text = QStringLiteral("Dropped everything after %1 (red on the timeline)").arg(formatClipTime(m_playhead));
    pushUndoSnapshot();
    m_session.project.trimOut = m_playhead;
    m_session.project.normalize();
    finishTrimEdit(text);
}

void ClipEditorModel::plantCutMark()
{
    const QString text = QStringLiteral("Scissors at %1 — scrub ahead, then Cut till here").arg(formatClipTime(m_playhead));
    pushUndoSnapshot();
    auto &p = m_session.project;
    p.pendingCutStart = std::min(std::max(m_playhead, p.trimIn), p.trimOut);
    finishTrimEdit(text);
}

void ClipEditorModel::cancelCutMark()
{
    pushUndoSnapshot();
    m_session.project.pendingCutStart.reset();
    finishTrimEdit(QStringLiteral("Cut mark cleared"));
}

void ClipEditorModel::cutTillPlayhead()
{
    auto &p = m_session.project;
    const double from = p.pendingCutStart.value_or(m_playhead);
    const QString text = QStringLiteral("Cut out %1–%2").arg(formatClipTime(from), formatClipTime(m_playhead));
    pushUndoSnapshot();
    if (const auto mark = p.pendingCutStart) {
        p.pendingCutStart.reset();
        p.addCutout(*mark, std::min(std::max(m_playhead, p.trimIn), p.trimOut));
    }
    finishTrimEdit(text);
}

bool ClipEditorModel::removeCutAtPlayhead()
{
    const auto cut = m_session.project.cutoutAt(m_playhead);
    if (!cut) return false;
    removeCut(*cut);
    return true;
}

void ClipEditorModel::removeCut(const ClipCutout &cutout)
{
    const QString text = QStringLiteral("Removed cut %1–%2").arg(formatClipTime(cutout.start), formatClipTime(cutout.end));
    pushUndoSnapshot();
    m_session.project.removeCutout(cutout.id);
    finishTrimEdit(text);
}

void ClipEditorModel::resetTrimAndCuts()
{
    pushUndoSnapshot();
    auto &p = m_session.project;
    p.trimIn = 0;
    p.normalize();
    p.trimOut = p.duration;
    p.normalize();
    p.cutouts.clear();
    p.pendingCutStart.reset();
    p.normalize();
    p.splitPoints.clear();
    finishTrimEdit(QStringLiteral("Trim and cuts reset"));
    seek(false, 0);
}

QString ClipEditorModel::trimLegendText() const
{
    const auto &p = m_session.project;
    if (p.pendingCutStart)
        return QStringLiteral("Scissors at %1 · red preview follows the playhead").arg(formatClipTime(*p.pendingCutStart));
    const bool untouched = p.trimIn <= 0.05 && p.trimOut >= p.duration - 0.05 && p.cutouts.empty();
    if (untouched)
        return m_pip->canEdit() ? QStringLiteral("Blue = keep · drag handles or use Start from / End here")
                                      : QStringLiteral("Blue = keep · red appears when you trim or cut");
    return QStringLiteral("Blue = keep · red = cut out");
}
