#include "app/coordinator/AppState.h"

#include "app/coordinator/GeneralPreferences.h"
#include "app/coordinator/LaunchAtLogin.h"
#include "app/coordinator/MemoryPressureMonitor.h"
#include "app/coordinator/RecordingFlowing.h"
#include "app/coordinator/WindowSwitching.h"
#include "app/flows/HotkeyDispatch.h"
#include "capture/CaptureFolders.h"
#include "history/HistoryIndexWriter.h"
#include "hotkeys/GlobalHotkeyMonitor.h"
#include "platform/Displays.h"
#include "platform/Log.h"
#include "platform/OffGuiThread.h"
#include "platform/SettingsStore.h"
#include "recording/RecordingSession.h"
#include "recording/ScreenRecording.h"
#include "windows/WindowURLCommand.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

namespace {

PublishedState::Places placesFor(const AppStateDependencies &d)
{
    PublishedState::Places places;
    places.libraryRoot = d.libraryRoot.value_or(makeLibraryRoot());
    places.historyURL = d.historyURL.value_or(places.libraryRoot + QLatin1Char('/') + kHistoryFileName);
    places.defaultCapturesDirectory =
        d.defaultCapturesDirectory.value_or(makeDefaultCapturesDirectory() + QLatin1Char('/') + kAppFolderName);
    places.forcedCapturesDirectory = d.forcedCapturesDirectory;
    return places;
}

}  // namespace

// ---------------------------------------------------------------- construction

AppState::AppState(AppStateDependencies deps, QObject *parent)
    : AppState(AppStateDependencies::completed(std::move(deps)), parent, 0)
{
}

AppState::AppState(AppStateDependencies completedDeps, QObject *parent, int)
    : FlowContext(completedDeps.defaults, placesFor(completedDeps), parent), m_deps(std::move(completedDeps))
{
    auto &d = m_deps;
    QPointer<AppState> self(this);

    // Services.
    m_accessibilityOnboarding =
        std::make_unique<AccessibilityOnboarding>(d.accessibilityTrust, *d.alerts, *d.defaults);
    m_screenCaptureGate = std::make_unique<ScreenCaptureGate>(d.screenCaptureAccess, *d.alerts, *d.defaults,
                                                              std::function<void()>{}, d.signing);
    m_hotkeyRouting = std::make_unique<HotkeyRouting>(*this, m_deps, [self](HotkeyAction action) {
        if (self) self->handleHotkey(action);
    });
    const auto primary = d.displays ? d.displays->primary() : std::nullopt;
    setRecordingSession(RecordingSession::idleSession(RecordingConfig{}, primary ? primary->id : 0));

    // The flows, each after those it hands work to.
    m_historyFlows = std::make_unique<HistoryFlows>(
        *this, HistoryFlows::Setup{d.trash, d.temporaryFolder, [self] {
                                       if (self) self->trimMemory();
                                   }});
    m_saveFolders = std::make_unique<SaveFolderFlows>(*this, m_deps);
    m_editors = std::make_unique<EditorFlows>(*this, m_deps, *m_historyFlows);
    m_stillCapture =
        std::make_unique<StillCaptureFlows>(*this, m_deps, *m_screenCaptureGate, *m_historyFlows, *m_editors);
    m_windowManagement = std::make_unique<WindowManagementFlows>(*this, m_deps, *m_accessibilityOnboarding);

    // The taskbar preference (applied by the application, not here).
    setShowDockIcon(GeneralPreferences::load(*d.defaults));
    m_windowManagement->connectAnnouncements();

    // A recorder that stops on its own hands over to the recording flows.
    if (d.recordingFlows) d.recordingFlows->attach(*this);
    if (d.screenRecorder)
        d.screenRecorder->setOnUnexpectedStop([self](const AnyCaptureError &) {
            QMetaObject::invokeMethod(qApp, [self] {
                if (self && self->m_deps.recordingFlows) self->m_deps.recordingFlows->handleUnexpectedRecordingStop();
            }, Qt::QueuedConnection);
        });

    // History, with the one-time retention migration.
    m_historyFlows->load();

    // Recording settings, written back at once in the current encoding.
    setRecordingConfig(RecordingConfig::load(*d.defaults));
    setWindowPeekPreferences(WindowPeekPreferences::load(*d.defaults));

    // Save locations and their bookmarks.
    m_saveFolders->load();
    // Bindings: the defaults with the stored ones upserted; the monitor starts in the start block.
    m_hotkeyRouting->load();
    m_saveFolders->restoreSaveFolderAccess();

    // The start block runs on a later turn of the event loop.
    QMetaObject::invokeMethod(this, &AppState::startServices, Qt::QueuedConnection);
}

