/*
 * Drives a clip player and keeps the playhead in step with it, over the whole source or over the
 * kept segments only. While playing, a timer reads the player's time, and in edited mode
 * edited_playback::step turns it into an advance, a skip or a stop. A skip pauses the player,
 * seeks, and resumes from the seek's callback; m_isPerformingEditedSkip is set in between so that
 * no second skip starts. Callbacks given to the player hold a QPointer, so one that arrives after
 * this object is gone does nothing. Playback needs setupPlayer() first and a player that has
 * finished loading.
 */
#include "clipeditor/ClipPlayback.h"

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

ClipPlayback::ClipPlayback(ClipEditorSession &session, PlayerFactory players, QObject *parent)
    : QObject(parent), m_session(session), m_players(std::move(players))
{
    m_tick = new QTimer(this);
    // Integer division gives 33 ms, about 30 ticks a second.
    m_tick->setInterval(1000 / 30);
    // A tick never runs inside the timer's own callback: it is queued.
    connect(m_tick, &QTimer::timeout, this,
            [this] { QMetaObject::invokeMethod(this, &ClipPlayback::playbackTick, Qt::QueuedConnection); });
}

ClipPlayback::~ClipPlayback() = default;

void ClipPlayback::say(const QString &message)
{
    emit status(message);
    emit changed();
}

void ClipPlayback::setPreviewMode(ClipPreviewMode mode)
{
    if (mode == m_previewMode) return;
    m_previewMode = mode;
    say(previewModeDescription(mode));
    // Switching to edited can leave the playhead inside a cut, and the resync moves it out. For
    // original it only clears the skip state.
    scheduleEditedPreviewResync();
}

void ClipPlayback::setPlaying(bool playing)
{
    if (m_isPlaying == playing) return;
    m_isPlaying = playing;
    emit playingChanged(playing);
}

void ClipPlayback::setPlayhead(double seconds)
{
    if (m_playhead == seconds) return;
    m_playhead = seconds;
    emit playheadMoved();
}

void ClipPlayback::setupPlayer()
{
    if (m_player || !m_players) return;
    m_player = m_players(m_session.sourceURL);
    if (!m_player) {
        say(QStringLiteral("This video can’t be played."));
        return;
    }
    m_player->setMuted(m_session.project.muted);
    // Sent before whenLoaded, whose callback may run at once, so listeners know the player before
    // they hear about its movie.
    emit playerMade();
    // A player still reading its movie gets the playhead once it knows the
    // movie; seeks before that find nothing to show.
    const bool later = m_player->isLoading();
    QPointer<ClipPlayback> self(this);
    m_player->whenLoaded([self, later](bool playable) {
        if (self) self->playerLoaded(playable, later);
    });
    emit changed();
}

void ClipPlayback::playerLoaded(bool playable, bool later)
{
    // The player may have been dropped while it was still reading.
    if (!m_player) return;
    if (!playable) {
        say(QStringLiteral("This video can’t be played."));
        // The player is still reporting: it goes once it has finished.
        QPointer<ClipPlayback> self(this);
        // Kept only to compare addresses, never to call through: if another player has taken its
        // place by the time the queued call runs, that one stays.
        ClipPlayerControl *failed = m_player.get();
        QMetaObject::invokeMethod(this, [self, failed] {
            if (!self || self->m_player.get() != failed) return;
            self->m_player.reset();
            emit self->changed();
        }, Qt::QueuedConnection);
        return;
    }
    probeSourceVideo();
    // Comes after the probe so that the seek is clamped to the movie's real duration.
    if (later) seek(false, m_playhead);
    emit changed();
}

void ClipPlayback::probeSourceVideo()
{
    if (const auto loaded = m_player->loadedDuration(); loaded && std::isfinite(*loaded) && *loaded > 0) {
        ClipProject &p = m_session.project;
        if (std::abs(*loaded - p.duration) > 0.01) {
            const double old = p.duration;
            p.duration = *loaded;
            // An out point at the old end follows the new one; any other stays. With a project of
            // 10 s and a movie of 10.5 s, a trimOut of 10 becomes 10.5, while 8 remains 8 before
            // normalize().
            if (std::abs(p.trimOut - old) <= 0.001) p.trimOut = *loaded;
            p.normalize();
        }
    }
    if (const auto size = m_player->displaySize(); size && !size->isEmpty()) {
        m_videoSize = QSizeF(*size);
        m_videoSizeRead = true;
        emit videoSizeKnown();
    }
}

