#pragma once
#include "app/coordinator/RecordingFlowing.h"
#include "capture/CaptureErrors.h"
#include "capture/RecordableDisplay.h"
#include "recording/RecordingConfig.h"
#include "recording/RecordingSession.h"
#include "recording/ScreenRecording.h"

#include <expected>

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FlowContext;
class ClickHighlightOverlayController;
class DisplayPickerOverlayController;
class DisplayProvider;
class GlobalInputMonitor;
class KeystrokeOverlayController;
class RecordingJournal;
class RecordingPrepOverlayController;
class ScreenRecording;
class QTimer;

// What the recording flows are built from beyond the coordinator.
struct RecordingFlowServices {
    std::shared_ptr<DisplayProvider> displays;
    // A recorder for each further chosen display.
    std::function<std::shared_ptr<ScreenRecording>()> makeCompanionRecorder;
    // The global pointer and key events the countdown and the overlays read.
    std::function<std::unique_ptr<GlobalInputMonitor>()> makeInputMonitor;
    // Whether a camera can be opened; blocking, run off the GUI thread.
    std::function<bool()> cameraAccess;
    // Whether any camera device exists at all (one that can't be opened
    // included); unset: the video devices under /dev. Off the GUI thread.
    std::function<bool()> cameraPresent;
    // Asks which displays to record; empty when the user cancels. The
    // default is the display picker overlay.
    std::function<void(const std::vector<RecordableDisplay> &, std::function<void(std::vector<RecordableDisplay>)>)>
        pickDisplays;
    // How long after its countdown a recording may still be getting ready
    // before its start is given up (a recorder that hangs).
    int readyTimeoutMs = 20000;

    static RecordingFlowServices production();
};

// The road from a record action to a running recording and back: the
// countdown, the session, the primary and companion recorders, pause and
// resume, stop with its results in the history, the unexpected end of a
// recording, the on-screen aids and the elapsed-time label. Every step runs
// on the GUI thread; the recorders get ready, stop and are undone on worker
// threads and post back.
//
// The recorders get ready while the countdown runs and every recording
// begins at the moment the countdown ends, however long a busy machine took
// to get it ready; it ends at the moment the user stops it, even when that
// comes before it was ready. Every start that fails ends in a message on
// the main window, with the window back.
class RecordingFlows : public QObject, public RecordingFlowing {
    Q_OBJECT
public:
    explicit RecordingFlows(RecordingFlowServices services, QObject *parent = nullptr);
    ~RecordingFlows() override;

    // --- RecordingFlowing ---
    void attach(FlowContext &state) override;
    bool isRecordingPrepPending() const override { return m_prepPending; }
    bool isActive() const override;
    void startRecording() override;
    void recordArea() override;
    void recordWindow() override;
    void pauseRecording() override;
    void resumeRecording() override;
    void stopRecording(std::function<void()> done = {}) override;
    void cancelRecordingPrep() override;
    void handleUnexpectedRecordingStop() override;
    void requestCameraForWebcam() override;

    // --- steps, public for the pages and tests ---
    void prepareDisplayRecording(const std::vector<RecordableDisplay> &displays);
    void recordSelectedArea(const QRectF &rect, uint32_t displayID);
    void recordChosenWindow(uint32_t windowID, const QString &name, const QRectF &bounds);
    // The elapsed-time label of the session at `now`.
    void refreshTimerLabel();
    // From the end of the countdown until the recorders have begun.
    bool isStarting() const { return m_starting; }

    RecordingPrepOverlayController &prepOverlay() { return *m_prepOverlay; }
    ClickHighlightOverlayController &clickHighlights() { return *m_clickOverlay; }
    KeystrokeOverlayController &keystrokes() { return *m_keystrokeOverlay; }
    DisplayPickerOverlayController *displayPicker() { return m_picker.get(); }

signals:
    // A recording's results are in the history (`recorded` false: none).
    void recordingEnded(bool recorded);

private:
    struct Companion {
        std::shared_ptr<ScreenRecording> recorder;
        QString url;
        RecordableDisplay display;
    };
    struct CompanionStop {
        std::vector<RecordingResult> results;
        std::vector<QString> failures;  // sentences naming the display
    };
    // What the countdown leads to.
    struct Target {
        RecordingMode mode = RecordingMode::display;
        uint32_t displayID = 0;
        std::optional<QRectF> cropRect;
        std::optional<uint32_t> windowID;
    };
    using Prepared = std::expected<void, AnyCaptureError>;

