// The camera steps of a recording: starting the camera and waiting for its
// first picture, arming the camera movie and the preview panel, and each
// camera frame on its way to them.
#include "recording/ScreenRecorder.h"
#include "recording/camera/WebcamPiPPreviewController.h"

#include <chrono>
#include <thread>

void ScreenRecorder::startWebcam()
{
    // No camera source (none exists on this machine) or a camera that does
    // not start: the recording goes on without it.
    std::unique_ptr<RecordingWebcamSource> camera = m_webcamFactory ? m_webcamFactory() : nullptr;
    RecordingConfig config = activeConfig();
    auto started = camera ? camera->start(config.webcamDeviceID)
                          : std::expected<void, AnyCaptureError>(std::unexpected(AnyCaptureError(RecordingError::cameraUnavailable)));
    if (started) {
        // The first picture gets at most 1.5 s; a camera slower than that
        // still runs, and the bubble appears once it delivers.
        for (int look = 0; look < 75 && !camera->hasLatestFrame(); ++look)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        m_webcam = std::move(camera);
        return;
    }
    std::lock_guard lk(m_state);
    m_activeConfig.webcamEnabled = false;
    m_webcamFailure = started.error();
}

std::optional<AnyCaptureError> ScreenRecorder::webcamFailure() const
{
    std::lock_guard lk(m_state);
    return m_webcamFailure;
}

void ScreenRecorder::armWebcam(const QString &outputURL, uint32_t displayID)
{
    const RecordingConfig config = activeConfig();
    const WebcamPiPCompositor::Style style = webcamStyle();
    if (config.webcamEnabled && config.webcamPlacement == QLatin1String("afterRecording")) {
        // 640 by 360 at the recording's rate; without it the recording goes
        // on without a camera movie.
        auto sidecar = RecordingWebcamSidecarWriter::create(RecordingWebcamSidecarWriter::sidecarURL(outputURL),
                                                            int(config.effectiveFPS()), QSizeF(640, 360));
        if (sidecar) {
            std::lock_guard lk(m_state);
            m_webcamSidecar = std::move(*sidecar);
        }
    }
    if (config.webcamLivePreview && m_previewAllowed) {
        if (!m_webcamPreview) {
            m_webcamPreview = std::make_unique<WebcamPiPPreviewController>(m_displays);
            m_webcamPreview->show(style, recordedDisplays(displayID));
        }
        if (auto latest = m_webcam->copyLatestFrame()) m_webcamPreview->updateFrame(*latest, style);
    }
    m_webcam->setOnFrame([this, style](const QImage &frame, int64_t timeNs) { handleWebcamFrame(frame, timeNs, style); });
    std::lock_guard lk(m_state);
    if (m_sessionStarted && m_firstPTS) {
        if (m_webcamSidecar) m_webcamSidecar->start(*m_firstPTS);
        m_webcamSidecarArmed = true;
    }
}

void ScreenRecorder::handleWebcamFrame(const QImage &frame, int64_t timeNs, const WebcamPiPCompositor::Style &style)
{
    // On the camera's thread. The preview renders here, off the GUI thread.
    if (m_webcamPreview) m_webcamPreview->updateFrame(frame, style);
    std::shared_ptr<RecordingWebcamSidecarWriter> sidecar;
    std::optional<int64_t> at;
    QImage opening;
    int64_t openingAt = 0;
    {
        std::lock_guard lk(m_state);
        if (m_isPaused || !m_webcamSidecarArmed || !m_firstPTS || !m_webcamSidecar) return;
        // The camera movie ends with the recording, at the stop.
        if (m_stopAtNs && timeNs > *m_stopAtNs) return;
        const bool first = !m_webcamTimeline.lastPTS();
        at = m_webcamTimeline.relativeTime(timeNs, m_pausedOffsetNs, *m_firstPTS);
        if (!at) {
            // Taken before the recording began: what the camera showed then.
            m_webcamBeforeStart = frame;
            return;
        }
        if (first && *at > *m_firstPTS) {
            // The camera movie starts with the recording, as the screen's
            // does: the camera's picture of that moment (or its first one,
            // when it had none yet) stands until its next.
            opening = m_webcamBeforeStart.isNull() ? frame : m_webcamBeforeStart;
            openingAt = *m_firstPTS;
        }
        m_webcamBeforeStart = QImage();
        sidecar = m_webcamSidecar;
    }
    if (!opening.isNull()) sidecar->append(opening, openingAt);
    sidecar->append(frame, *at);
}

void ScreenRecorder::setDisplaysRecordedAlongside(std::vector<uint32_t> displayIDs)
{
    std::lock_guard lk(m_lifecycle);
    m_recordedAlongside = std::move(displayIDs);
}

std::vector<uint32_t> ScreenRecorder::recordedDisplays(uint32_t displayID) const
{
    std::vector<uint32_t> all = m_recordedAlongside;
    all.push_back(displayID);
    return all;
}

QString ScreenRecorder::webcamSidecarPath() const
{
    std::lock_guard lk(m_state);
    return m_webcamSidecar ? m_webcamSidecar->path() : QString();
}
