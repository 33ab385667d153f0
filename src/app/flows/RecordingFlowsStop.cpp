// The way out of a recording: pause and resume, the stop handed to the stop
// stage, the end of a recording however it came, and the recorder's own end.
#include "app/coordinator/FlowContext.h"
#include "app/flows/MainWindowVisibility.h"
#include "app/flows/RecordingFlowSupport.h"
#include "app/flows/RecordingFlows.h"
#include "capture/DisplayPickerOverlayController.h"
#include "platform/AudioCapture.h"
#include "platform/Log.h"
#include "recording/RecordingPrepOverlayController.h"
#include "recording/ScreenRecording.h"

#include <QTimer>

void RecordingFlows::pauseRecording()
{
    if (!m_state || m_state->recordingSession().phase != RecordingPhase::recording) return;
    RecordingSession session = m_state->recordingSession();
    session.phase = RecordingPhase::paused;
    session.pausedAt = QDateTime::currentDateTimeUtc();
    m_state->setRecordingSession(session);
    if (auto rec = recorder()) rec->pause();
    for (auto &c : m_prep->companions()) c.recorder->pause();
}

void RecordingFlows::resumeRecording()
{
    if (!m_state || m_state->recordingSession().phase != RecordingPhase::paused) return;
    RecordingSession session = m_state->recordingSession();
    session.resume(QDateTime::currentDateTimeUtc());
    m_state->setRecordingSession(session);
    if (auto rec = recorder()) rec->resume();
    for (auto &c : m_prep->companions()) c.recorder->resume();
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
    if (m_stop->isStopping()) {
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
    m_aids->countdown().dismiss();
    m_aids->stop();
    RecordingSession session = m_state->recordingSession();
    session.markStopping(QDateTime::currentDateTimeUtc());
    m_state->setRecordingSession(session);
    m_stop->stop(rec, std::exchange(m_prep->companions(), {}), stopNs,
                 [this](const QDateTime &moment) { return m_prep->fileURL(moment); });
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
    m_starting = false;
    m_aids->releaseInputMonitor(m_prepPending);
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
        if (!self || !self->m_state || !recorded || self->m_stop->stoppedByFullDisk()) return;
        self->m_state->setLastCaptureNotice(captureErrorMessage(RecordingError::interrupted) +
                                            QStringLiteral(" What was recorded so far has been saved."));
    };
    stopRecording();
}