AppState::~AppState()
{
    for (const auto &c : m_lifecycleObservers) disconnect(c);
    m_hotkeyRouting->stop();
    if (m_deps.screenRecorder) m_deps.screenRecorder->setOnUnexpectedStop({});
}

// ---------------------------------------------------------------- lifecycle

void AppState::startServices()
{
    m_hotkeyRouting->start();
    emit hotkeysRegistered();
    m_windowManagement->start();
    m_peekExtraHotkeysRunning = m_deps.windowPeek != nullptr;
    if (m_housekeepingTimer) return;
    m_historyFlows->runHousekeeping(false);
    m_housekeepingTimer = new QTimer(this);
    m_housekeepingTimer->setInterval(kHousekeepingPeriodSeconds * 1000);
    connect(m_housekeepingTimer, &QTimer::timeout, this, [this] { m_historyFlows->runHousekeeping(false); });
    m_housekeepingTimer->start();
    installMemoryPressureHandler();
    installLifecycleObservers();
}

void AppState::installMemoryPressureHandler()
{
    if (m_memoryPressure || !m_deps.watchMemoryPressure) return;
    auto *monitor = new MemoryPressureMonitor(this);
    if (!monitor->isActive()) {
        delete monitor;
        return;
    }
    m_memoryPressure = monitor;
    connect(monitor, &MemoryPressureMonitor::pressure, this, [this] {
        QMetaObject::invokeMethod(this, &AppState::trimMemory, Qt::QueuedConnection);
    });
}

void AppState::installLifecycleObservers()
{
    if (!m_lifecycleObservers.isEmpty() || !qApp) return;
    m_lifecycleObservers << connect(qApp, &QCoreApplication::aboutToQuit, this, &AppState::handleWillTerminate);
    if (auto *gui = qobject_cast<QGuiApplication *>(qApp)) {
        m_applicationState = QGuiApplication::applicationState();
        m_lifecycleObservers << connect(gui, &QGuiApplication::applicationStateChanged, this,
                                        [this](Qt::ApplicationState state) {
                                            const bool resigned = m_applicationState == Qt::ApplicationActive &&
                                                                  state != Qt::ApplicationActive;
                                            m_applicationState = state;
                                            if (resigned)
                                                QMetaObject::invokeMethod(this, &AppState::handleResignActive,
                                                                          Qt::QueuedConnection);
                                        });
    }
}

void AppState::handleResignActive()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto &last = m_historyFlows->lastHousekeepingRun();
    if (!last || last->secsTo(now) >= kResignActiveMinimumSeconds) m_historyFlows->runHousekeeping(false);
}

void AppState::handleWillTerminate()
{
    m_historyFlows->finishBeforeQuit();
    // Other file work that must not be cut short (an import's copy) ends too.
    offgui::waitForFileWork();
}

void AppState::trimMemory() { m_windowManagement->trimMemory(); }

// ---------------------------------------------------------------- dispatch

bool AppState::heldByLegalGate()
{
    if (!m_legalGateShown) return false;
    qCInfo(lcApp, "ignored until the terms are accepted; the gate comes forward");
    emit activationRequested();
    return true;
}

