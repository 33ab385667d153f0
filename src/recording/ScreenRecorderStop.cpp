// The ways out of a recording: pause and resume, stop with the file
// finished (or cut back to what plays), and cancel.
#include "recording/ScreenRecorder.h"

#include "platform/Log.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cmath>

// ---- the camera stage's view -------------------------------------------

RecordingCameraStage::Timeline ScreenRecorder::cameraTimeline() const
{
    std::lock_guard lk(m_state);
    // The camera movie begins where the recording opened.
    return {m_timeline.opened(), m_timeline.paused(), m_timeline.origin(), m_timeline.stopAt(), m_timeline.pausedOffsetNs()};
}

std::optional<AnyCaptureError> ScreenRecorder::webcamFailure() const { return m_camera.failure(); }

QString ScreenRecorder::webcamSidecarPath() const { return m_camera.moviePath(); }

void ScreenRecorder::setDisplaysRecordedAlongside(std::vector<uint32_t> displayIDs)
{
    std::lock_guard lk(m_lifecycle);
    m_camera.setDisplaysRecordedAlongside(std::move(displayIDs));
}

// ---- pause, resume, stop -----------------------------------------------

void ScreenRecorder::pause()
{
    std::lock_guard lk(m_state);
    if (m_isRecording.load()) m_timeline.pause(monotonicNowNs());
}

void ScreenRecorder::resume()
{
    std::lock_guard lk(m_state);
    if (m_isRecording.load() && m_timeline.resume(monotonicNowNs())) m_stateCv.notify_all();
}

void ScreenRecorder::tearDownLocked()
{
    {
        std::lock_guard lk(m_state);
        m_teardown = true;
        m_audioClosed = true;
        m_stateCv.notify_all();
    }
    m_stopCapture = true;
    if (m_captureThread.joinable()) m_captureThread.join();
    if (m_audio) m_audio->stop();
    m_audio.reset();
    m_camera.stop();
    m_camera.discardMovie();
    m_output.abandon();
    std::lock_guard lk(m_state);
    m_isWindowCapture = false;
}

void ScreenRecorder::cancel()
{
    std::lock_guard lk(m_lifecycle);
    m_isRecording = false;
    {
        std::lock_guard st(m_state);
        m_timeline.leavePause();
        m_stateCv.notify_all();
    }
    const bool hadWriter = m_output.isOpen();
    tearDownLocked();
    if (hadWriter) QFile::remove(m_outputURL);
}

RecordingStopResult ScreenRecorder::resultLocked() const
{
    RecordingStopResult r;
    r.durationSeconds = m_timeline.durationSeconds(monotonicNowNs());
    r.pixelWidth = m_outputSize.width();
    r.pixelHeight = m_outputSize.height();
    r.framesWritten = m_counters.written;
    r.framesDropped = m_counters.dropped;
    return r;
}

std::expected<RecordingStopResult, AnyCaptureError> ScreenRecorder::stop() { return stopAt(monotonicNowNs()); }

void ScreenRecorder::endAt(int64_t stopNs)
{
    // The capture takes one more picture, which stands until the stop,
    // unless the recording was paused.
    std::lock_guard st(m_state);
    if (m_isRecording.load() && m_timeline.endAt(stopNs)) m_stateCv.notify_all();
}

void ScreenRecorder::awaitSoundUpToStop()
{
    // Sound captured before the stop may still be on its way. A source
    // delivers in its own rhythm: the wait lasts while that rhythm says more
    // is coming, so a source that went quiet (or never spoke) does not hold
    // the stop up.
    std::unique_lock st(m_state);
    if (m_audio && m_timeline.opened() && m_audioAppendEnabled) {
        const int64_t deadline = monotonicNowNs() + kSoundWaitLimitNs;
        while (!m_audioReachedStop && m_audioAppendEnabled) {
            const int64_t now = monotonicNowNs();
            const std::optional<int64_t> until = m_soundArrivals.awaitUntil(now);
            if (!until || now >= deadline) break;
            m_stateCv.wait_for(st, std::chrono::nanoseconds(std::min(*until, deadline) - now));
        }
    }
    m_audioClosed = true;
    m_audioAppendEnabled = false;
}

