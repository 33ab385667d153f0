#pragma once
#include "shared/CaptureErrors.h"
#include "shared/WebcamPiPLayout.h"
#include "recording/RecordingConfig.h"
#include "recording/RecordingWebcamSource.h"
#include "recording/camera/RecordingWebcamSidecarWriter.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class DisplayProvider;
class WebcamPiPPreviewController;

// The camera's part of a recording: the camera itself, its live preview
// panel and the camera movie written beside the recording. The recorder
// owns it and starts, arms and stops it with the recording; camera
// pictures arrive on the camera's thread and go to the preview and the
// movie from there. The movie follows the recording's timeline, which the
// recorder hands out (taken under its own lock) through `TimelineSource`.
class RecordingCameraStage {
public:
    using Factory = std::function<std::unique_ptr<RecordingWebcamSource>()>;
    // Where the recording stands, as the camera movie needs it.
    struct Timeline {
        bool sessionStarted = false;
        bool paused = false;
        std::optional<int64_t> firstPTS;  // when the recording began (monotonic ns)
        std::optional<int64_t> stopAtNs;  // when the user stopped it
        int64_t pausedOffsetNs = 0;       // how much pauses moved later pictures
    };
    using TimelineSource = std::function<Timeline()>;

    explicit RecordingCameraStage(std::shared_ptr<DisplayProvider> displays);
    ~RecordingCameraStage();
    RecordingCameraStage(const RecordingCameraStage &) = delete;
    RecordingCameraStage &operator=(const RecordingCameraStage &) = delete;

    // Without a factory there is no camera: a recording asked to show one
    // goes on without it.
    void setFactory(Factory factory) { m_factory = std::move(factory); }
    void setPreviewAllowed(bool allowed) { m_previewAllowed = allowed; }
    // Displays other recordings of the same moment record: the preview
    // stays off them. Set before a recording.
    void setDisplaysRecordedAlongside(std::vector<uint32_t> displayIDs);

    // Forgets the last recording's camera before the next one.
    void reset();
    // Puts the preview panel up before the camera runs, when the settings
    // ask for it; it goes again when the camera doesn't start.
    void showPreview(const RecordingConfig &config, const WebcamPiPCompositor::Style &style, uint32_t displayID);
    // Starts the camera and gives its first picture up to 1.5 s; false,
    // with failure() saying why, when there is no camera to record.
    bool start(const std::optional<QString> &deviceID);
    // The running camera, for the capture to draw in; nullptr without one.
    RecordingWebcamSource *source() const { return m_camera.get(); }
    // Once the capture runs: the camera movie (when the bubble is placed
    // after recording), the preview and the camera's pictures.
    void arm(const RecordingConfig &config, const WebcamPiPCompositor::Style &style, const QString &outputURL,
             uint32_t displayID, TimelineSource timeline);
    // The recording began at `originNs`: so does the camera movie.
    void began(int64_t originNs);

    // The camera stopped delivering while it ran.
    bool lost() const { return m_camera && m_camera->lost(); }
    std::optional<QImage> latestPicture() const;
    // Stops the camera and takes the preview down; no camera picture
    // arrives once this returns. The camera movie is left to finishMovie
    // or discardMovie.
    void stop();
    // Completes the camera movie: a camera too slow to have given a picture
    // by `screenEnd` has `closing` stand until then. The bubble's project
    // is written beside the recording. False when the recording was to have
    // a camera movie and is left without one (the camera gave it no
    // picture, or it could not be written).
    bool finishMovie(const std::optional<QImage> &closing, std::optional<int64_t> screenEnd,
                     const RecordingConfig &config, const QString &outputURL);
    // A cancelled recording leaves no camera movie behind.
    void discardMovie();

    std::optional<AnyCaptureError> failure() const;
    QString moviePath() const;

private:
    void handleFrame(const QImage &frame, int64_t timeNs, const WebcamPiPCompositor::Style &style);
    // Every display this and the recordings beside it record.
    std::vector<uint32_t> recordedDisplays(uint32_t displayID) const;
    std::shared_ptr<RecordingWebcamSidecarWriter> takeMovie();

    std::shared_ptr<DisplayProvider> m_displays;
    Factory m_factory;
    bool m_previewAllowed = true;
    std::vector<uint32_t> m_recordedAlongside;
    std::unique_ptr<RecordingWebcamSource> m_camera;
    std::unique_ptr<WebcamPiPPreviewController> m_preview;
    TimelineSource m_timeline;

    mutable std::mutex m_lock;  // what the camera's thread shares with the recorder's
    // The camera movie: created at arming, appended to by the camera
    // thread, finished (or discarded) at the end.
    std::shared_ptr<RecordingWebcamSidecarWriter> m_movie;
    bool m_movieWanted = false;  // the recording is to have a camera movie
    bool m_movieArmed = false;
    WebcamSidecarTimeline m_movieTimeline;
    QImage m_beforeStart;  // the camera's latest picture before the recording began
    std::optional<AnyCaptureError> m_failure;
};
