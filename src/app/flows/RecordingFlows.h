#pragma once
#include "app/coordinator/RecordingFlowing.h"
#include "app/flows/CameraTreatmentCheck.h"
#include "app/flows/RecorderPreparation.h"
#include "app/flows/RecordingAids.h"
#include "app/flows/RecordingStopStage.h"
#include "shared/CaptureErrors.h"
#include "capture/RecordableDisplay.h"
#include "recording/RecordingConfig.h"
#include "recording/RecordingSession.h"
#include "recording/ScreenRecording.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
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
    // Asks whether to record the camera as it is when its background
    // treatment can't be drawn (see CameraTreatmentCheck); unset: it isn't
    // recorded.
    CameraTreatmentCheck::Ask askRecordUntreated;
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
// The recorders get ready while the countdown runs; a count that is over
// before they are says "Starting…" until they are, so every recording
// begins at the moment the countdown ends, however long a busy machine took
// to get it ready. It ends at the moment the user stops it. Every start that
// fails ends in a message on the main window, with the window back.
//
// The recorders' preparation, their stop and the on-screen aids are parts of
// their own (RecorderPreparation, RecordingStopStage, RecordingAids); this
// class leads a recording through them.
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

    RecordingPrepOverlayController &prepOverlay() { return m_aids->countdown(); }
    ClickHighlightOverlayController &clickHighlights() { return m_aids->clickHighlights(); }
    KeystrokeOverlayController &keystrokes() { return m_aids->keystrokes(); }
    DisplayPickerOverlayController *displayPicker() { return m_picker.get(); }

signals:
    // A recording's results are in the history (`recorded` false: none).
    void recordingEnded(bool recorded);

private:
    using Target = RecorderPreparation::Target;

    bool startGuard();
    // True when the start waits for the camera's background to be settled
    // (see CameraTreatmentCheck); `retry` starts again once it may go on.
    bool holdBackForCamera(std::function<void()> retry);
    std::shared_ptr<ScreenRecording> recorder() const;
    bool primaryRecorderRunning() const;
    std::vector<DisplayInfo> screens() const;
    void presentCountdown(const QString &message, const std::optional<QRectF> &highlight,
                          const std::optional<DisplayInfo> &screen, const Target &target);
    void finishCountdown();
    void beginSession(int64_t originNs);
    // Begins the prepared recorders once the countdown has ended and all are ready.
    void beginRecorders();
    void recordersBegan(const RecordingConfig &config);
    // Ends a start that can't go on: what was prepared is undone, the user
    // reads why and gets the windows back.
    void failStart(const AnyCaptureError &error);
    // A recorder hangs: the start is given up, and said so.
    void failUnready();
    void endRecording(bool recorded);
    void resetSession();
    void restoreWindows();
    void changed();

    RecordingFlowServices m_services;
    QPointer<FlowContext> m_state;
    // Names every file a recorder is writing until it is done with it, so
    // that the next start finds a recording this process did not finish.
    std::shared_ptr<const RecordingJournal> m_journal;
    std::unique_ptr<RecordingAids> m_aids;
    CameraTreatmentCheck *m_cameraTreatment = nullptr;
    std::unique_ptr<DisplayPickerOverlayController> m_picker;
    QTimer *m_timer = nullptr;

    bool m_prepPending = false;
    // The recorders' start and their stop; the stop queues the primary
    // recorder's work behind its start, and goes first.
    std::unique_ptr<RecorderPreparation> m_prep;
    std::unique_ptr<RecordingStopStage> m_stop;
    std::optional<int64_t> m_originNs;  // when the countdown ended (monotonic)
    std::optional<int64_t> m_stopNs;     // when the user stopped while it was starting
    bool m_starting = false;
    bool m_stopAfterStart = false;
    bool m_didHideUI = false;
    std::vector<RecordableDisplay> m_pendingCompanions;
    std::vector<std::function<void()>> m_stopWaiters;
    std::function<void(bool)> m_onEnded;
};
