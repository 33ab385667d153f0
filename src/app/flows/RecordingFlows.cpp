/*
 * Takes a recording of displays, an area or a window from the user's choice to running recorders.
 * Each way in passes the same guard and camera check, settles on a target and ends in
 * presentCountdown(), which gets the recorders ready while the count runs. finishCountdown() fixes
 * the starting moment, beginSession() publishes the session a turn of the event loop later, and
 * beginRecorders() starts recording once both the session and the recorders are there.
 * m_prepPending, then m_starting, mark how far a start has come; failures on the way meet in
 * failStart().
 */
#include "app/flows/RecordingFlows.h"

#include "app/coordinator/AppStateDependencies.h"
#include "app/coordinator/FlowContext.h"
#include "app/flows/MainWindowVisibility.h"
#include "app/flows/RecordingFlowSupport.h"
#include "app/coordinator/SelectionOverlaying.h"
#include "app/coordinator/WindowChoosing.h"
#include "capture/DisplayPickerOverlayController.h"
#include "capture/ScreenCaptureGate.h"
#include "platform/AudioCapture.h"
#include "platform/Displays.h"
#include "platform/InputEvents.h"
#include "platform/Log.h"
#include "recording/RecordingJournal.h"
#include "recording/RecordingPrepOverlayController.h"
#include "recording/ScreenFrameSource.h"
#include "recording/ScreenRecorder.h"
#include "recording/camera/CameraSourceChoice.h"

#include <QDir>
#include <QTimer>

namespace {
const QString kCancelledNotice = QStringLiteral("Recording cancelled.");
const QString kNoWindowsText = QStringLiteral("No recordable windows found. Open a window, then try again.");
const QString kCameraOnNotice = QStringLiteral("Webcam PiP on — configure placement below, then record.");
const QString kCameraRefused = QStringLiteral(
    "Camera access is required for Webcam PiP. Connect a camera that your account may open (on most systems, "
    "members of the “video” group may).");
const QString kNoCamera = QStringLiteral("No camera found. Connect a camera to use Webcam PiP.");

QString cameraMissingText(const AnyCaptureError &failure)
{
    return captureErrorMessage(failure) + QStringLiteral(" Recording the screen without the camera.");
}

// A video capture device node, whether or not this account may open it.
bool videoDeviceExists()
{
    // Qt lists device nodes such as /dev/video0 only with the System filter; with Files alone they
    // would be left out and a connected camera would count as missing.
    const QStringList nodes = QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
    return !nodes.isEmpty();
}
}  // namespace

RecordingFlowServices RecordingFlowServices::production()
{
    // The displays and the display picker are not set here: attach() fills in whichever of them is
    // still empty, so a caller can supply its own.
    RecordingFlowServices s;
    s.makeCompanionRecorder = [] { return std::make_shared<ScreenRecorder>(); };
    s.makeInputMonitor = [] { return makeGlobalInputMonitor(); };
    // On only for a camera a recording can open: a video capture device
    // this account may open (or the UI tests' pattern).
    s.cameraAccess = [] { return camerachoice::cameraOpens(); };
    s.cameraPresent = [] { return camerachoice::cameraPresent(); };
    return s;
}

RecordingFlows::RecordingFlows(RecordingFlowServices services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    // Made before the stop stage, which is given this object's primary queue: preparing, undoing
    // and stopping the primary recorder then follow one another there and never overlap.
    m_prep = std::make_unique<RecorderPreparation>(m_services.makeCompanionRecorder);
    connect(m_prep.get(), &RecorderPreparation::primaryFailed, this, &RecordingFlows::failStart);
    connect(m_prep.get(), &RecorderPreparation::companionFailed, this,
            [this](const QString &sentence) { m_state->setLastCaptureError(sentence); });
    connect(m_prep.get(), &RecorderPreparation::prepared, this, &RecordingFlows::beginRecorders);
    connect(m_prep.get(), &RecorderPreparation::undone, this, &RecordingFlows::changed);
    m_stop = std::make_unique<RecordingStopStage>(m_prep->primaryWork());
    // The session is reset and the windows come back as soon as the recorders have stopped; the
    // closing work of the stage goes on after that and ends in endRecording().
    connect(m_stop.get(), &RecordingStopStage::recordersStopped, this, [this] {
        m_pendingCompanions.clear();
        resetSession();
        restoreWindows();
    });
    connect(m_stop.get(), &RecordingStopStage::finished, this, &RecordingFlows::endRecording);
    // Without a factory the aids get a null monitor, which they accept.
    m_aids = std::make_unique<RecordingAids>(m_services.makeInputMonitor ? m_services.makeInputMonitor() : nullptr);
    m_cameraTreatment = new CameraTreatmentCheck(m_services.askRecordUntreated, this);
    m_timer = new QTimer(this);
    // Four refreshes a second keep the label within about a quarter of a second of the clock.
    m_timer->setInterval(250);
    connect(m_timer, &QTimer::timeout, this, &RecordingFlows::refreshTimerLabel);
}

