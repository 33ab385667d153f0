#pragma once
#include "shared/WebcamPiPLayout.h"
#include "platform/AudioCapture.h"
#include "recording/AudioDriftTracker.h"
#include "recording/RecordingAudioPolicy.h"
#include "recording/RecordingCameraStage.h"
#include "recording/RecordingOutput.h"
#include "recording/RecordingOutputPlan.h"
#include "recording/RecordingTimeline.h"
#include "recording/RecordingWebcamSource.h"
#include "recording/ScreenRecording.h"
#include "recording/SoundArrivals.h"

#include <QImage>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CaptureStage;
class DisplayProvider;
class WindowLister;
class Mp4Writer;
class RecordingMedia;

// Records a display, an area of a display or a window into an MP4.
//
// The recorder coordinates the stages of a recording. It gets everything
// ready first (prepareSession, while the countdown runs) and records from
// the moment it is told the recording began (or its first picture, when
// that came later) to the moment it is told the user stopped it, however
// busy the machine is. A capture thread grabs the screen at the frame rate
// (ScreenFrameSource and CaptureStage, paced by FrameTicker) and stamps each
// frame with the monotonic clock; it sleeps while the recording is paused.
// The sound source delivers blocks on its own thread, stamped on the same
// clock and corrected for the drift of the sound card's clock
// (AudioDriftTracker); a source that goes quiet is silence from then on
// (SoundArrivals), so the file never waits for it. The frames (fitted into
// the first size by the media module's converter) and the sound go through
// the output's EncodeQueue to its writer thread, which encodes and muxes
// both (RecordingOutput, which also decides how the file ends). The camera,
// its preview and its movie are the camera stage's (RecordingCameraStage).
// Where each picture and block of sound goes in the movie is the timeline's
// (RecordingTimeline), which one mutex guards with the rest of the sample
// state, so pause, resume and stop fall between two samples, never inside
// one.
class ScreenRecorder : public ScreenRecording {
public:
    using AudioCaptureFactory = std::function<std::unique_ptr<AudioCapture>(AudioSourceKind, const std::optional<QString> &device)>;
    using WebcamFactory = RecordingCameraStage::Factory;

    ScreenRecorder();  // the X11 displays and windows, PulseAudio
    ScreenRecorder(std::shared_ptr<DisplayProvider> displays, std::shared_ptr<WindowLister> windows);
    ~ScreenRecorder() override;

    bool isRecording() const override { return m_isRecording.load(); }
    void setOnUnexpectedStop(std::function<void(const AnyCaptureError &)> callback) override;
    // Prepares and begins at once.
    std::expected<void, AnyCaptureError> startSession(const QString &outputURL, uint32_t displayID,
                                                      const std::optional<QRectF> &cropRect, const RecordingConfig &config,
                                                      const std::optional<uint32_t> &windowID) override;
    std::expected<void, AnyCaptureError> prepareSession(const QString &outputURL, uint32_t displayID,
                                                        const std::optional<QRectF> &cropRect,
                                                        const RecordingConfig &config,
                                                        const std::optional<uint32_t> &windowID) override;
    void setDisplaysRecordedAlongside(std::vector<uint32_t> displayIDs) override;
    void begin(int64_t originNs) override;
    std::optional<int64_t> awaitOpening() override;
    void pause() override;
    void resume() override;
    // Stops now.
    std::expected<RecordingStopResult, AnyCaptureError> stop() override;
    void endAt(int64_t stopNs) override;
    std::expected<RecordingStopResult, AnyCaptureError> stopAt(int64_t stopNs) override;
    void cancel() override;

    void setAudioCaptureFactory(AudioCaptureFactory factory);
    // Without a factory there is no camera: a recording asked to show one
    // goes on without it.
    void setWebcamFactory(WebcamFactory factory);
    void setWebcamCompositor(WebcamFrameCompositor compositor);
    // Whether the live preview panel may be shown (tests without a GUI
    // event loop switch it off).
    void setWebcamPreviewAllowed(bool allowed) { m_camera.setPreviewAllowed(allowed); }
    // The camera movie being written, while recording (for tests).
    QString webcamSidecarPath() const;
    // Why the camera asked for is not in the recording (no camera, busy,
    // failed to open), when it isn't.
    std::optional<AnyCaptureError> webcamFailure() const;
    std::optional<AnyCaptureError> cameraFailure() const override { return webcamFailure(); }

    // The settings as actually recorded (audio switches follow the source
    // used; the camera is off when it could not run).
    RecordingConfig activeConfig() const;
    RecordingAudioPolicy audioPolicy() const;
    std::optional<RecordingAudioPolicy> recordedAudio() const override { return audioPolicy(); }
    bool isWindowCapture() const;
    QSize outputSize() const;
    WebcamPiPCompositor::Style webcamStyle() const;

