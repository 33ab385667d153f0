/*
 * Moves a recording session through its phases and works out how long it has recorded. Paused time
 * is kept in two parts: accumulatedPause holds the seconds of pauses that are over, and pausedAt
 * marks the one under way. The caller passes in the time, and elapsedSeconds takes both parts off
 * the time since the start.
 */
#include "recording/RecordingSession.h"

#include <cmath>

QString rawValue(RecordingPhase p)
{
    switch (p) {
    case RecordingPhase::idle: return QStringLiteral("idle");
    case RecordingPhase::countdown: return QStringLiteral("countdown");
    case RecordingPhase::recording: return QStringLiteral("recording");
    case RecordingPhase::paused: return QStringLiteral("paused");
    case RecordingPhase::stopping: return QStringLiteral("stopping");
    case RecordingPhase::finished: return QStringLiteral("finished");
    case RecordingPhase::failed: return QStringLiteral("failed");
    }
    return {};
}

// Searches by rawValue, so the names are spelled in one place; a phase left out of this list is
// not found. Unknown text, or other letter case, gives nullopt.
std::optional<RecordingPhase> recordingPhaseFromRaw(const QString &raw)
{
    for (auto p : {RecordingPhase::idle, RecordingPhase::countdown, RecordingPhase::recording, RecordingPhase::paused,
                   RecordingPhase::stopping, RecordingPhase::finished, RecordingPhase::failed})
        if (rawValue(p) == raw) return p;
    return std::nullopt;
}

bool isActive(RecordingPhase p)
{
    return p == RecordingPhase::countdown || p == RecordingPhase::recording || p == RecordingPhase::paused ||
           p == RecordingPhase::stopping;
}

RecordingSession RecordingSession::idleSession(const RecordingConfig &config, uint32_t mainDisplayID)
{
    RecordingSession s;
    s.config = config;
    s.displayID = mainDisplayID;
    return s;
}

void RecordingSession::resume(const QDateTime &now)
{
    if (phase != RecordingPhase::paused || !pausedAt) return;
    accumulatedPause += pausedAt->msecsTo(now) / 1000.0;
    pausedAt.reset();
    phase = RecordingPhase::recording;
}

void RecordingSession::markStopping(const QDateTime &now)
{
    if (phase != RecordingPhase::countdown && phase != RecordingPhase::recording && phase != RecordingPhase::paused)
        return;
    // elapsedSeconds counts pausedAt only while the phase is paused, so an open pause is added up
    // before the phase changes. Otherwise the elapsed time would jump by its length.
    if (phase == RecordingPhase::paused && pausedAt) {
        accumulatedPause += pausedAt->msecsTo(now) / 1000.0;
        pausedAt.reset();
    }
    phase = RecordingPhase::stopping;
}

void RecordingSession::markFinished(const QString &url, const QDateTime &now)
{
    outputURL = url;
    phase = RecordingPhase::finished;
    if (!startedAt) startedAt = now;
}

double RecordingSession::elapsedSeconds(const QDateTime &now) const
{
    if (!startedAt) return 0;
    // Started at 0 s, with 10 s of earlier pauses and paused again at 50 s: at 60 s this gives 60
    // - 10 - 10 = 40.
    double e = startedAt->msecsTo(now) / 1000.0 - accumulatedPause;
    if (phase == RecordingPhase::paused && pausedAt) e -= pausedAt->msecsTo(now) / 1000.0;
    return std::max(0.0, e);
}

QString RecordingSession::timerLabel(const QDateTime &now) const
{
    // Minutes do not roll over into hours: 3725 seconds give "62:05".
    const auto whole = static_cast<long long>(std::floor(elapsedSeconds(now)));
    return QString::asprintf("%02lld:%02lld", whole / 60, whole % 60);
}