RecordingFlows::~RecordingFlows()
{
    // The aids leave the screen before the recorders' queues are waited for.
    m_aids.reset();
}

void RecordingFlows::attach(FlowContext &state)
{
    m_state = &state;
    // One journal serves both stages, so an entry made while preparing is found again by the stage
    // that stops the recording.
    m_journal = std::make_shared<const RecordingJournal>(RecordingJournal::folderIn(state.libraryRoot()));
    m_prep->attach(state, m_journal);
    m_stop->attach(state, m_journal);
    if (!m_services.displays) m_services.displays = state.dependencies().displays;
    m_aids->attach(m_services.displays);
    if (!m_services.pickDisplays) {
        m_picker = std::make_unique<DisplayPickerOverlayController>(m_services.displays);
        // Capturing this is enough here: the function is kept in this object's own services, next
        // to the picker it uses.
        m_services.pickDisplays = [this](const std::vector<RecordableDisplay> &list,
                                         std::function<void(std::vector<RecordableDisplay>)> choice) {
            m_picker->present(list, std::move(choice));
        };
    }
}

std::shared_ptr<ScreenRecording> RecordingFlows::recorder() const
{
    return m_state ? m_state->dependencies().screenRecorder : nullptr;
}

bool RecordingFlows::primaryRecorderRunning() const
{
    // A recorder got ready for a countdown that was given up is no running
    // recording: it is being undone, ahead of any next one in its queue.
    const auto rec = recorder();
    return rec && rec->isRecording() && !m_prep->isUndoingPrimary();
}

std::vector<DisplayInfo> RecordingFlows::screens() const
{
    return m_services.displays ? m_services.displays->displays() : std::vector<DisplayInfo>{};
}

bool RecordingFlows::isActive() const
{
    if (!m_state) return false;
    const auto rec = recorder();
    // A stop still finishing (the history entry is a turn of the event loop
    // behind the idle session) counts: quitting waits for it, and a second
    // toggle joins it instead of starting anew.
    return ::isActive(m_state->recordingSession().phase) || m_starting || m_stop->isStopping() ||
           primaryRecorderRunning();
}

void RecordingFlows::changed()
{
    if (m_state) m_state->notifyRecordingStateChanged();
}

// ---------------------------------------------------------------- start

bool RecordingFlows::startGuard()
{
    // Tells whether a new start may go ahead. The last error is cleared only once all checks have
    // passed, so a refused start leaves the message on screen as it was.
    if (!m_state) return false;
    if (!m_state->screenCaptureGate().ensureAccess()) return false;
    if (m_prepPending) return false;
    // The leading :: picks the free function that judges a phase; inside the class the plain name
    // would find the member isActive(), which takes no argument.
    if (::isActive(m_state->recordingSession().phase) || m_starting || m_stop->isStopping()) return false;
    if (primaryRecorderRunning()) return false;
    m_state->setLastCaptureError(std::nullopt);
    return true;
}

bool RecordingFlows::holdBackForCamera(std::function<void()> retry)
{
    // The retry handed in is the whole start method, not its remaining part, so the guard is asked
    // again: another recording may have begun while the question was open.
    return m_cameraTreatment->holdsBack(m_state->recordingConfig(), std::move(retry), [this] {
        if (m_state) m_state->setLastCaptureNotice(kCancelledNotice);
    });
}

