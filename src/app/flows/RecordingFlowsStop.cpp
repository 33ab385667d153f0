// The way out of a recording: pause and resume, stop with its results in the
// history and the clip editor, and the recorder's own end.
#include "app/coordinator/FlowContext.h"
#include "app/flows/EditorFlows.h"
#include "app/flows/HistoryFlows.h"
#include "app/flows/MainWindowVisibility.h"
#include "app/flows/RecordingFlowSupport.h"
#include "app/flows/RecordingFlows.h"
#include "capture/DisplayPickerOverlayController.h"
#include "history/HistoryItem.h"
#include "platform/AudioCapture.h"
#include "platform/Log.h"
#include "recording/ClickHighlightOverlayController.h"
#include "recording/KeystrokeOverlayController.h"
#include "recording/Mp4Writer.h"
#include "recording/RecordingJournal.h"
#include "recording/RecordingPrepOverlayController.h"
#include "recording/ScreenRecording.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

void RecordingFlows::pauseRecording()
{
    if (!m_state || m_state->recordingSession().phase != RecordingPhase::recording) return;
    RecordingSession session = m_state->recordingSession();
    session.phase = RecordingPhase::paused;
    session.pausedAt = QDateTime::currentDateTimeUtc();
    m_state->setRecordingSession(session);
    if (auto rec = recorder()) rec->pause();
    for (auto &c : m_companions) c.recorder->pause();
}

void RecordingFlows::resumeRecording()
{
    if (!m_state || m_state->recordingSession().phase != RecordingPhase::paused) return;
    RecordingSession session = m_state->recordingSession();
    session.resume(QDateTime::currentDateTimeUtc());
    m_state->setRecordingSession(session);
    if (auto rec = recorder()) rec->resume();
    for (auto &c : m_companions) c.recorder->resume();
}

int RecordingFlows::resultFPS(const RecordingConfig &config) const
{
    if (config.fps > 0) return int(std::clamp<int64_t>(config.fps, 1, 60));
    return RecordingQualityInfo::defaultFPS(config.quality);
}

void RecordingFlows::stopRecording(std::function<void()> done)
{
    // The recording ends at the moment the user stops it, whenever the
    // recorder gets there.
    const int64_t pressedNs = monotonicNowNs();
    if (m_prepPending) {
        cancelRecordingPrep();
        if (done) done();
        return;
    }
    if (!m_state) {
        if (done) done();
        return;
    }
    // A stop while the recorders are still getting ready is kept and
    // carried out as soon as they have begun, at the moment it was made.
    if (m_starting) {
        m_stopAfterStart = true;
        if (!m_stopNs) m_stopNs = pressedNs;
        if (done) m_stopWaiters.push_back(std::move(done));
        return;
    }
    if (m_stopping) {
        if (done) m_stopWaiters.push_back(std::move(done));
        return;
    }
    auto rec = recorder();
    const RecordingPhase phase = m_state->recordingSession().phase;
    const bool recorderRunning = primaryRecorderRunning();
    const bool active = phase == RecordingPhase::countdown || phase == RecordingPhase::recording ||
                        phase == RecordingPhase::paused || recorderRunning;
    if (!active) {
        if (done) done();
        return;
    }
    const int64_t stopNs = std::exchange(m_stopNs, std::nullopt).value_or(pressedNs);
    if (done) m_stopWaiters.push_back(std::move(done));
    if (!recorderRunning) {
        resetSession();
        restoreWindows();
        endRecording(false);
        return;
    }
    if (m_picker) m_picker->dismiss();
    m_prepOverlay->dismiss();
    stopOverlays();
    RecordingSession session = m_state->recordingSession();
    session.markStopping(QDateTime::currentDateTimeUtc());
    m_state->setRecordingSession(session);
    m_stopping = true;
    m_stoppedByFullDisk = false;
    // Every recorder ends at this moment, also those finished one after
    // another afterwards.
    rec->endAt(stopNs);
    for (const Companion &c : m_companions) c.recorder->endAt(stopNs);
    qCInfo(lcRecording, "recording stopped at %lld ms: %s", static_cast<long long>(stopNs / 1'000'000),
           qUtf8Printable(session.outputURL.value_or(QString())));
    runFileWorkOffGuiThread(&m_primaryWork, this,
                            [rec, stopNs, journal = m_journal, url = session.outputURL.value_or(QString())] {
                                auto stopped = rec->stopAt(stopNs);
                                // Finished or failed, the recorder is done with the file.
                                if (journal) journal->remove(url);
                                return stopped;
                            },
                            [this, stopNs](const std::expected<RecordingStopResult, AnyCaptureError> &outcome) {
                                finishStop(outcome, QDateTime::currentDateTimeUtc(), stopNs);
                            });
}

