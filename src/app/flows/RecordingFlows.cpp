#include "app/flows/RecordingFlows.h"

#include "app/coordinator/AppState.h"
#include "app/shell/MainWindowVisibility.h"
#include "app/flows/RecordingFlowSupport.h"
#include "app/coordinator/SelectionOverlaying.h"
#include "app/coordinator/WindowChoosing.h"
#include "capture/DisplayPickerOverlayController.h"
#include "capture/ScreenCaptureGate.h"
#include "platform/Displays.h"
#include "platform/InputEvents.h"
#include "recording/ClickHighlightOverlayController.h"
#include "recording/KeystrokeOverlayController.h"
#include "recording/RecordingFileName.h"
#include "recording/RecordingJournal.h"
#include "recording/RecordingPrepOverlayController.h"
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

void RecordingFlows::attach(AppState &state)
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
    return ::isActive(m_state->recordingSession().phase) || m_starting || m_stopping || (rec && rec->isRecording());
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
    if (auto rec = recorder(); rec && rec->isRecording()) return false;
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
    const uint32_t displayID = displays.front().id;
    QPointer<RecordingFlows> self(this);
    presentCountdown(RecordableDisplay::recordingTitle(displays), highlight, screen, [self, displayID] {
        if (self) self->beginSession(RecordingMode::display, displayID, std::nullopt, std::nullopt);
    });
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
    QPointer<RecordingFlows> self(this);
    presentCountdown(QStringLiteral("Recording selected area"), highlight, screen, [self, displayID, rect] {
        if (self) self->beginSession(RecordingMode::area, displayID, rect, std::nullopt);
    });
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
    QPointer<RecordingFlows> self(this);
    presentCountdown(QStringLiteral("Recording “") + name + QStringLiteral("”"), bounds, screen,
                     [self, displayID, crop, windowID] {
                         if (self) self->beginSession(RecordingMode::window, displayID, crop, windowID);
                     });
}

void RecordingFlows::presentCountdown(const QString &message, const std::optional<QRectF> &highlight,
                                      const std::optional<DisplayInfo> &screen, Continuation continuation)
{
    m_prepPending = true;
    changed();
    const int seconds = int(std::max<int64_t>(0, m_state->recordingConfig().countdownSeconds));
    m_prepOverlay->dismiss();
    if (!screen) {
        finishCountdown(continuation);
        return;
    }
    QPointer<RecordingFlows> self(this);
    m_prepOverlay->present(message, seconds, highlight, *screen, [self, continuation] {
        if (self) self->finishCountdown(continuation);
    });
    m_prepOverlay->installEscapeMonitors([self] {
        if (self) self->cancelRecordingPrep();
    });
}

void RecordingFlows::finishCountdown(const Continuation &continuation)
{
    if (!m_prepPending) return;
    m_prepPending = false;
    changed();
    QMetaObject::invokeMethod(this, [continuation] { continuation(); }, Qt::QueuedConnection);
}

void RecordingFlows::cancelRecordingPrep()
{
    if (!m_prepPending) return;
    m_prepPending = false;
    m_prepOverlay->dismiss();
    m_pendingCompanions.clear();
    releaseInputMonitor();
    if (m_state) m_state->setLastCaptureNotice(kCancelledNotice);
    changed();
}

QString RecordingFlows::recordingFileURL(const QDateTime &moment) const
{
    const QString folder = m_state->recordingsDirectory();
    QDir().mkpath(folder);  // a folder that can't be made fails the recorder's start
    return recordingOutputPath(folder, m_state->recordingTemplate().pattern, moment.toLocalTime());
}

void RecordingFlows::beginSession(RecordingMode mode, uint32_t displayID, const std::optional<QRectF> &cropRect,
                                  const std::optional<uint32_t> &windowID)
{
    if (!m_state) return;
    auto rec = recorder();
    if (!rec || ::isActive(m_state->recordingSession().phase) || rec->isRecording() || m_starting) return;
    m_state->setLastCaptureError(std::nullopt);
    m_companionStartFailures.clear();
    RecordingConfig config = m_state->recordingConfig();
    config.mode = mode;
    config.countdownSeconds = 0;
    RecordingConfig stored = m_state->recordingConfig();
    stored.mode = mode;
    m_state->setRecordingConfig(stored);

    RecordingSession session;
    session.phase = RecordingPhase::recording;
    session.config = config;
    session.startedAt = QDateTime::currentDateTimeUtc();
    session.displayID = displayID;
    session.cropRect = cropRect;
    session.windowID = windowID;
    m_state->setRecordingSession(session);
    if (m_state->hideUIWhileRecording()) {
        MainWindowVisibility::hide();
        m_didHideUI = true;
    }
    startRecorder();
    m_timer->start();
    refreshTimerLabel();
    m_state->setSection(AppSection::capture);
}