void RecordingFlows::startRecording()
{
    if (!startGuard()) return;
    if (holdBackForCamera([this] { startRecording(); })) return;
    const auto displays = m_services.displays ? currentRecordableDisplays(*m_services.displays)
                                              : std::vector<RecordableDisplay>{};
    // Two or more displays are offered for choice, a single one is recorded without asking, and
    // with none listed the main screen stands in.
    if (displays.size() >= 2) {
        QPointer<RecordingFlows> self(this);
        m_services.pickDisplays(displays, [self](std::vector<RecordableDisplay> chosen) {
            // Nothing has been prepared at this point, so an empty choice can simply be dropped
            // without undoing anything.
            if (self && !chosen.empty()) self->prepareDisplayRecording(chosen);
        });
        return;
    }
    if (displays.size() == 1) {
        prepareDisplayRecording(displays);
        return;
    }
    RecordableDisplay fallback;
    const auto main = mainScreen(screens());
    // The id is 0 and the frame empty when there is no screen at all; the countdown is then
    // skipped and the recorder is left to report what it can't record.
    fallback.id = main ? main->id : 0;
    fallback.index = 1;
    fallback.name = QStringLiteral("Display");
    fallback.frame = main ? main->frame : QRectF();
    fallback.isMain = fallback.containsPointer = true;
    prepareDisplayRecording({fallback});
}

void RecordingFlows::prepareDisplayRecording(const std::vector<RecordableDisplay> &displays)
{
    if (displays.empty()) return;
    // The first display belongs to the primary recorder, the rest to companions: of A, B and C
    // chosen, B and C wait here until presentCountdown() hands them to the preparation. The empty
    // check above keeps begin() + 1 valid.
    m_pendingCompanions.assign(displays.begin() + 1, displays.end());
    const auto all = screens();
    // A display may have gone since it was chosen. The countdown then shows on the main screen,
    // while the target keeps the chosen id.
    std::optional<DisplayInfo> screen = screenForDisplayID(displays.front().id, all);
    if (!screen) screen = mainScreen(all);
    std::optional<QRectF> highlight;
    if (screen) highlight = screen->frame;
    presentCountdown(RecordableDisplay::recordingTitle(displays), highlight, screen,
                     Target{RecordingMode::display, displays.front().id, std::nullopt, std::nullopt});
}

void RecordingFlows::recordArea()
{
    if (!startGuard()) return;
    if (holdBackForCamera([this] { recordArea(); })) return;
    auto overlay = m_state->dependencies().selectionOverlay;
    if (!overlay) return;
    QPointer<RecordingFlows> self(this);
    overlay->begin([self](const QRectF &rect, uint32_t displayID, double) {
        if (self) self->recordSelectedArea(rect, displayID);
    }, [] {});
}

void RecordingFlows::recordSelectedArea(const QRectF &rect, uint32_t displayID)
{
    const auto all = screens();
    std::optional<DisplayInfo> screen = screenForDisplayID(displayID, all);
    if (!screen) screen = mainScreen(all);
    const QRectF frame = screen ? screen->frame : QRectF();
    // The selection's y counts up from the bottom edge of its screen, the highlight's down from
    // the top in desktop coordinates, so y is flipped. On a 1080 high screen at 0,0 a selection
    // 400 high with y 200 is highlighted from 1080 - 200 - 400 = 480. The target gets the
    // selection unflipped.
    const QRectF highlight(frame.x() + rect.x(), frame.y() + frame.height() - rect.y() - rect.height(), rect.width(),
                           rect.height());
    presentCountdown(QStringLiteral("Recording selected area"), highlight, screen,
                     Target{RecordingMode::area, displayID, rect, std::nullopt});
}

void RecordingFlows::recordWindow()
{
    if (!startGuard()) return;
    if (holdBackForCamera([this] { recordWindow(); })) return;
    auto chooser = m_state->dependencies().windowChooser;
    if (!chooser) return;
    QPointer<RecordingFlows> self(this);
    // Listing the windows runs on a worker so the interface stays responsive; the answer comes
    // back later, hence the new look at self and m_state before either is used.
    runOffGuiThread(this, [chooser] { return chooser->listWindows(); },
                    [self, chooser](const std::vector<ChoosableWindow> &windows) {
                        if (!self || !self->m_state) return;
                        if (windows.empty()) {
                            self->m_state->setLastCaptureError(kNoWindowsText);
                            return;
                        }
                        chooser->present(QStringLiteral("Record Window"), QStringLiteral("Choose which window to record."),
                                         QStringLiteral("Record"), windows, [self](const ChoosableWindow &w) {
                                             if (self) self->recordChosenWindow(w.id, w.name, w.bounds);
                                         });
                    });
}