    struct Counters {
        int64_t grabbed = 0;   // pictures read from the screen
        int64_t captured = 0;  // frames handed to the writer
        int64_t written = 0;   // frames encoded
        int64_t dropped = 0;   // frame times skipped because capture or writer was behind
        // Of those: ticks that passed while the capture was grabbing or
        // converting, and ticks that found every frame still with the writer.
        int64_t captureBehind = 0;
        int64_t writerBehind = 0;
    };
    Counters counters() const;

private:
    std::expected<void, AnyCaptureError> startSequence(const QString &outputURL, uint32_t displayID,
                                                       const std::optional<QRectF> &cropRect,
                                                       const RecordingConfig &config,
                                                       const std::optional<uint32_t> &windowID);
    void openAudio(const RecordingConfig &config);
    // Where the recording stands, for the camera movie.
    RecordingCameraStage::Timeline cameraTimeline() const;
    void captureLoop(RecordingOutputPlan plan, uint32_t displayID, uint32_t frameWindowId, bool showCursor);
    // The capture thread's first picture, then its wait for the recording to
    // begin; false when the recording ends before it begins.
    bool primeAndAwaitBegin(CaptureStage &stage);
    // The recording opens at its first picture, taken at `takenNs`.
    void openAt(int64_t takenNs);
    // A source that has gone quiet brings no more sound of the time before:
    // that time is silence in the file, written as the recording goes.
    void fillQuietSound(int64_t nowNs);
    bool waitWhilePaused();  // true when it waited
    // `last`: the picture taken after the stop, which closes the recording
    // at the moment the user stopped it.
    void handleFrame(int slot, int64_t rawNs, bool last = false);
    void handleAudio(AudioChunk &&chunk);
    // Lays a block into the recording where its time says.
    void placeSound(AudioChunk &&chunk, int64_t arrivalNs);
    // Once the recording opened: the sound handed over before it.
    void placeHeldSound();
    // At the stop: waits for the sound captured before it, as long as the
    // source's rhythm says some is still on its way; then closes the sound.
    void awaitSoundUpToStop();
    static constexpr int64_t kSoundWaitLimitNs = SoundArrivals::kRhythmMaxNs;
    void handleAudioFailure(const AudioCaptureError &error);
    // At the end of a recording with sound: what the recorder did to it.
    void logSoundCorrections() const;
    void reportInterruption(const SystemError &error, bool diskFull = false);
    // The writer thread met a full disk: capture ends at once and the owner
    // is told, as for an interruption, so that the recording is stopped.
    void writerFailed(const Mp4Writer &writer);
    void tearDownLocked();  // stops threads and sources; m_lifecycle held
    RecordingStopResult resultLocked() const;

    std::shared_ptr<DisplayProvider> m_displays;
    std::shared_ptr<WindowLister> m_windows;
    AudioCaptureFactory m_audioFactory;
    WebcamFrameCompositor m_webcamCompositor;

    std::mutex m_lifecycle;  // start, stop and cancel, one at a time
    std::atomic<bool> m_isRecording{false};
    std::atomic<bool> m_stopCapture{false};

    // The sample state: only touched with m_state held.
    mutable std::mutex m_state;
    std::condition_variable m_stateCv;
    RecordingTimeline m_timeline;
    bool m_audioReachedStop = false;
    SoundArrivals m_soundArrivals;
    bool m_audioClosed = false;
    RecordingConfig m_activeConfig;
    RecordingAudioPolicy m_audioPolicy = RecordingAudioPolicy::none;
    WebcamPiPCompositor::Style m_webcamStyle;
    bool m_isWindowCapture = false;
    QSize m_outputSize;
    bool m_teardown = false;
    bool m_didReceiveFrame = false;
    // Whether a picture of the recording had the camera drawn in; nothing
    // when the camera is not drawn into the pictures.
    std::optional<bool> m_cameraDrawn;
    // The capture thread has its first picture (prepared) or could not get one.
    bool m_captureReady = false;
    std::optional<AnyCaptureError> m_captureFailure;
    bool m_audioAppendEnabled = false;
    std::optional<AnyCaptureError> m_audioFailure;
    std::function<void(const AnyCaptureError &)> m_onUnexpectedStop;
    bool m_interruptionReported = false;
    bool m_diskFull = false;
    Counters m_counters;
    AudioDriftTracker m_audioDrift;
    // Sound handed over before the recording opened, with its arrival;
    // at most the longest rhythm believed.
    struct HeldSound {
        int64_t arrivalNs = 0;
        AudioChunk chunk;
    };
    std::deque<HeldSound> m_heldSound;
    int64_t m_heldFrames = 0;
    static constexpr int64_t kHeldSoundFrames = SoundArrivals::kRhythmMaxNs / 1'000'000 * kAudioSampleRate / 1000;
    // Placing sound and handing it to the queue, one block after another in
    // the order it came (the source's thread, and the capture's at the
    // opening); taken before m_state.
    std::mutex m_soundOrder;

    QString m_outputURL;
    const RecordingMedia *m_media = nullptr;  // the media module, once a recording was asked for
    RecordingOutput m_output;
    std::unique_ptr<AudioCapture> m_audio;
    RecordingCameraStage m_camera;
    std::thread m_captureThread;
};