void RecordingFlows::finishStop(const std::expected<RecordingStopResult, AnyCaptureError> &outcome, QDateTime stoppedAt,
                                int64_t stopNs)
{
    if (!m_state) return;
    const RecordingSession session = m_state->recordingSession();
    const int fps = resultFPS(session.config);
    if (!outcome) {
        m_stoppedByFullDisk = isDiskFullError(outcome.error());
        const QString message = recordingFailureText(outcome.error());
        stopCompanions(session.config.mode, fps, stopNs, [this, message](CompanionStop) {
            m_state->setLastCaptureError(message);
            resetSession();
            restoreWindows();
            endRecording(false);
        });
        return;
    }
    RecordingResult primary;
    primary.id = QUuid::createUuid();
    primary.mode = session.config.mode;
    primary.createdAt = stoppedAt;
    primary.fileURL = session.outputURL.value_or(recordingFileURL(stoppedAt.toLocalTime()));
    primary.fileName = QFileInfo(primary.fileURL).fileName();
    primary.durationSeconds = outcome->durationSeconds;
    primary.pixelWidth = outcome->pixelWidth;
    primary.pixelHeight = outcome->pixelHeight;
    primary.fps = fps;
    // A full disk stopped the recording: that is what the user is told, not
    // the writer's failure.
    const bool diskFull = outcome->diskFull;
    m_stoppedByFullDisk = diskFull;
    const std::optional<AnyCaptureError> partial = diskFull ? std::nullopt : outcome->partialFailure;
    const bool cameraLost = outcome->cameraLost;
    stopCompanions(session.config.mode, fps, stopNs, [this, primary, partial, diskFull, cameraLost](CompanionStop companions) {
        resetSession();
        restoreWindows();
        QPointer<RecordingFlows> self(this);
        // One turn of the event loop first, as every other caller of the
        // history expects the stop's state to be published.
        QMetaObject::invokeMethod(this, [self, primary, partial, companions, diskFull, cameraLost] {
            if (!self || !self->m_state) return;
            // The clip editor opens the first recording: the one with the
            // camera movie and the bubble's project.
            self->recordResult(primary);
            for (const RecordingResult &r : companions.results) self->recordResult(r, false);
            if (!companions.results.empty())
                self->m_state->setLastCaptureNotice(
                    QStringLiteral("Saved %1 recordings (one per display).").arg(companions.results.size() + 1));
            if (diskFull) self->m_state->setLastCaptureNotice(diskFullSavedText(primary.durationSeconds));
            QStringList errors;
            if (partial) errors << captureErrorMessage(*partial);
            if (cameraLost)
                errors << QStringLiteral("The camera stopped during the recording; the screen was recorded to the end "
                                         "without it.");
            for (const QString &f : companions.failures) errors << f;
            if (!errors.isEmpty()) self->m_state->setLastCaptureError(errors.join(QLatin1Char('\n')));
            self->endRecording(true);
        }, Qt::QueuedConnection);
    });
}

