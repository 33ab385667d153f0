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
#include "recording/ClickHighlightOverlayController.h"
#include "recording/KeystrokeOverlayController.h"
#include "recording/RecordingFileName.h"
#include "recording/RecordingJournal.h"
#include "recording/RecordingPrepOverlayController.h"
#include "recording/ScreenFrameSource.h"
#include "recording/ScreenRecorder.h"
#include "recording/camera/CameraSourceChoice.h"

#include <QDir>
#include <QFile>
#include <QTimer>

namespace {
const QString kCancelledNotice = QStringLiteral("Recording cancelled.");
const QString kNoWindowsText = QStringLiteral("No recordable windows found. Open a window, then try again.");
const QString kModifiersOnlyNotice = QStringLiteral(
    "Keystrokes: showing shortcut combos only (Ctrl/Alt/Shift/Super + key). Turn off “Modifiers only” to show every key.");
const QString kNoKeysNotice =
    QStringLiteral("Keystroke overlay needs global key events, which this desktop session does not offer.");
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
    const QStringList nodes = QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
    return !nodes.isEmpty();
}
}  // namespace

RecordingFlowServices RecordingFlowServices::production()
{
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
    m_primaryWork.setMaxThreadCount(1);
    if (m_services.makeInputMonitor) m_input = m_services.makeInputMonitor();
    m_prepOverlay = std::make_unique<RecordingPrepOverlayController>(m_input.get());
    m_timer = new QTimer(this);
    m_timer->setInterval(250);
    connect(m_timer, &QTimer::timeout, this, &RecordingFlows::refreshTimerLabel);
}

RecordingFlows::~RecordingFlows()
{
    m_prepOverlay->dismiss();
    stopOverlays();
    if (m_input) m_input->stop();
}