void RecordingFlows::startRecorder()
{
    RecordingSession session = m_state->recordingSession();
    const QString url = recordingFileURL(QDateTime::currentDateTime());
    session.outputURL = url;
    m_state->setRecordingSession(session);
    m_starting = true;
    changed();
    auto rec = recorder();
    runOffGuiThread(this,
                    [rec, url, session, journal = m_journal] {
                        noteRecordingStarts(journal.get(), url);
                        return rec->startSession(url, session.displayID, session.cropRect, session.config,
                                                 session.windowID);
                    },
                    [this](const std::expected<void, AnyCaptureError> &outcome) { recorderStarted(outcome); });
}

void RecordingFlows::recorderStarted(const std::expected<void, AnyCaptureError> &outcome)
{
    if (!m_state) return;
    const RecordingConfig config = m_state->recordingSession().config;
    if (!outcome) {
        stopOverlays();
        auto rec = recorder();
        const QString message = recordingFailureText(outcome.error());
        runOffGuiThread(this,
                        [rec, journal = m_journal, url = m_state->recordingSession().outputURL.value_or(QString())] {
                            const bool stopped = rec->stop().has_value();
                            if (journal) journal->remove(url);
                            return stopped;
                        },
                        [this, message](bool) {
            stopCompanions(m_state->recordingSession().config.mode, resultFPS(m_state->recordingSession().config),
                           [this, message](CompanionStop) {
                               m_state->setLastCaptureError(message);
                               resetSession();
                               restoreWindows();
                               m_starting = false;
                               m_stopAfterStart = false;
                               endRecording(false);
                           });
        });
        return;
    }
    std::vector<RecordableDisplay> pending = std::exchange(m_pendingCompanions, {});
    startCompanions(std::move(pending), config, [this, config] {
        RecordingSession session = m_state->recordingSession();
        if (session.phase != RecordingPhase::recording) {
            session.phase = RecordingPhase::recording;
            session.startedAt = QDateTime::currentDateTimeUtc();
            m_state->setRecordingSession(session);
        }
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
    });
}

void RecordingFlows::startCompanions(std::vector<RecordableDisplay> pending, RecordingConfig config,
                                     std::function<void()> done)
{
    if (pending.empty()) {
        done();
        return;
    }
    const RecordableDisplay display = pending.front();
    pending.erase(pending.begin());
    auto rec = m_services.makeCompanionRecorder ? m_services.makeCompanionRecorder() : nullptr;
    const QString url = recordingFileURL(QDateTime::currentDateTime());
    if (!rec) {
        startCompanions(std::move(pending), config, std::move(done));
        return;
    }
    runOffGuiThread(this,
                    [rec, url, config, id = display.id, journal = m_journal] {
                        noteRecordingStarts(journal.get(), url);
                        auto started = rec->startSession(url, id, std::nullopt, config, std::nullopt);
                        if (!started && journal) journal->remove(url);
                        return started;
                    },
                    [this, rec, url, display, pending = std::move(pending), config,
                     done = std::move(done)](const std::expected<void, AnyCaptureError> &outcome) mutable {
                        if (outcome) {
                            m_companions.push_back(Companion{rec, url, display});
                        } else {
                            QFile::remove(url);
                            m_companionStartFailures.push_back(QStringLiteral("%1 was not recorded: %2")
                                                                   .arg(display.label(),
                                                                        captureErrorMessage(outcome.error())));
                            m_state->setLastCaptureError(m_companionStartFailures.back());
                        }
                        startCompanions(std::move(pending), config, std::move(done));
                    });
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
        AppState &state = *self->m_state;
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
