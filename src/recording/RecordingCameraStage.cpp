// The camera steps of a recording: starting the camera and waiting for its
// first picture, arming the camera movie and the preview panel, each camera
// frame on its way to them, and the camera movie's end.
#include "recording/RecordingCameraStage.h"

#include "shared/WebcamPiPEditProject.h"
#include "recording/camera/WebcamPiPPreviewController.h"

#include <chrono>
#include <thread>
#include <utility>

RecordingCameraStage::RecordingCameraStage(std::shared_ptr<DisplayProvider> displays) : m_displays(std::move(displays)) {}

RecordingCameraStage::~RecordingCameraStage()
{
    stop();
    discardMovie();
}

void RecordingCameraStage::setDisplaysRecordedAlongside(std::vector<uint32_t> displayIDs)
{
    m_recordedAlongside = std::move(displayIDs);
}

std::vector<uint32_t> RecordingCameraStage::recordedDisplays(uint32_t displayID) const
{
    std::vector<uint32_t> all = m_recordedAlongside;
    all.push_back(displayID);
    return all;
}

void RecordingCameraStage::reset()
{
    std::lock_guard lk(m_lock);
    m_movieWanted = false;
    m_movieArmed = false;
    m_movieTimeline = {};
    m_beforeStart = QImage();
    m_failure.reset();
}

void RecordingCameraStage::showPreview(const RecordingConfig &config, const WebcamPiPCompositor::Style &style,
                                       uint32_t displayID)
{
    if (!config.webcamEnabled || !config.webcamLivePreview || !m_previewAllowed) return;
    m_preview = std::make_unique<WebcamPiPPreviewController>(m_displays);
    m_preview->show(style, recordedDisplays(displayID));
}

bool RecordingCameraStage::start(const std::optional<QString> &deviceID)
{
    // No camera source (none exists on this machine) or a camera that does
    // not start: the recording goes on without it.
    std::unique_ptr<RecordingWebcamSource> camera = m_factory ? m_factory() : nullptr;
    auto started = camera ? camera->start(deviceID)
                          : std::expected<void, AnyCaptureError>(std::unexpected(AnyCaptureError(RecordingError::cameraUnavailable)));
    if (started) {
        // The first picture gets at most 1.5 s; a camera slower than that
        // still runs, and the bubble appears once it delivers.
        for (int look = 0; look < 75 && !camera->hasLatestFrame(); ++look)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        m_camera = std::move(camera);
        return true;
    }
    m_preview.reset();
    std::lock_guard lk(m_lock);
    m_failure = started.error();
    return false;
}

std::optional<AnyCaptureError> RecordingCameraStage::failure() const
{
    std::lock_guard lk(m_lock);
    return m_failure;
}

void RecordingCameraStage::arm(const RecordingConfig &config, const WebcamPiPCompositor::Style &style,
                               const QString &outputURL, uint32_t displayID, TimelineSource timeline)
{
    if (!m_camera) return;
    m_timeline = std::move(timeline);
    if (config.webcamEnabled && config.webcamPlacement == QLatin1String("afterRecording")) {
        // 640 by 360 at the recording's rate; without it the recording goes
        // on without a camera movie, and the stop says so.
        auto movie = RecordingWebcamSidecarWriter::create(RecordingWebcamSidecarWriter::sidecarURL(outputURL),
                                                          int(config.effectiveFPS()), QSizeF(640, 360));
        std::lock_guard lk(m_lock);
        m_movieWanted = true;
        if (movie) m_movie = std::move(*movie);
    }
    if (config.webcamLivePreview && m_previewAllowed) {
        if (!m_preview) {
            m_preview = std::make_unique<WebcamPiPPreviewController>(m_displays);
            m_preview->show(style, recordedDisplays(displayID));
        }
        if (auto latest = m_camera->copyLatestFrame()) m_preview->updateFrame(*latest, style);
    }
    m_camera->setOnFrame([this, style](const QImage &frame, int64_t timeNs) { handleFrame(frame, timeNs, style); });
    // A recording that began while the camera was being armed.
    const Timeline now = m_timeline();
    if (now.sessionStarted && now.firstPTS) began(*now.firstPTS);
}