void RecordingFlows::attach(FlowContext &state)
{
    m_state = &state;
    m_journal = std::make_shared<const RecordingJournal>(RecordingJournal::folderIn(state.libraryRoot()));
    if (!m_services.displays) m_services.displays = state.dependencies().displays;
    m_clickOverlay = std::make_unique<ClickHighlightOverlayController>(m_services.displays, m_input.get());
    m_keystrokeOverlay = std::make_unique<KeystrokeOverlayController>(m_services.displays, m_input.get());
    if (!m_services.pickDisplays) {
        m_picker = std::make_unique<DisplayPickerOverlayController>(m_services.displays);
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
    return rec && rec->isRecording() && m_primaryUndoing == 0;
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
    return ::isActive(m_state->recordingSession().phase) || m_starting || m_stopping || primaryRecorderRunning();
}

void RecordingFlows::changed()
{
    if (m_state) m_state->notifyRecordingStateChanged();
}

// ---------------------------------------------------------------- start

bool RecordingFlows::startGuard()
{
    if (!m_state) return false;
    if (!m_state->screenCaptureGate().ensureAccess()) return false;
    if (m_prepPending) return false;
    if (::isActive(m_state->recordingSession().phase) || m_starting || m_stopping) return false;
    if (primaryRecorderRunning()) return false;
    m_state->setLastCaptureError(std::nullopt);
    return true;
}

void RecordingFlows::startRecording()
{
    if (!startGuard()) return;
    const auto displays = m_services.displays ? currentRecordableDisplays(*m_services.displays)
                                              : std::vector<RecordableDisplay>{};
    if (displays.size() >= 2) {
        QPointer<RecordingFlows> self(this);
        m_services.pickDisplays(displays, [self](std::vector<RecordableDisplay> chosen) {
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
    m_pendingCompanions.assign(displays.begin() + 1, displays.end());
    const auto all = screens();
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
    const QRectF highlight(frame.x() + rect.x(), frame.y() + frame.height() - rect.y() - rect.height(), rect.width(),
                           rect.height());
    presentCountdown(QStringLiteral("Recording selected area"), highlight, screen,
                     Target{RecordingMode::area, displayID, rect, std::nullopt});
}

void RecordingFlows::recordWindow()
{
    if (!startGuard()) return;
    auto chooser = m_state->dependencies().windowChooser;
    if (!chooser) return;
    QPointer<RecordingFlows> self(this);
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
    for (const auto &s : all)
        if (s.frame.intersects(bounds)) {
            screen = s;
            break;
        }
    if (!screen) screen = mainScreen(all);
    const uint32_t displayID = screen ? screen->id : 0;
    const QRectF s = screen ? screen->frame : QRectF();
    const QRectF crop(bounds.x() - s.x(), s.height() - (bounds.y() - s.y()) - bounds.height(), bounds.width(),
                      bounds.height());
    presentCountdown(QStringLiteral("Recording “") + name + QStringLiteral("”"), bounds, screen,
                     Target{RecordingMode::window, displayID, crop, windowID});
}

void RecordingFlows::presentCountdown(const QString &message, const std::optional<QRectF> &highlight,
                                      const std::optional<DisplayInfo> &screen, const Target &target)
{
    m_prepPending = true;
    changed();
    // The recorders get ready while the count runs, so that the recording
    // begins the moment it is over.
    prepareRecorders(target);
    const int seconds = int(std::max<int64_t>(0, m_state->recordingConfig().countdownSeconds));
    m_prepOverlay->dismiss();
    if (!screen) {
        finishCountdown();
        return;
    }
    QPointer<RecordingFlows> self(this);
    m_prepOverlay->present(message, seconds, highlight, *screen, [self] {
        if (self) self->finishCountdown();
    });
    m_prepOverlay->installEscapeMonitors([self] {
        if (self) self->cancelRecordingPrep();
    });
}

void RecordingFlows::finishCountdown()
{
    if (!m_prepPending) return;
    m_prepPending = false;
    // The recording begins now; the session follows a turn of the event
    // loop later, and a stop pressed in between waits for it.
    const int64_t origin = monotonicNowNs();
    m_starting = true;
    changed();
    QPointer<RecordingFlows> self(this);
    QMetaObject::invokeMethod(this, [self, origin] {
        if (self) self->beginSession(origin);
    }, Qt::QueuedConnection);
}

void RecordingFlows::cancelRecordingPrep()
{
    if (!m_prepPending) return;
    m_prepPending = false;
    m_prepOverlay->dismiss();
    m_pendingCompanions.clear();
    undoPreparation();
    releaseInputMonitor();
    if (m_state) m_state->setLastCaptureNotice(kCancelledNotice);
    changed();
}

QString RecordingFlows::recordingFileURL(const QDateTime &moment, const QStringList &taken) const
{
    const QString folder = m_state->recordingsDirectory();
    QDir().mkpath(folder);  // a folder that can't be made fails the recorder's start
    return recordingOutputPath(folder, m_state->recordingTemplate().pattern, moment.toLocalTime(), taken);
}

void RecordingFlows::prepareRecorders(const Target &target)
{
    const uint64_t generation = ++m_generation;
    m_target = target;
    m_primaryPrepared.reset();
    m_originNs.reset();
    m_stopNs.reset();
    m_companions.clear();
    m_companionStartFailures.clear();
    RecordingConfig config = m_state->recordingConfig();
    config.mode = target.mode;
    config.countdownSeconds = 0;
    m_preparedConfig = config;
    // The files are named now, all at once: they don't exist yet, so each
    // name must differ from the others by itself.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList taken{recordingFileURL(now)};
    m_primaryURL = taken.front();
    // The camera belongs to the first recording alone (it has the camera
    // movie and the bubble's project, and a camera opens once); its preview
    // stays off every recorded monitor.
    RecordingConfig companionConfig = config;
    companionConfig.webcamEnabled = false;
    std::vector<uint32_t> alongside;
    for (const RecordableDisplay &display : m_pendingCompanions) alongside.push_back(display.id);
    recorder()->setDisplaysRecordedAlongside(alongside);
    auto prepare = [journal = m_journal](std::shared_ptr<ScreenRecording> rec, QString url, uint32_t displayID,
                                         std::optional<QRectF> crop, std::optional<uint32_t> windowID,
                                         RecordingConfig recorded) {
        return [=] {
            noteRecordingStarts(journal.get(), url);
            auto prepared = rec->prepareSession(url, displayID, crop, recorded, windowID);
            if (!prepared && journal) journal->remove(url);
            return prepared;
        };
    };
    m_preparing = 1;
    runFileWorkOffGuiThread(&m_primaryWork, this,
                            prepare(recorder(), m_primaryURL, target.displayID, target.cropRect, target.windowID, config),
                            [this, generation](const Prepared &outcome) { primaryPrepared(generation, outcome); });
    for (const RecordableDisplay &display : std::exchange(m_pendingCompanions, {})) {
        auto rec = m_services.makeCompanionRecorder ? m_services.makeCompanionRecorder() : nullptr;
        if (!rec) continue;
        const Companion companion{rec, recordingFileURL(now, taken), display};
        taken << companion.url;
        ++m_preparing;
        runFileWorkOffGuiThread(this, prepare(rec, companion.url, display.id, std::nullopt, std::nullopt, companionConfig),
                                [this, generation, companion](const Prepared &outcome) {
                                    companionPrepared(generation, companion, outcome);
                                });
    }
}

void RecordingFlows::primaryPrepared(uint64_t generation, const Prepared &outcome)
{
    // Its countdown was given up meanwhile: the undoing is queued behind it.
    if (generation != m_generation) return;
    --m_preparing;
    m_primaryPrepared = outcome;
    // A failure is told at once, also while the count still runs.
    if (!outcome) {
        failStart(outcome.error());
        return;
    }
    beginRecorders();
}

void RecordingFlows::companionPrepared(uint64_t generation, const Companion &companion, const Prepared &outcome)
{
    if (generation != m_generation) {
        if (outcome) discardRecorder(companion.recorder, companion.url);
        return;
    }
    --m_preparing;
    if (outcome) {
        m_companions.push_back(companion);
    } else {
        QFile::remove(companion.url);
        m_companionStartFailures.push_back(
            QStringLiteral("%1 was not recorded: %2").arg(companion.display.label(), captureErrorMessage(outcome.error())));
        m_state->setLastCaptureError(m_companionStartFailures.back());
    }
    beginRecorders();
}

void RecordingFlows::discardRecorder(std::shared_ptr<ScreenRecording> rec, const QString &url, QThreadPool *pool)
{
    if (!rec) return;
    const bool primary = pool == &m_primaryWork;
    if (primary) ++m_primaryUndoing;
    runFileWorkOffGuiThread(pool ? pool : QThreadPool::globalInstance(), this,
                            [rec, url, journal = m_journal] {
                                rec->cancel();
                                if (journal) journal->remove(url);
                            },
                            [this, primary] {
                                if (primary) --m_primaryUndoing;
                                changed();
                            });
}

void RecordingFlows::undoPreparation()
{
    ++m_generation;
    // The primary recorder is undone in its queue, behind its preparation
    // and before any next one, whether that preparation has ended or not.
    discardRecorder(recorder(), m_primaryURL, &m_primaryWork);
    for (const Companion &c : std::exchange(m_companions, {})) discardRecorder(c.recorder, c.url);
    m_primaryPrepared.reset();
    m_target.reset();
    m_preparing = 0;
}

void RecordingFlows::beginSession(int64_t originNs)
{
    if (!m_state || !m_target || !m_starting) return;
    const Target target = *m_target;
    RecordingConfig stored = m_state->recordingConfig();
    stored.mode = target.mode;
    m_state->setRecordingConfig(stored);

    RecordingSession session;
    session.phase = RecordingPhase::recording;
    session.config = m_preparedConfig;
    session.startedAt = QDateTime::currentDateTimeUtc();
    session.displayID = target.displayID;
    session.cropRect = target.cropRect;
    session.windowID = target.windowID;
    session.outputURL = m_primaryURL;
    m_state->setRecordingSession(session);
    if (m_state->hideUIWhileRecording()) {
        MainWindowVisibility::hide();
        m_didHideUI = true;
    }
    m_originNs = originNs;
    m_timer->start();
    refreshTimerLabel();
    m_state->setSection(AppSection::capture);
    changed();
    // A recorder that never gets ready must not leave the user with a hidden
    // window and nothing recorded: the start is given up and said so.
    QPointer<RecordingFlows> self(this);
    QTimer::singleShot(m_services.readyTimeoutMs, this, [self, generation = m_generation] {
        if (self && self->m_generation == generation && self->m_originNs)
            self->failStart(AnyCaptureError(recordingStreamError(-3808, QStringLiteral("The recorder did not get ready to record."))));
    });
    beginRecorders();
}

void RecordingFlows::beginRecorders()
{
    // Once the countdown is over and every recorder is ready (or failed).
    if (!m_state || !m_originNs || m_preparing > 0 || !m_primaryPrepared) return;
    if (!*m_primaryPrepared) {
        failStart(m_primaryPrepared->error());
        return;
    }
    const int64_t origin = *m_originNs;
    m_originNs.reset();
    if (auto rec = recorder()) rec->begin(origin);
    for (const Companion &c : m_companions) c.recorder->begin(origin);
    qCInfo(lcRecording, "recording began at %lld ms: %s", static_cast<long long>(origin / 1'000'000),
           qUtf8Printable(m_primaryURL));
    m_primaryPrepared.reset();
    m_target.reset();
    recordersBegan(m_preparedConfig);
}

void RecordingFlows::recordersBegan(const RecordingConfig &config)
{
    applyOverlays(config);
    // A display that could not be recorded stays reported next to the
    // ones that could.
    if (m_companionStartFailures.empty()) m_state->setLastCaptureError(std::nullopt);
    else {
        QStringList lines;
        for (const QString &f : m_companionStartFailures) lines << f;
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
        m_state->setLastCaptureNotice(bothAudioSourcesNotice(recorded.value_or(RecordingAudioPolicy::microphoneOnly)));
    }
    m_starting = false;
    changed();
    if (std::exchange(m_stopAfterStart, false)) stopRecording();
}

void RecordingFlows::failStart(const AnyCaptureError &error)
{
    const QString message = recordingFailureText(error);
    qCWarning(lcRecording, "the recording could not start: %s", qUtf8Printable(message));
    m_state->setSection(AppSection::capture);
    if (m_prepPending) {
        m_prepPending = false;
        m_prepOverlay->dismiss();
    }
    m_pendingCompanions.clear();
    undoPreparation();
    stopOverlays();
    m_originNs.reset();
    m_stopNs.reset();
    m_stopAfterStart = false;
    m_state->setLastCaptureError(message);
    if (::isActive(m_state->recordingSession().phase)) resetSession();
    restoreWindows();
    endRecording(false);
}

// ---------------------------------------------------------------- overlays and timer

void RecordingFlows::applyOverlays(const RecordingConfig &config)
{
    if (!m_clickOverlay || !m_keystrokeOverlay) return;
    const uint32_t display = m_state->recordingSession().displayID;
    if (config.highlightClicks) m_clickOverlay->start(display);
    else m_clickOverlay->stop();
    if (!config.showKeystrokes) {
        m_keystrokeOverlay->stop();
        return;
    }
    const bool seen = m_keystrokeOverlay->start(config.keystrokesModifiersOnly, display);
    if (!seen) m_state->setLastCaptureNotice(kNoKeysNotice);
    else if (config.keystrokesModifiersOnly) m_state->setLastCaptureNotice(kModifiersOnlyNotice);
}

void RecordingFlows::stopOverlays()
{
    if (m_clickOverlay) m_clickOverlay->stop();
    if (m_keystrokeOverlay) m_keystrokeOverlay->stop();
}

void RecordingFlows::releaseInputMonitor()
{
    const bool inUse = m_prepPending || (m_clickOverlay && m_clickOverlay->isStarted()) ||
                       (m_keystrokeOverlay && m_keystrokeOverlay->window());
    if (m_input && !inUse && m_input->isRunning()) m_input->stop();
}

void RecordingFlows::refreshTimerLabel()
{
    if (!m_state) return;
    const RecordingSession &session = m_state->recordingSession();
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
        a.present = a.granted || (present ? present() : videoDeviceExists());
        return a;
    }, [self](const Answer &answer) {
        if (!self || !self->m_state) return;
        const bool granted = answer.granted;
        FlowContext &state = *self->m_state;
        RecordingConfig config = state.recordingConfig();
        config.webcamEnabled = granted;
        state.setRecordingConfig(config);
        state.setPermissionStatus(PermissionKind::camera, granted          ? PermissionStatus::granted
                                                           : answer.present ? PermissionStatus::denied
                                                                            : PermissionStatus::unavailable);
        // Without any camera there is nothing to allow: say that, not that
        // access was refused.
        if (granted) state.setLastCaptureNotice(kCameraOnNotice);
        else state.setLastCaptureError(answer.present ? kCameraRefused : kNoCamera);
    });
}