// A time that isn't finite becomes 0, and the rest is clamped to the project's duration. In edited
// mode a time outside the kept segments moves to the next kept start.
void ClipPlayback::seek(bool precise, double seconds)
{
    const double duration = std::max(m_session.project.duration, 0.0);
    double t = std::clamp(std::isfinite(seconds) ? seconds : 0.0, 0.0, duration);
    if (m_previewMode == ClipPreviewMode::edited) {
        const auto kept = segments();
        if (!kept.empty() && !edited_playback::keptSegmentIndex(kept, t)) {
            // With no later segment it lands 0.05 s before the last one's end, but not before its
            // start: for a last segment of 6 to 9, that is 8.95.
            if (const auto next = edited_playback::nextKeptStart(kept, t)) t = *next;
            else t = std::max(kept.back().start, kept.back().end - 0.05);
        }
    }
    // The playhead moves even without a player, so the position is there when one has loaded.
    setPlayhead(t);
    if (m_player) {
        const double tolerance = precise ? 0 : kLooseTolerance;
        m_player->seek(t, tolerance, tolerance, {});
    }
}

void ClipPlayback::pause()
{
    if (m_player) m_player->pause();
    setPlaying(false);
}

// Also forgets a skip under way. If its callback still arrives, m_isPlaying is false and the
// player isn't resumed.
void ClipPlayback::pausePlayback()
{
    pause();
    stopTick();
}

void ClipPlayback::dropPlayer()
{
    m_player.reset();
}

void ClipPlayback::togglePlayback()
{
    if (!m_player || m_player->isLoading()) return;
    if (m_isPlaying) {
        pausePlayback();
        return;
    }
    if (m_previewMode == ClipPreviewMode::edited) {
        const auto kept = segments();
        if (kept.empty()) {
            say(QStringLiteral("Nothing left to preview — clear some cuts"));
            return;
        }
        // Play from inside a cut starts over at the first kept segment, not at the next one.
        if (!edited_playback::keptSegmentIndex(kept, m_playhead)) seek(false, kept.front().start);
    }
    m_player->play();
    setPlaying(true);
    // Clears the skip flag and failure count left by an earlier run.
    stopTick();
    m_tick->start();
}

void ClipPlayback::stopTick()
{
    m_tick->stop();
    m_isPerformingEditedSkip = false;
    m_consecutiveSkipFailures = 0;
}

void ClipPlayback::playbackTick()
{
    // Ticks are queued, so one may still arrive after a pause or once the player is gone.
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
        // Playback ends before the seek, so no further tick moves the playhead away from the stop
        // position.
        pausePlayback();
        seek(false, step->time);
        break;
    }
}

void ClipPlayback::performEditedSkip(double target)
{
    if (m_previewMode == ClipPreviewMode::original || !m_player || m_isPerformingEditedSkip) return;
    m_isPerformingEditedSkip = true;
    setPlayhead(target);
    m_player->pause();
    QPointer<ClipPlayback> self(this);
    m_player->seek(target, kLooseTolerance, kLooseTolerance, [self](bool finished) {
        // Queued so that play() isn't called from inside the player's own callback. The pointer is
        // tested again because this object may go before the queued call runs.
        if (self) QMetaObject::invokeMethod(self, [self, finished] { if (self) self->finishEditedSkip(finished); },
                                            Qt::QueuedConnection);
    });
}

void ClipPlayback::finishEditedSkip(bool finished)
{
    m_isPerformingEditedSkip = false;
    if (finished) {
        m_consecutiveSkipFailures = 0;
        if (m_isPlaying && m_player) m_player->play();
        return;
    }
    // After a first or second failure m_isPlaying stays true, so the next tick can ask for the
    // skip again. The third in a row gives up and tells the user.
    if (++m_consecutiveSkipFailures >= 3) {
        if (m_player) m_player->pause();
        setPlaying(false);
        stopTick();
        say(QStringLiteral("Preview paused — press Play to continue"));
        m_consecutiveSkipFailures = 0;
    }
}

void ClipPlayback::scheduleEditedPreviewResync()
{
    if (m_resyncScheduled) return;
    m_resyncScheduled = true;
    QMetaObject::invokeMethod(this, [this] {
        // Requests made before this runs share one resync. The flag is cleared first, so a request
        // made during the resync queues a new one.
        m_resyncScheduled = false;
        resyncEditedPreview();
    }, Qt::QueuedConnection);
}

void ClipPlayback::resyncEditedPreview()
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
    // The playhead wins if it lies in a kept segment, then the next kept start after the player's
    // time, then the first segment.
    double target = kept.front().start;
    if (edited_playback::keptSegmentIndex(kept, m_playhead)) target = m_playhead;
    else if (const auto next = edited_playback::nextKeptStart(kept, current)) target = *next;
    // While playing, the skip resumes playback after its seek; while paused, a plain seek is
    // enough.
    if (m_isPlaying) performEditedSkip(target);
    else seek(false, target);
}