void RecordingCameraStage::began(int64_t originNs)
{
    // The camera movie shares the recording's timeline.
    std::lock_guard lk(m_lock);
    if (!m_movie) return;
    m_movie->start(originNs);
    m_movieArmed = true;
}

void RecordingCameraStage::handleFrame(const QImage &frame, int64_t timeNs, const WebcamPiPCompositor::Style &style)
{
    // On the camera's thread. The preview renders here, off the GUI thread.
    if (m_preview) m_preview->updateFrame(frame, style);
    const Timeline now = m_timeline ? m_timeline() : Timeline{};
    if (now.paused || !now.firstPTS) return;
    // The camera movie ends with the recording, at the stop.
    if (now.stopAtNs && timeNs > *now.stopAtNs) return;
    std::shared_ptr<RecordingWebcamSidecarWriter> movie;
    std::optional<int64_t> at;
    QImage opening;
    int64_t openingAt = 0;
    {
        std::lock_guard lk(m_lock);
        if (!m_movieArmed || !m_movie) return;
        const bool first = !m_movieTimeline.lastPTS();
        at = m_movieTimeline.relativeTime(timeNs, now.pausedOffsetNs, *now.firstPTS);
        if (!at) {
            // Taken before the recording began: what the camera showed then.
            m_beforeStart = frame;
            return;
        }
        if (first && *at > *now.firstPTS) {
            // The camera movie starts with the recording, as the screen's
            // does: the camera's picture of that moment (or its first one,
            // when it had none yet) stands until its next.
            opening = m_beforeStart.isNull() ? frame : m_beforeStart;
            openingAt = *now.firstPTS;
        }
        m_beforeStart = QImage();
        movie = m_movie;
    }
    if (!opening.isNull()) movie->append(opening, openingAt);
    movie->append(frame, *at);
}

std::optional<QImage> RecordingCameraStage::latestPicture() const
{
    return m_camera ? m_camera->copyLatestFrame() : std::nullopt;
}

void RecordingCameraStage::stop()
{
    {
        std::lock_guard lk(m_lock);
        m_movieArmed = false;
        m_movieTimeline = {};
        m_beforeStart = QImage();
    }
    // No camera callback runs once stop returns: the preview can go.
    if (m_camera) m_camera->stop();
    m_camera.reset();
    m_preview.reset();
}

std::shared_ptr<RecordingWebcamSidecarWriter> RecordingCameraStage::takeMovie()
{
    std::lock_guard lk(m_lock);
    return std::move(m_movie);
}

bool RecordingCameraStage::finishMovie(const std::optional<QImage> &closing, std::optional<int64_t> screenEnd,
                                       const RecordingConfig &config, const QString &outputURL)
{
    const bool wanted = [&] {
        std::lock_guard lk(m_lock);
        return std::exchange(m_movieWanted, false);
    }();
    std::shared_ptr<RecordingWebcamSidecarWriter> movie = takeMovie();
    if (!movie) return !wanted;
    if (closing && screenEnd && movie->lastTime() && *movie->lastTime() < *screenEnd) movie->append(*closing, *screenEnd);
    const bool projectDue = config.webcamEnabled && config.webcamPlacement == QLatin1String("afterRecording");
    // The camera movie is completed and marked, or removed when it got no
    // frame. The bubble's project is written either way, before the main
    // file's outcome is known.
    const bool kept = movie->finish();
    movie.reset();
    if (projectDue && !outputURL.isEmpty()) (void)WebcamPiPEditProject::fromRecordingConfig(config).save(outputURL);
    return kept;
}

void RecordingCameraStage::discardMovie()
{
    if (std::shared_ptr<RecordingWebcamSidecarWriter> movie = takeMovie()) movie->discard();
}

QString RecordingCameraStage::moviePath() const
{
    std::lock_guard lk(m_lock);
    return m_movie ? m_movie->path() : QString();
}