void RecordingFlows::recordChosenWindow(uint32_t windowID, const QString &name, const QRectF &bounds)
{
    const auto all = screens();
    std::optional<DisplayInfo> screen;
    // The first screen the window touches wins, in the order the displays are listed, even if more
    // of the window lies on another one.
    for (const auto &s : all)
        if (s.frame.intersects(bounds)) {
            screen = s;
            break;
        }
    if (!screen) screen = mainScreen(all);
    const uint32_t displayID = screen ? screen->id : 0;
    const QRectF s = screen ? screen->frame : QRectF();
    // Reverses the flip made for a selected area: desktop bounds become a crop relative to the
    // screen, with y counted up from its bottom edge. On a 1080 high screen at 1920,0 a window at
    // 2020,100 sized 800 by 600 gives x 100 and y 1080 - 100 - 600 = 380.
    const QRectF crop(bounds.x() - s.x(), s.height() - (bounds.y() - s.y()) - bounds.height(), bounds.width(),
                      bounds.height());
    presentCountdown(QStringLiteral("Recording “") + name + QStringLiteral("”"), bounds, screen,
                     Target{RecordingMode::window, displayID, crop, windowID});
}

void RecordingFlows::presentCountdown(const QString &message, const std::optional<QRectF> &highlight,
                                      const std::optional<DisplayInfo> &screen, const Target &target)
{
    // Set before anything is prepared: it makes startGuard() refuse a second start, and
    // finishCountdown() and cancelRecordingPrep() do nothing without it.
    m_prepPending = true;
    changed();
    // The recorders get ready while the count runs, so that the recording
    // begins the moment it is over.
    m_originNs.reset();
    m_stopNs.reset();
    // The exchange empties the list as it is handed over, so these displays can't slip into the
    // next recording.
    m_prep->prepare(target, std::exchange(m_pendingCompanions, {}));
    // A negative stored countdown counts as 0, which also keeps the delay of the timer below from
    // being shortened.
    const int seconds = int(std::max<int64_t>(0, m_state->recordingConfig().countdownSeconds));
    m_aids->countdown().dismiss();
    // With no screen to show the count on, the start moves on at once; beginRecorders() still
    // waits for the recorders to get ready.
    if (!screen) {
        finishCountdown();
        return;
    }
    QPointer<RecordingFlows> self(this);
    m_aids->countdown().present(message, seconds, highlight, *screen, [self] {
        if (self) self->finishCountdown();
    });
    // The recording begins when the count is over and the recorders are
    // ready, not before: a count over first says "Starting…" until then, so
    // the recording covers the moment the countdown promised.
    m_aids->countdown().holdAtEnd();
    m_aids->countdown().installEscapeMonitors([self] {
        if (self) self->cancelRecordingPrep();
    });
    // A recorder that never gets ready must not hold the countdown for
    // good: the start is given up and said so.
    QTimer::singleShot(seconds * 1000 + m_services.readyTimeoutMs, this, [self, generation = m_prep->generation()] {
        if (self && self->m_prepPending && self->m_prep->generation() == generation) self->failUnready();
    });
}

void RecordingFlows::finishCountdown()
{
    // Makes the end of the countdown count once: a call after a cancel, a failure or an earlier
    // finish finds the flag down and leaves.
    if (!m_prepPending) return;
    m_prepPending = false;
    // The recording begins now; the session follows a turn of the event
    // loop later, and a stop pressed in between waits for it.
    const int64_t origin = monotonicNowNs();
    // Takes over from m_prepPending within the same call, so startGuard() sees no gap between the
    // countdown and the session. The origin was read before queueing, so a slow turn of the event
    // loop doesn't move the starting moment.
    m_starting = true;
    changed();
    QPointer<RecordingFlows> self(this);
    QMetaObject::invokeMethod(this, [self, origin] {
        if (self) self->beginSession(origin);
    }, Qt::QueuedConnection);
}