void AppState::handleHotkey(HotkeyAction action)
{
    if (heldByLegalGate()) return;
    using O = HotkeyDispatch::Operation;
    const HotkeyDispatch dispatch = HotkeyDispatch::forAction(action);
    if (dispatch.dismissSwitcherFirst) m_windowManagement->dismissWindowPeekIfShown();
    switch (dispatch.operation) {
    case O::captureArea: m_stillCapture->captureArea(); break;
    case O::captureWindow: m_stillCapture->captureWindow(); break;
    case O::captureFullscreen: m_stillCapture->captureFullscreen(); break;
    case O::toggleRecording: toggleRecording(); break;
    case O::openHistory:
        setSection(AppSection::history);
        emit activationRequested();
        break;
    case O::captureAllInOne: m_stillCapture->captureAllInOne(); break;
    case O::capturePreviousArea: m_stillCapture->capturePreviousArea(); break;
    case O::toggleSnapPalette: toggleSnapPalette(); break;
    case O::openWindowPeek: openWindowPeek(); break;
    case O::snap:
        if (dispatch.snapAction) m_windowManagement->snap(*dispatch.snapAction);
        break;
    }
}

void AppState::handleURL(const QUrl &url)
{
    if (heldByLegalGate()) return;
    const auto command = parseWindowCommandURL(url);
    if (!command) return;
    switch (command->kind) {
    case WindowURLCommand::Kind::openPalette: toggleSnapPalette(); break;
    case WindowURLCommand::Kind::openSwitcher: openWindowPeek(); break;
    case WindowURLCommand::Kind::snap: m_windowManagement->snap(command->action); break;
    case WindowURLCommand::Kind::unknownAction: setLastCaptureNotice(unknownSnapActionNotice(command->name)); break;
    }
}

void AppState::handleLaunchArguments(const QStringList &arguments)
{
    bool handled = false;
    for (const QString &argument : arguments) {
        const QUrl url(argument, QUrl::StrictMode);
        if (!url.isValid() || url.scheme().compare(QStringLiteral("vellumark"), Qt::CaseInsensitive) != 0) continue;
        handleURL(url);
        handled = true;
    }
    // A launch without a command reopens the application.
    if (!handled) emit activationRequested();
}

void AppState::toggleRecording()
{
    auto &flows = m_deps.recordingFlows;
    if (!flows) return;
    if (flows->isRecordingPrepPending()) flows->cancelRecordingPrep();
    else if (flows->isActive()) flows->stopRecording();
    else flows->startRecording();
}

void AppState::refreshPermissions()
{
    if (m_deps.permissionProbe) setPermissions(PermissionsService::refresh(*m_deps.permissionProbe));
}

void AppState::refreshPermissionsInBackground()
{
    PermissionsService::refreshInBackground(m_deps.permissionProbe, this,
                                            [this](const PermissionsService &read) { setPermissions(read); });
}

void AppState::applyLaunchAtLogin(bool enabled)
{
    const bool reached = LaunchAtLogin::setLaunchAtLogin(enabled);
    setLaunchAtLogin(reached);
    if (reached == enabled) return;
    const QString entry = LaunchAtLogin::autostartEntryPath();
    setLastCaptureNotice(enabled ? QStringLiteral("Vellumark couldn’t add itself to the programs that open at login. "
                                                  "Check that it may write ") + entry + QLatin1Char('.')
                                 : QStringLiteral("Vellumark is still set to open at login. Remove ") + entry +
                                       QLatin1Char('.'));
}

// ---------------------------------------------------------------- the switcher and the palette

void AppState::toggleSnapPalette() { m_windowManagement->toggleSnapPalette(); }
void AppState::openWindowPeek(const std::optional<QString> &id) { m_windowManagement->openWindowPeek(id); }

void AppState::setHotkeysSuspended(bool suspended)
{
    m_hotkeyRouting->setHotkeysSuspended(suspended);
    m_peekExtraHotkeysRunning = !suspended && m_deps.windowPeek != nullptr;
}

void AppState::updateWindowPeekPreferences(const WindowPeekPreferences &preferences)
{
    WindowPeekPreferences normalized = preferences;
    normalized.normalizeShortcuts();
    normalized.dockPeekEnabled = false;
    setWindowPeekPreferences(normalized);
    WindowPeekPreferences::save(normalized, defaults());
    if (m_deps.windowPeek) {
        if (m_peekExtraHotkeysRunning) m_deps.windowPeek->startExtraShortcuts();
        m_deps.windowPeek->stopDockPeek();
    }
}