std::expected<RecordingStopResult, AnyCaptureError> ScreenRecorder::stopAt(int64_t stopNs)
{
    std::lock_guard lk(m_lifecycle);
    if (!m_isRecording.load()) return std::unexpected(AnyCaptureError(RecordingError::notRecording));
    endAt(stopNs);
    {
        std::lock_guard st(m_state);
        m_timeline.countPauseUntil(monotonicNowNs());
    }
    m_isRecording = false;
    if (m_captureThread.joinable()) m_captureThread.join();
    {
        std::lock_guard st(m_state);
        m_timeline.leavePause();
        m_teardown = true;
        m_stateCv.notify_all();
    }
    m_stopCapture = true;
    // The camera stops with the screen's last picture: nothing it takes
    // later enters its movie, so it need not wait for the sound.
    const bool cameraLost = m_camera.lost();
    // The camera movie ends with the screen's: a camera too slow to have
    // given a picture by then has its latest stand until the screen's last.
    const std::optional<QImage> closingCamera = m_camera.latestPicture();
    m_camera.stop();
    awaitSoundUpToStop();
    if (m_audio) m_audio->stop();
    m_audio.reset();
    RecordingConfig config;
    std::optional<int64_t> screenEnd;
    {
        std::lock_guard st(m_state);
        config = m_activeConfig;
        screenEnd = m_timeline.lastPicture();
    }
    const bool movieKept = m_camera.finishMovie(closingCamera, screenEnd, config, m_outputURL);
    m_output.endWriting();

    RecordingStopResult result;
    bool framesRecorded = false;
    std::optional<AnyCaptureError> audioFailure;
    {
        std::lock_guard st(m_state);
        result = resultLocked();
        result.cameraLost = cameraLost;
        // The camera ran, yet the recording holds no picture of it: said
        // where the recording ends, as its loss is.
        result.cameraGaveNothing = config.webcamEnabled && !cameraLost && (!movieKept || m_cameraDrawn == false);
        framesRecorded = m_timeline.began() && m_didReceiveFrame && m_counters.written > 0;
        audioFailure = m_audioFailure;
        m_isWindowCapture = false;
    }
    auto completed = m_output.complete(result, framesRecorded, audioFailure);
    if ((config.microphoneEnabled || config.systemAudioEnabled) && framesRecorded) logSoundCorrections();
    return completed;
}

void ScreenRecorder::logSoundCorrections() const
{
    // One line for every recording with sound, so that a report of sound
    // missing from a movie says whether the recorder replaced it, and why.
    const EncodeQueue::SoundReport &r = m_output.soundReport();
    const AudioPlacer::Corrections &c = r.placed;
    auto seconds = [](int64_t frames) { return double(frames) / kAudioSampleRate; };
    const int64_t betweenGaps = c.gaps - c.filledGaps - (c.leadFrames > 0 ? 1 : 0);
    const int64_t betweenFrames = c.silenceFrames - c.filledFrames - c.leadFrames;
    const int64_t quietFrames = c.filledFrames - r.paddedAtStopFrames;
    int64_t driftNs = 0, widestNs = 0, rhythmNs = 0;
    {
        std::lock_guard st(m_state);
        driftNs = m_audioDrift.driftNs();
        widestNs = m_audioDrift.widestDriftNs();
        rhythmNs = m_soundArrivals.rhythmNs();
    }
    const QString line = QStringLiteral(
        "recording sound: %1 s of silence before the first sound; %2 s filled where the source said nothing, %3 s at the "
        "stop; %4 gaps between blocks filled with %5 s of silence; %6 overlaps cut (%7 s); %8 blocks dropped waiting "
        "for the writer (%9 s); stretched by %10 frames; drift %11 ms (widest %12 ms); source rhythm %13 ms")
        .arg(seconds(c.leadFrames), 0, 'f', 3).arg(seconds(quietFrames), 0, 'f', 3).arg(seconds(r.paddedAtStopFrames), 0, 'f', 3)
        .arg(betweenGaps).arg(seconds(betweenFrames), 0, 'f', 3).arg(c.overlaps).arg(seconds(c.trimmedFrames), 0, 'f', 3)
        .arg(r.droppedBlocks).arg(seconds(r.droppedFrames), 0, 'f', 3).arg(c.stretchedFrames)
        .arg(driftNs / 1e6, 0, 'f', 1).arg(widestNs / 1e6, 0, 'f', 1).arg(rhythmNs / 1'000'000);
    // Sound replaced or lost during the recording is worth a warning; the
    // ordinary run of a recording is not.
    if (betweenGaps > 0 || c.overlaps > 0 || r.droppedBlocks > 0 || quietFrames > 0)
        qCWarning(lcRecording, "%s", qUtf8Printable(line));
    else
        qCInfo(lcRecording, "%s", qUtf8Printable(line));
}