    bool startGuard();
    std::shared_ptr<ScreenRecording> recorder() const;
    bool primaryRecorderRunning() const;
    std::vector<DisplayInfo> screens() const;
    void presentCountdown(const QString &message, const std::optional<QRectF> &highlight,
                          const std::optional<DisplayInfo> &screen, const Target &target);
    void finishCountdown();
    // Gets the primary recorder and one per further chosen display ready.
    void prepareRecorders(const Target &target);
    void primaryPrepared(uint64_t generation, const Prepared &outcome);
    void companionPrepared(uint64_t generation, const Companion &companion, const Prepared &outcome);
    void beginSession(int64_t originNs);
    // Begins the prepared recorders once the countdown has ended and all are ready.
    void beginRecorders();
    void recordersBegan(const RecordingConfig &config);
    // Ends a start that can't go on: what was prepared is undone, the user
    // reads why and gets the windows back.
    void failStart(const AnyCaptureError &error);
    // Undoes what a countdown prepared (a cancel, a failed start).
    void undoPreparation();
    // Cancels a recorder and takes its file out of the journal, on `pool`
    // (the shared workers when none).
    void discardRecorder(std::shared_ptr<ScreenRecording> recorder, const QString &url, QThreadPool *pool = nullptr);
    void stopCompanions(RecordingMode mode, int fps, int64_t stopNs, std::function<void(CompanionStop)> done);
    void finishStop(const std::expected<RecordingStopResult, AnyCaptureError> &outcome, QDateTime stoppedAt,
                    int64_t stopNs);
    // Enters a recording in the history, and opens it in the clip editor
    // when `openInEditor`.
    void recordResult(const RecordingResult &result, bool openInEditor = true);
    void endRecording(bool recorded);
    void resetSession();
    void restoreWindows();
    void applyOverlays(const RecordingConfig &config);
    void stopOverlays();
    void releaseInputMonitor();
    void changed();
    // A free name for a new recording, none of `taken`.
    QString recordingFileURL(const QDateTime &moment, const QStringList &taken = {}) const;
    int resultFPS(const RecordingConfig &config) const;

    RecordingFlowServices m_services;
    QPointer<FlowContext> m_state;
    // Names every file a recorder is writing until it is done with it, so
    // that the next start finds a recording this process did not finish.
    std::shared_ptr<const RecordingJournal> m_journal;
    std::unique_ptr<GlobalInputMonitor> m_input;
    std::unique_ptr<RecordingPrepOverlayController> m_prepOverlay;
    std::unique_ptr<ClickHighlightOverlayController> m_clickOverlay;
    std::unique_ptr<KeystrokeOverlayController> m_keystrokeOverlay;
    std::unique_ptr<DisplayPickerOverlayController> m_picker;
    QTimer *m_timer = nullptr;

    bool m_prepPending = false;
    // What the current countdown prepares: the target, the settings and
    // file of the primary recorder and how its preparation went; the
    // preparations still running; a new number for every countdown, so that
    // a preparation that ends after its countdown was given up undoes itself.
    std::optional<Target> m_target;
    RecordingConfig m_preparedConfig;
    QString m_primaryURL;
    std::optional<Prepared> m_primaryPrepared;
    int m_preparing = 0;
    uint64_t m_generation = 0;
    // The primary recorder is got ready, stopped and undone in one queue,
    // one step after another in the order asked. Its work, like the
    // companions', is file work that quitting waits for.
    QThreadPool m_primaryWork;
    int m_primaryUndoing = 0;  // undoings of the primary recorder queued there
    std::optional<int64_t> m_originNs;  // when the countdown ended (monotonic)
    std::optional<int64_t> m_stopNs;     // when the user stopped while it was starting
    bool m_starting = false;
    bool m_stopping = false;
    bool m_stopAfterStart = false;
    bool m_didHideUI = false;
    bool m_stoppedByFullDisk = false;  // the last stop ended a recording that filled the disk
    std::vector<RecordableDisplay> m_pendingCompanions;
    std::vector<Companion> m_companions;
    std::vector<QString> m_companionStartFailures;
    std::vector<std::function<void()>> m_stopWaiters;
    std::function<void(bool)> m_onEnded;
};