void RecordingFlows::cancelRecordingPrep()
{
    // Escape works only up to the end of the count; from then on the recording is under way and is
    // ended by a stop instead.
    if (!m_prepPending) return;
    m_prepPending = false;
    m_aids->countdown().dismiss();
    m_pendingCompanions.clear();
    m_prep->undo();
    // The flag is already down here, so the countdown no longer holds the monitor and only a click
    // or keystroke overlay still in use keeps it running.
    m_aids->releaseInputMonitor(m_prepPending);
    if (m_state) m_state->setLastCaptureNotice(kCancelledNotice);
    changed();
}

void RecordingFlows::beginSession(int64_t originNs)
{
    // Runs a turn after the countdown ended, and the start may have been given up in between; the
    // target and m_starting are therefore checked again.
    if (!m_state || !m_prep->target() || !m_starting) return;
    const Target target = *m_prep->target();
    RecordingConfig stored = m_state->recordingConfig();
    // Only the mode goes back into the stored settings. The session below takes the settings the
    // recorders were got ready with, so a change made during the countdown doesn't describe a
    // recording it never reached.
    stored.mode = target.mode;
    m_state->setRecordingConfig(stored);

    RecordingSession session;
    session.phase = RecordingPhase::recording;
    session.config = m_prep->config();
    session.startedAt = QDateTime::currentDateTimeUtc();
    session.displayID = target.displayID;
    session.cropRect = target.cropRect;
    session.windowID = target.windowID;
    session.outputURL = m_prep->primaryURL();
    m_state->setRecordingSession(session);
    if (m_state->hideUIWhileRecording()) {
        MainWindowVisibility::hide();
        m_didHideUI = true;
    }
    // Setting the origin is what lets beginRecorders() through: until now it could only release a
    // waiting countdown.
    m_originNs = originNs;
    m_timer->start();
    refreshTimerLabel();
    m_state->setSection(AppSection::capture);
    changed();
    // A recorder that never gets ready must not leave the user with a hidden
    // window and nothing recorded: the start is given up and said so.
    QPointer<RecordingFlows> self(this);
    // beginRecorders() clears the origin when it starts, so an origin still set on firing means
    // that the recorders are still awaited.
    QTimer::singleShot(m_services.readyTimeoutMs, this, [self, generation = m_prep->generation()] {
        if (self && self->m_prep->generation() == generation && self->m_originNs) self->failUnready();
    });
    // Called directly because the recorders may all have got ready during the countdown, in which
    // case no further prepared signal would come to start them.
    beginRecorders();
}

// Runs after each preparation that ends and again from beginSession(); whichever comes last starts
// the recording. Recorders ready 2 seconds into a count of 3 release the hold, and beginSession()
// starts them later. If they take 5 seconds, the countdown is held at its end until the last
// prepared signal releases it.
void RecordingFlows::beginRecorders()
{
    // Every recorder ready (or failed): a countdown that waits for them ends.
    if (m_prepPending && m_prep->isSettled() && *m_prep->primaryOutcome()) m_aids->countdown().release();
    // Once the countdown is over and every recorder is ready (or failed).
    if (!m_state || !m_originNs || !m_prep->isSettled()) return;
    // Only the primary recorder decides over the start: without it everything is given up, while a
    // companion that failed is merely reported and the others record.
    if (!*m_prep->primaryOutcome()) {
        failStart(m_prep->primaryOutcome()->error());
        return;
    }
    const int64_t origin = *m_originNs;
    // Cleared before beginning, so that neither a repeated call nor the ready timer can act on
    // this start again.
    m_originNs.reset();
    m_prep->begin(origin);
    recordersBegan(m_prep->config());
}

void RecordingFlows::recordersBegan(const RecordingConfig &config)
{
    if (const auto notice = m_aids->apply(config, m_state->recordingSession().displayID))
        m_state->setLastCaptureNotice(*notice);
    // A display that could not be recorded stays reported next to the
    // ones that could.
    if (m_prep->companionFailures().empty()) m_state->setLastCaptureError(std::nullopt);
    else {
        QStringList lines;
        for (const QString &f : m_prep->companionFailures()) lines << f;
        m_state->setLastCaptureError(lines.join(QLatin1Char('\n')));
    }
    // Said from what the recorder opened, not from the settings: a
    // microphone that could not be opened leaves system audio.
    // The camera switch was on but the recording has no camera: say
    // why, and that the screen is being recorded without it.
    if (config.webcamEnabled)
        if (const auto rec = recorder())
            if (const auto failure = rec->cameraFailure()) m_state->setLastCaptureError(cameraMissingText(*failure));
    if (config.microphoneEnabled && config.systemAudioEnabled) {
        const auto rec = recorder();
        const auto recorded = rec ? rec->recordedAudio() : std::nullopt;
        // With no recorder, or none that says what it opened, the notice falls back to the
        // microphone.
        m_state->setLastCaptureNotice(bothAudioSourcesNotice(recorded.value_or(RecordingAudioPolicy::microphoneOnly)));
    }
    // The start is over before a waiting stop is carried out, so that stop meets a running
    // recording and not one still starting.
    m_starting = false;
    changed();
    // A stop pressed during the start was only noted; the exchange takes the note away so that it
    // ends this recording and not the next one too.
    if (std::exchange(m_stopAfterStart, false)) stopRecording();
}

