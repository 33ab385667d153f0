#pragma once
#include "recording/RecordingConfig.h"

#include <QDateTime>
#include <QRectF>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <optional>

enum class RecordingPhase { idle, countdown, recording, paused, stopping, finished, failed };

QString rawValue(RecordingPhase p);
std::optional<RecordingPhase> recordingPhaseFromRaw(const QString &raw);
// countdown, recording, paused or stopping.
bool isActive(RecordingPhase p);

// The state of the current or last recording, as every page and timer sees it.
struct RecordingSession {
    RecordingPhase phase = RecordingPhase::idle;
    RecordingConfig config;
    int countdownRemaining = 0;
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> pausedAt;
    double accumulatedPause = 0;
    std::optional<QString> errorMessage;
    std::optional<QString> outputURL;
    uint32_t displayID = 0;
    std::optional<QRectF> cropRect;
    std::optional<uint32_t> windowID;

    bool operator==(const RecordingSession &) const = default;

    // An idle session with the given settings on the given display.
    static RecordingSession idleSession(const RecordingConfig &config, uint32_t mainDisplayID);

    void resume(const QDateTime &now);
    void markStopping(const QDateTime &now = QDateTime::currentDateTimeUtc());
    void markFinished(const QString &url, const QDateTime &now);

    // Seconds recorded so far, pauses excluded, never negative.
    double elapsedSeconds(const QDateTime &now) const;
    // The whole seconds of the elapsed time as "%02d:%02d".
    QString timerLabel(const QDateTime &now) const;
};

// A finished recording file.
struct RecordingResult {
    QUuid id;
    RecordingMode mode = RecordingMode::display;
    QDateTime createdAt;
    QString fileName;
    QString fileURL;
    double durationSeconds = 0;
    int pixelWidth = 0;
    int pixelHeight = 0;
    int fps = 0;

    bool operator==(const RecordingResult &) const = default;
};