void RecordingFlows::stopCompanions(RecordingMode mode, int fps, int64_t stopNs, std::function<void(CompanionStop)> done)
{
    std::vector<Companion> companions = std::exchange(m_companions, {});
    m_pendingCompanions.clear();
    auto result = std::make_shared<CompanionStop>();
    auto next = std::make_shared<std::function<void(size_t)>>();
    QPointer<RecordingFlows> self(this);
    *next = [self, companions, mode, fps, stopNs, result, next, done](size_t i) {
        if (!self) return;
        if (i >= companions.size()) {
            // Resetting the shared step destroys this closure: copy first.
            auto finish = done;
            const CompanionStop outcome = *result;
            auto keep = next;
            *keep = nullptr;  // breaks the cycle of the shared step
            finish(outcome);
            return;
        }
        const Companion c = companions[i];
        runOffGuiThread(self.data(),
                        [c, stopNs, journal = self->m_journal] {
                            struct Outcome {
                                std::expected<RecordingStopResult, AnyCaptureError> stop;
                                std::optional<PlayableVideo> playable;
                            };
                            Outcome o{c.recorder->stopAt(stopNs), std::nullopt};
                            if (journal) journal->remove(c.url);
                            if (!o.stop) o.playable = playableVideo(c.url);
                            return o;
                        },
                        [self, c, mode, fps, result, next, i](const auto &o) {
                            if (!self) return;
                            const QDateTime now = QDateTime::currentDateTimeUtc();
                            RecordingResult r;
                            r.id = QUuid::createUuid();
                            r.mode = mode;
                            r.createdAt = now;
                            r.fileURL = c.url;
                            r.fileName = QFileInfo(c.url).fileName();
                            r.fps = fps;
                            if (o.stop) {
                                r.durationSeconds = o.stop->durationSeconds;
                                r.pixelWidth = o.stop->pixelWidth;
                                r.pixelHeight = o.stop->pixelHeight;
                                result->results.push_back(r);
                            } else {
                                // The file is kept; what can be played still
                                // enters the history.
                                const QString message = recordingFailureText(o.stop.error());
                                if (o.playable) {
                                    r.durationSeconds = o.playable->durationSeconds;
                                    r.pixelWidth = o.playable->pixelWidth;
                                    r.pixelHeight = o.playable->pixelHeight;
                                    result->results.push_back(r);
                                    result->failures.push_back(QStringLiteral("%1 stopped with an error: %2 What was "
                                                                              "recorded is kept in %3.")
                                                                   .arg(c.display.label(), message, r.fileName));
                                } else {
                                    result->failures.push_back(
                                        QStringLiteral("%1 stopped with an error: %2 The unplayable file is kept at %3.")
                                            .arg(c.display.label(), message, c.url));
                                }
                            }
                            (*next)(i + 1);
                        });
    };
    (*next)(0);
}

void RecordingFlows::recordResult(const RecordingResult &result, bool openInEditor)
{
    HistoryItem item;
    item.id = result.id;
    item.kind = CaptureKind::recording;
    item.createdAt = result.createdAt;
    item.fileName = result.fileName;
    item.fileURL = result.fileURL;
    item.pixelWidth = result.pixelWidth;
    item.pixelHeight = result.pixelHeight;
    item.durationSeconds = result.durationSeconds;
    m_state->historyFlows().addHistoryItem(item);
    m_state->setSection(AppSection::history);
    m_state->setLastCaptureNotice(QStringLiteral("Recording saved — ") + result.fileName +
                                  QStringLiteral(". Open it below, or use Show in Folder."));
    if (!openInEditor) return;
    QPointer<FlowContext> state = m_state;
    QMetaObject::invokeMethod(this, [state, result] {
        if (state) state->editors().openClipEditor(result.fileURL, result.fps, result.durationSeconds);
    }, Qt::QueuedConnection);
}

void RecordingFlows::resetSession()
{
    m_state->setRecordingSession(
        RecordingSession::idleSession(m_state->recordingSession().config, [this] {
            const auto main = mainScreen(screens());
            return main ? main->id : 0u;
        }()));
    m_state->setRecordingTimerLabel(QStringLiteral("00:00"));
    m_timer->stop();
}

void RecordingFlows::restoreWindows()
{
    if (!std::exchange(m_didHideUI, false)) return;
    MainWindowVisibility::restore();
}

void RecordingFlows::endRecording(bool recorded)
{
    m_stopping = false;
    m_starting = false;
    releaseInputMonitor();
    changed();
    auto waiters = std::exchange(m_stopWaiters, {});
    for (auto &w : waiters)
        if (w) w();
    if (auto onEnded = std::exchange(m_onEnded, {})) onEnded(recorded);
    emit recordingEnded(recorded);
}

void RecordingFlows::handleUnexpectedRecordingStop()
{
    if (!m_state) return;
    if (!::isActive(m_state->recordingSession().phase) && !primaryRecorderRunning()) return;
    qCCritical(lcRecording, "recording interrupted; saving what was captured");
    QPointer<RecordingFlows> self(this);
    // The notice rests on what the stop did: only a recording that reached
    // the history was saved.
    m_onEnded = [self](bool recorded) {
        // A full disk has its own sentence, set by the stop.
        if (!self || !self->m_state || !recorded || self->m_stoppedByFullDisk) return;
        self->m_state->setLastCaptureNotice(captureErrorMessage(RecordingError::interrupted) +
                                            QStringLiteral(" What was recorded so far has been saved."));
    };
    stopRecording();
}