void RecordingFlows::failUnready()
{
    failStart(AnyCaptureError(recordingStreamError(-3808, QStringLiteral("The recorder did not get ready to record."))));
}

// Gives up a start at any stage, during the countdown or after the session was published, so each
// step below has to do no harm when its part was never reached.
void RecordingFlows::failStart(const AnyCaptureError &error)
{
    // Put into words first: the error can be a reference into the outcome that m_prep holds, and
    // undo() further down changes what m_prep holds.
    const QString message = recordingFailureText(error);
    qCWarning(lcRecording, "the recording could not start: %s", qUtf8Printable(message));
    m_state->setSection(AppSection::capture);
    if (m_prepPending) {
        m_prepPending = false;
        m_aids->countdown().dismiss();
    }
    m_pendingCompanions.clear();
    m_prep->undo();
    m_aids->stop();
    // Without an origin, the ready timer and a late prepared signal find nothing left to start.
    m_originNs.reset();
    m_stopNs.reset();
    m_stopAfterStart = false;
    m_state->setLastCaptureError(message);
    // A failure during the countdown comes before any session was set, so there is none to reset
    // then.
    if (::isActive(m_state->recordingSession().phase)) resetSession();
    restoreWindows();
    endRecording(false);
}

// ---------------------------------------------------------------- timer

void RecordingFlows::refreshTimerLabel()
{
    if (!m_state) return;
    const RecordingSession &session = m_state->recordingSession();
    // The timer ends itself on the first tick after the session is no longer active, so no other
    // place has to stop it for the label's sake.
    if (!::isActive(session.phase)) {
        m_timer->stop();
        return;
    }
    m_state->setRecordingTimerLabel(session.timerLabel(QDateTime::currentDateTimeUtc()));
}

// ---------------------------------------------------------------- camera

void RecordingFlows::requestCameraForWebcam()
{
    if (!m_state) return;
    // The probes are copied for the worker, which then never touches this object; the result is
    // applied back here only if the object and its state still exist.
    auto access = m_services.cameraAccess;
    auto present = m_services.cameraPresent;
    QPointer<RecordingFlows> self(this);
    struct Answer {
        bool granted = false;
        bool present = false;
    };
    runOffGuiThread(this, [access, present] {
        Answer a;
        a.granted = access ? access() : false;
        // A camera that opens is present by definition, so the second probe runs only after a
        // refusal; without one supplied, the device nodes under /dev decide.
        a.present = a.granted || (present ? present() : videoDeviceExists());
        return a;
    }, [self](const Answer &answer) {
        if (!self || !self->m_state) return;
        const bool granted = answer.granted;
        FlowContext &state = *self->m_state;
        RecordingConfig config = state.recordingConfig();
        // Follows the answer both ways: a refusal also turns the webcam switch off, so the next
        // recording doesn't ask for a camera it can't open.
        config.webcamEnabled = granted;
        state.setRecordingConfig(config);
        // Three outcomes come from two answers: a camera that opens is granted, one that is there
        // but doesn't open is denied, and none at all is unavailable.
        state.setPermissionStatus(PermissionKind::camera, granted          ? PermissionStatus::granted
                                                           : answer.present ? PermissionStatus::denied
                                                                            : PermissionStatus::unavailable);
        // Without any camera there is nothing to allow: say that, not that
        // access was refused.
        if (granted) state.setLastCaptureNotice(kCameraOnNotice);
        else state.setLastCaptureError(answer.present ? kCameraRefused : kNoCamera);
    });
}
