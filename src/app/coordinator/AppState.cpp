#include "app/coordinator/AppState.h"

#include "app/coordinator/BackgroundMonitoring.h"
#include "app/coordinator/CaptureChoosing.h"
#include "app/flows/CaptureSaving.h"
#include "app/coordinator/DisplayLayoutCoordinating.h"
#include "app/hosts/FileOpenDialog.h"
#include "app/shell/GeneralPreferences.h"
#include "app/flows/HotkeyDispatch.h"
#include "app/hosts/ImageEditorOpening.h"
#include "app/coordinator/ImageOpening.h"
#include "app/coordinator/ImagePinning.h"
#include "app/shell/LaunchAtLogin.h"
#include "app/flows/MediaImport.h"
#include "app/shell/MemoryPressureMonitor.h"
#include "app/hosts/MessageBoxPermissionPresenter.h"
#include "app/hosts/OverlayAdapters.h"
#include "app/hosts/PendingWindowSwitcher.h"
#include "app/coordinator/QuickAccessPresenting.h"
#include "app/coordinator/RecordingFlowing.h"
#include "app/flows/RecordingFlows.h"
#include "app/coordinator/SelectionOverlaying.h"
#include "app/coordinator/SnapPalettePresenting.h"
#include "app/coordinator/WindowChoosing.h"
#include "app/hosts/WindowManagementAdapters.h"
#include "app/coordinator/WindowSwitching.h"
#include "capture/CaptureFolders.h"
#include "capture/LastCaptureArea.h"
#include "capture/SaveFolderChooser.h"
#include "capture/ScreenCaptureGate.h"
#include "history/HistoryIndexWriter.h"
#include "hotkeys/GlobalHotkeyMonitor.h"
#include "hotkeys/SystemHotkeyCenter.h"
#include "imageeditor/ImageLoading.h"
#include "imageeditor/ImagePNGWriter.h"
#include "platform/Displays.h"
#include "platform/FileOps.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"
#include "platform/Workspace.h"
#include "platform/Platform.h"
#include "recording/ScreenRecorder.h"
#include "windows/WindowSnapService.h"
#include "windows/WindowURLCommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QtConcurrent>

namespace {

QString standardized(const QString &path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

const QString kBookmarksKey = QStringLiteral("vellumark.saveLocationBookmarks");
const QString kNoWindowsText = QStringLiteral("No capturable windows found. Open a window, then try again.");

// The bookmark dictionary: every value must be bytes (base64 text here), or
// the whole dictionary is ignored.
QMap<QString, QByteArray> decodeBookmarks(const std::optional<QByteArray> &data)
{
    if (!data) return {};
    const QJsonDocument doc = QJsonDocument::fromJson(*data);
    if (!doc.isObject()) return {};
    QMap<QString, QByteArray> map;
    const QJsonObject o = doc.object();
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!it.value().isString()) return {};
        auto decoded = QByteArray::fromBase64Encoding(it.value().toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) return {};
        map.insert(it.key(), *decoded);
    }
    return map;
}

QByteArray encodeBookmarks(const QMap<QString, QByteArray> &map)
{
    QJsonObject o;
    for (auto it = map.begin(); it != map.end(); ++it) o.insert(it.key(), QString::fromLatin1(it.value().toBase64()));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A bookmark here is the folder's absolute path.
std::optional<QString> resolveBookmark(const QByteArray &bookmark)
{
    const QString path = QFile::decodeName(bookmark);
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return std::nullopt;
    return QDir::cleanPath(path);
}

}  // namespace

QString bookmarkKey(SaveFolderSlot slot)
{
    switch (slot) {
    case SaveFolderSlot::shared: return QStringLiteral("shared");
    case SaveFolderSlot::screenshots: return QStringLiteral("screenshots");
    case SaveFolderSlot::recordings: return QStringLiteral("recordings");
    }
    return {};
}

AppStateDependencies AppStateDependencies::production()
{
    AppStateDependencies d;
    d.defaults = std::make_shared<SettingsStore>();
    d.capturer = std::make_shared<StillCaptureService>();
    d.screenRecorder = std::make_shared<ScreenRecorder>();
    d.displays = platform::displays();
    d.alerts = std::make_shared<MessageBoxPermissionPresenter>();
    d.accessibilityTrust = std::make_shared<SystemAccessibilityTrust>();
    d.screenCaptureAccess = std::make_shared<SystemScreenCaptureAccess>();
    d.permissionProbe = std::make_shared<SystemPermissionProbe>();
    d.hotkeyCenter = &SystemHotkeyCenter::shared();
    d.windowSnap = std::make_shared<WindowSnapService>(WindowSnapService::x11Platform());
    d.selectionOverlay = std::make_shared<SelectionOverlayAdapter>(d.displays);
    d.windowChooser = std::make_shared<WindowChooserAdapter>();
    d.quickAccess = std::make_shared<QuickAccessAdapter>();
    d.pinnedImages = std::make_shared<PinnedImagesAdapter>();
    d.snapPalette = std::make_shared<SnapPaletteAdapter>();
    d.windowPeek = std::make_shared<PendingWindowSwitcher>();
    d.recordingFlows = std::make_shared<RecordingFlows>(RecordingFlowServices::production());
    d.captureChooser = std::make_shared<MessageBoxCaptureChooser>();
    d.imageOpening = std::make_shared<ImageEditorOpening>(d.pinnedImages);
    d.fileChooser = std::make_shared<FileOpenDialog>();
    d.dragEdgeSnap = std::make_shared<DragEdgeSnapAdapter>(d.windowSnap, d.displays);
    d.displayLayouts = std::make_shared<DisplayLayoutsAdapter>(d.windowSnap);
    d.openFolder = [](const QString &folder) { return DesktopWorkspace::shared().openURL(QUrl::fromLocalFile(folder)); };
    d.chooseFolder = [](const QString &prompt) -> std::optional<std::pair<QString, std::optional<QByteArray>>> {
        auto chosen = chooseSaveFolder(prompt);
        if (!chosen) return std::nullopt;
        return std::pair{chosen->path, chosen->bookmark};
    };
    return d;
}

// ---------------------------------------------------------------- construction

AppState::AppState(AppStateDependencies deps, QObject *parent) : QObject(parent), m_deps(std::move(deps))
{
    auto &d = m_deps;
    if (!d.defaults) d.defaults = std::make_shared<SettingsStore>();
    if (!d.alerts) d.alerts = std::make_shared<MessageBoxPermissionPresenter>();
    if (!d.accessibilityTrust) d.accessibilityTrust = std::make_shared<SystemAccessibilityTrust>();
    if (!d.screenCaptureAccess) d.screenCaptureAccess = std::make_shared<SystemScreenCaptureAccess>();
    if (!d.permissionProbe) d.permissionProbe = std::make_shared<SystemPermissionProbe>();
    if (!d.hotkeyCenter) d.hotkeyCenter = &SystemHotkeyCenter::shared();
    if (!d.openFolder) d.openFolder = [](const QString &) { return false; };
    if (!d.chooseFolder) d.chooseFolder = [](const QString &) { return std::nullopt; };

    // 1. Services.
    m_accessibilityOnboarding =
        std::make_unique<AccessibilityOnboarding>(d.accessibilityTrust, *d.alerts, *d.defaults);
    m_screenCaptureGate = std::make_unique<ScreenCaptureGate>(d.screenCaptureAccess, *d.alerts, *d.defaults,
                                                              std::function<void()>{}, d.signing);
    m_globalHotkeys = std::make_unique<GlobalHotkeyMonitor>(*d.hotkeyCenter);
    m_recordingSession = RecordingSession::idleSession(RecordingConfig{}, mainDisplayID().value_or(0));

    // 2. Folder roots.
    m_libraryRoot = d.libraryRoot.value_or(makeLibraryRoot());
    m_historyURL = d.historyURL.value_or(m_libraryRoot + QLatin1Char('/') + kHistoryFileName);
    m_historyWriter = std::make_unique<HistoryIndexWriter>(m_historyURL);
    m_defaultCapturesDirectory =
        d.defaultCapturesDirectory.value_or(makeDefaultCapturesDirectory() + QLatin1Char('/') + kAppFolderName);

    // 4. The taskbar preference (applied by the application, not here).
    m_showDockIcon = GeneralPreferences::load(*d.defaults);

    // 5.–7. Switcher hooks, holding the coordinator weakly.
    QPointer<AppState> self(this);
    if (d.windowPeek) {
        d.windowPeek->onArrangeApplied = [self](const QString &text) {
            if (self) self->setLastCaptureNotice(text);
        };
        d.windowPeek->onShortcut = [self](const QString &id) {
            if (self) self->openWindowPeek(id);
        };
    }

    if (d.displayLayouts)
        d.displayLayouts->onAnnounce = [self](const QString &text) {
            if (self) self->setLastCaptureNotice(text);
        };

    // 8. A recorder that stops on its own hands over to the recording flows.
    if (d.recordingFlows) d.recordingFlows->attach(*this);
    if (d.screenRecorder)
        d.screenRecorder->setOnUnexpectedStop([self](const AnyCaptureError &) {
            QMetaObject::invokeMethod(qApp, [self] {
                if (self && self->m_deps.recordingFlows) self->m_deps.recordingFlows->handleUnexpectedRecordingStop();
            }, Qt::QueuedConnection);
        });

    // 9. History, with the one-time retention migration.
    m_history = m_historyWriter->loadHistory();
    const int migrated = HistoryStore::migrateRetentionDays(m_history.retentionDays, *d.defaults);
    if (migrated != m_history.retentionDays) {
        m_history.retentionDays = migrated;
        m_historyWriter->enqueue(m_history);
    }

    // 10. Recording settings, written back at once in the current encoding.
    m_recordingConfig = RecordingConfig::load(*d.defaults);
    persistRecordingConfig(RecordingConfig{});

    // 11.–12. Save locations and their bookmarks.
    m_saveLocations = SaveLocationPreferences::load(*d.defaults);
    m_saveLocationBookmarks = decodeBookmarks(d.defaults->data(kBookmarksKey));

    // 13. Bindings: the defaults with the stored ones upserted.
    m_hotkeys = HotkeyRegistry::loadedOverDefaults(*d.defaults);

    // 14.
    restoreSaveFolderAccess();

    // 15.–16. The monitor gets the bindings; it starts in the start block.
    m_globalHotkeys->registry = m_hotkeys;
    if (m_globalHotkeys->isRunning()) m_globalHotkeys->registerAll();
    m_globalHotkeys->onAction = [self](HotkeyAction action) {
        if (self) self->handleHotkey(action);
    };
    m_globalHotkeys->onRegistrationChange = [self](const QSet<QString> &failed) {
        if (self) self->publish(self->m_unavailableHotkeyIDs, failed);
    };

    // 18. The start block runs on a later turn of the event loop.
    QMetaObject::invokeMethod(this, &AppState::startServices, Qt::QueuedConnection);
}

AppState::~AppState()
{
    for (const auto &c : m_housekeepingObservers) disconnect(c);
    if (m_globalHotkeys) m_globalHotkeys->stop();
    if (m_deps.screenRecorder) m_deps.screenRecorder->setOnUnexpectedStop({});
}

void AppState::startServices()
{
    m_globalHotkeys->start();
    emit hotkeysRegistered();
    if (m_deps.dragEdgeSnap) m_deps.dragEdgeSnap->start();
    if (m_deps.displayLayouts) m_deps.displayLayouts->start();
    if (m_deps.windowPeek) {
        m_deps.windowPeek->stopDockPeek();
        m_deps.windowPeek->startExtraShortcuts();
    }
    if (m_housekeepingTimer) return;
    runHousekeeping(false);
    m_housekeepingTimer = new QTimer(this);
    m_housekeepingTimer->setInterval(kHousekeepingPeriodSeconds * 1000);
    connect(m_housekeepingTimer, &QTimer::timeout, this, [this] { runHousekeeping(false); });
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
    if (!m_housekeepingObservers.isEmpty() || !qApp) return;
    m_housekeepingObservers << connect(qApp, &QCoreApplication::aboutToQuit, this, &AppState::handleWillTerminate);
    if (auto *gui = qobject_cast<QGuiApplication *>(qApp)) {
        m_applicationState = QGuiApplication::applicationState();
        m_housekeepingObservers << connect(gui, &QGuiApplication::applicationStateChanged, this,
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
    if (!m_lastHousekeepingRun || m_lastHousekeepingRun->secsTo(now) >= kResignActiveMinimumSeconds)
        runHousekeeping(false);
}

void AppState::handleWillTerminate()
{
    runHousekeeping(false);
    m_historyWriter->flush();
}

void AppState::trimMemory()
{
    if (!m_deps.windowPeek || m_deps.windowPeek->isPresented()) return;
    m_deps.windowPeek->releaseThumbnails();
}

// ---------------------------------------------------------------- published state

template <typename T>
void AppState::publish(T &field, const T &value)
{
    if (field == value) return;
    field = value;
    emit changed();
}

void AppState::setSection(AppSection section) { publish(m_section, section); }
void AppState::setHotkeys(const HotkeyRegistry &registry) { publish(m_hotkeys, registry); }
void AppState::setDesktopShortcuts(const QList<SystemShortcutCatalog::Shortcut> &list) { publish(m_desktopShortcuts, list); }
void AppState::setShowDockIcon(bool show) { publish(m_showDockIcon, show); }
void AppState::setLaunchAtLogin(bool enabled) { publish(m_launchAtLogin, enabled); }
void AppState::setLastCaptureError(const std::optional<QString> &text) { publish(m_lastCaptureError, text); }
void AppState::setLastCaptureNotice(const std::optional<QString> &text) { publish(m_lastCaptureNotice, text); }
void AppState::setEditorSessionSource(const std::optional<QString> &path) { publish(m_editorSessionSource, path); }
void AppState::setClipSessionSource(const std::optional<QString> &path)
{
    if (m_clipSessionSource == path && !m_clipSessionFrameRate && !m_clipSessionDuration) return;
    m_clipSessionSource = path;
    m_clipSessionFrameRate.reset();
    m_clipSessionDuration.reset();
    emit changed();
}
void AppState::setRecordingSession(const RecordingSession &session) { publish(m_recordingSession, session); }
void AppState::setHideUIWhileRecording(bool hide) { publish(m_hideUIWhileRecording, hide); }

void AppState::setPermissionStatus(PermissionKind kind, PermissionStatus status)
{
    PermissionsService next = m_permissions;
    next.statuses[kind] = status;
    publish(m_permissions, next);
}

void AppState::setRecordingTimerLabel(const QString &label) { publish(m_recordingTimerLabel, label); }
void AppState::setSaveLocations(const SaveLocationPreferences &preferences) { publish(m_saveLocations, preferences); }

void AppState::setRecordingConfig(const RecordingConfig &config)
{
    const RecordingConfig old = m_recordingConfig;
    publish(m_recordingConfig, config);
    persistRecordingConfig(old);
}

void AppState::persistRecordingConfig(const RecordingConfig &old)
{
    if (m_recordingConfig == old) return;
    m_recordingConfig.save(*m_deps.defaults);
}

QString AppState::capturesDirectory(CaptureKind kind) const
{
    if (m_deps.forcedCapturesDirectory) return *m_deps.forcedCapturesDirectory;
    return m_saveLocations.folderURL(kind, m_defaultCapturesDirectory);
}

void AppState::setPermissions(const PermissionsService &permissions) { publish(m_permissions, permissions); }

void AppState::refreshPermissions()
{
    if (m_deps.permissionProbe) publish(m_permissions, PermissionsService::refresh(*m_deps.permissionProbe));
}

void AppState::refreshDesktopShortcuts()
{
    SystemShortcutCatalog::readDesktopShortcutsInBackground(this, [this](const auto &shortcuts) {
        SystemHotkeyCenter &center = *m_deps.hotkeyCenter;
        const auto layout = center.layoutKeyCodes();
        setDesktopShortcuts(SystemShortcutCatalog::withKeyCodes(
            shortcuts, [&](const QString &name) { return center.keyCode(name, &layout); }));
    });
}

void AppState::refreshPermissionsInBackground()
{
    PermissionsService::refreshInBackground(m_deps.permissionProbe, this,
                                            [this](const PermissionsService &read) { publish(m_permissions, read); });
}

// ---------------------------------------------------------------- dispatch

void AppState::handleHotkey(HotkeyAction action)
{
    using O = HotkeyDispatch::Operation;
    const HotkeyDispatch dispatch = HotkeyDispatch::forAction(action);
    if (dispatch.dismissSwitcherFirst) dismissWindowPeekIfShown();
    switch (dispatch.operation) {
    case O::captureArea: captureArea(); break;
    case O::captureWindow: captureWindow(); break;
    case O::captureFullscreen: captureFullscreen(); break;
    case O::toggleRecording: toggleRecording(); break;
    case O::openHistory:
        setSection(AppSection::history);
        emit activationRequested();
        break;
    case O::captureAllInOne: captureAllInOne(); break;
    case O::capturePreviousArea: capturePreviousArea(); break;
    case O::toggleSnapPalette: toggleSnapPalette(); break;
    case O::openWindowPeek: openWindowPeek(); break;
    case O::snap:
        if (dispatch.snapAction && m_accessibilityOnboarding->ensureTrusted(AccessibilityFeature::windowSnapping))
            performSnap(*dispatch.snapAction);
        break;
    }
}

void AppState::performSnap(WindowSnapAction action)
{
    if (m_deps.windowSnap) m_deps.windowSnap->perform(action);
}

void AppState::handleURL(const QUrl &url)
{
    const auto command = parseWindowCommandURL(url);
    if (!command) return;
    switch (command->kind) {
    case WindowURLCommand::Kind::openPalette: toggleSnapPalette(); break;
    case WindowURLCommand::Kind::openSwitcher: openWindowPeek(); break;
    case WindowURLCommand::Kind::snap:
        if (m_accessibilityOnboarding->ensureTrusted(AccessibilityFeature::windowSnapping)) performSnap(command->action);
        break;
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

void AppState::toggleSnapPalette()
{
    auto &palette = m_deps.snapPalette;
    if (!palette) return;
    if (!palette->isShown() && !m_accessibilityOnboarding->ensureTrusted(AccessibilityFeature::windowSnapping)) return;
    if (palette->isShown()) {
        palette->hide();
        return;
    }
    QPointer<AppState> self(this);
    palette->show([self](WindowSnapAction action) {
        if (self) self->snapFromPalette(action);
    });
}

void AppState::snapFromPalette(WindowSnapAction action)
{
    if (m_accessibilityOnboarding->ensureTrusted(AccessibilityFeature::windowSnapping)) performSnap(action);
}

void AppState::openWindowPeek(const std::optional<QString> &shortcutID)
{
    auto &peek = m_deps.windowPeek;
    if (!peek) return;
    if (!peek->isEnabled()) {
        setLastCaptureNotice(QStringLiteral("Switcher is turned off in Windows settings."));
        return;
    }
    if (peek->isPresented()) {
        peek->presentOrAdvance();
        return;
    }
    if (!m_accessibilityOnboarding->ensureTrusted(AccessibilityFeature::switcher)) return;
    peek->present(shortcutID);
}

void AppState::dismissWindowPeekIfShown()
{
    auto &peek = m_deps.windowPeek;
    if (peek && (peek->isPresented() || peek->hasSession())) peek->dismiss(false);
}

void AppState::toggleRecording()
{
    auto &flows = m_deps.recordingFlows;
    if (!flows) return;
    if (flows->isRecordingPrepPending()) flows->cancelRecordingPrep();
    else if (flows->isActive()) flows->stopRecording();
    else flows->startRecording();
}

void AppState::printCapture(const QString &path)
{
    // The editor's reader: imported HEIC pictures print too, upright.
    const auto image = ImageLoading::load(path);
    if (!image) {
        setLastCaptureError(QStringLiteral("Couldn’t open that capture to print it."));
        return;
    }
    if (m_deps.imageOpening) m_deps.imageOpening->printImage(*image, QFileInfo(path).fileName());
}

void AppState::applyHotkeys()
{
    m_hotkeys.save(*m_deps.defaults);
    m_globalHotkeys->registry = m_hotkeys;
    if (m_globalHotkeys->isRunning()) m_globalHotkeys->registerAll();
}

void AppState::setHotkeysSuspended(bool suspended)
{
    if (suspended) {
        m_globalHotkeys->stop();
        if (m_deps.windowPeek) m_deps.windowPeek->stopExtraShortcuts();
        return;
    }
    m_globalHotkeys->registry = m_hotkeys;
    if (m_globalHotkeys->isRunning()) m_globalHotkeys->registerAll();
    m_globalHotkeys->start();
    if (m_deps.windowPeek) m_deps.windowPeek->startExtraShortcuts();
}

std::optional<HotkeyAvailabilityIssue> AppState::hotkeyAvailabilityIssue(const HotkeyBinding &binding) const
{
    const QString key = binding.normalizedKey();
    if (key.isEmpty()) return std::nullopt;
    if (const auto code = m_deps.hotkeyCenter->keyCode(key)) {
        for (const auto &shortcut : m_desktopShortcuts)
            if (shortcut.keyCode == *code && shortcut.modifiers == binding.modifiers)
                return HotkeyAvailabilityIssue::desktopShortcut;
    }
    if (m_unavailableHotkeyIDs.contains(binding.id)) return HotkeyAvailabilityIssue::unavailable;
    return std::nullopt;
}

void AppState::applyLaunchAtLogin(bool enabled)
{
    const bool reached = LaunchAtLogin::setLaunchAtLogin(enabled);
    publish(m_launchAtLogin, reached);
    if (reached == enabled) return;
    const QString entry = LaunchAtLogin::autostartEntryPath();
    setLastCaptureNotice(enabled ? QStringLiteral("Vellumark couldn’t add itself to the programs that open at login. "
                                                  "Check that it may write ") + entry + QLatin1Char('.')
                                 : QStringLiteral("Vellumark is still set to open at login. Remove ") + entry +
                                       QLatin1Char('.'));
}

// ---------------------------------------------------------------- still capture

std::optional<uint32_t> AppState::mainDisplayID() const
{
    if (!m_deps.displays) return std::nullopt;
    if (auto primary = m_deps.displays->primary()) return primary->id;
    return std::nullopt;
}

double AppState::mainScreenScale() const
{
    if (m_deps.displays)
        if (auto primary = m_deps.displays->primary()) return primary->scale;
    return 2.0;
}

void AppState::captureArea()
{
    if (!m_screenCaptureGate->ensureAccess()) return;
    setLastCaptureError(std::nullopt);
    QPointer<AppState> self(this);
    if (m_deps.selectionOverlay)
        m_deps.selectionOverlay->begin(
            [self](const QRectF &rect, uint32_t displayID, double scale) {
                QMetaObject::invokeMethod(qApp, [self, rect, displayID, scale] {
                    if (self) self->captureSelectedArea(rect, displayID, scale);
                }, Qt::QueuedConnection);
            },
            [self] {
                QMetaObject::invokeMethod(qApp, [self] {
                    if (self) self->publish(self->m_isCapturing, false);
                }, Qt::QueuedConnection);
            });
    publish(m_isCapturing, true);
}

void AppState::capturePreviousArea()
{
    if (!m_screenCaptureGate->ensureAccess()) return;
    if (m_isCapturing) return;
    const auto area = LastCaptureArea::load(*m_deps.defaults);
    bool displayActive = false;
    if (area && m_deps.displays)
        for (const DisplayInfo &d : m_deps.displays->displays()) displayActive = displayActive || d.id == area->displayID;
    if (!area || !displayActive) {
        captureArea();
        return;
    }
    setLastCaptureError(std::nullopt);
    const QRectF rect(area->x, area->y, area->width, area->height);
    QPointer<AppState> self(this);
    QMetaObject::invokeMethod(this, [self, rect, id = area->displayID, scale = area->scale] {
        if (self) self->captureSelectedArea(rect, id, scale);
    }, Qt::QueuedConnection);
}

void AppState::captureFullscreen()
{
    if (!m_screenCaptureGate->ensureAccess()) return;
    QMetaObject::invokeMethod(this, &AppState::captureMainDisplay, Qt::QueuedConnection);
}

void AppState::captureWindow()
{
    if (!m_screenCaptureGate->ensureAccess()) return;
    if (m_isCapturing) return;
    setLastCaptureError(std::nullopt);
    auto chooser = m_deps.windowChooser;
    if (!chooser) return;
    auto *watcher = new QFutureWatcher<std::vector<ChoosableWindow>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, chooser] {
        const std::vector<ChoosableWindow> windows = watcher->result();
        watcher->deleteLater();
        if (windows.empty()) {
            setLastCaptureError(kNoWindowsText);
            return;
        }
        QPointer<AppState> self(this);
        chooser->present(QStringLiteral("Capture Window"), QStringLiteral("Choose which window to capture."),
                         QStringLiteral("Capture"), windows, [self](const ChoosableWindow &window) {
                             QMetaObject::invokeMethod(qApp, [self, id = window.id] {
                                 if (self) self->captureChosenWindow(id);
                             }, Qt::QueuedConnection);
                         });
    });
    watcher->setFuture(QtConcurrent::run([chooser] { return chooser->listWindows(); }));
}

void AppState::captureAllInOne()
{
    if (!m_screenCaptureGate->ensureAccess()) return;
    if (m_isCapturing) return;
    setLastCaptureError(std::nullopt);
    if (!m_deps.captureChooser) return;
    const auto choice = m_deps.captureChooser->choose();
    if (!choice) return;
    switch (*choice) {
    case CaptureChoice::area: captureArea(); break;
    case CaptureChoice::window: captureWindow(); break;
    case CaptureChoice::fullscreen: captureFullscreen(); break;
    }
}

void AppState::captureSelectedArea(const QRectF &rect, uint32_t displayID, double scale)
{
    publish(m_isCapturing, true);
    auto capturer = m_deps.capturer;
    SaveRequest request{CaptureMode::area, scale, rect, screenshotsDirectory(), m_screenshotTemplate};
    QPointer<AppState> self(this);
    runCaptureFlow(
        80, [capturer, rect, displayID, scale] { return capturer->captureArea(rect, displayID, scale); }, request,
        [self, rect, displayID, scale](const StillCaptureResult &) {
            if (!self) return;
            LastCaptureArea area{rect.x(), rect.y(), std::abs(rect.width()), std::abs(rect.height()), displayID, scale};
            LastCaptureArea::save(area, *self->m_deps.defaults);
        });
}

void AppState::captureMainDisplay()
{
    publish(m_isCapturing, true);
    setLastCaptureError(std::nullopt);
    const auto id = mainDisplayID();
    if (!id) {
        failCapture(StillCaptureError::noDisplay);
        emit captureFinished(std::nullopt);
        return;
    }
    const double scale = mainScreenScale();
    auto capturer = m_deps.capturer;
    runCaptureFlow(50, [capturer, id = *id] { return capturer->captureDisplay(id); },
                   {CaptureMode::fullscreen, scale, std::nullopt, screenshotsDirectory(), m_screenshotTemplate});
}

void AppState::captureChosenWindow(uint32_t windowID)
{
    publish(m_isCapturing, true);
    setLastCaptureError(std::nullopt);
    auto capturer = m_deps.capturer;
    runCaptureFlow(120, [capturer, windowID] { return capturer->captureWindow(windowID); },
                   {CaptureMode::window, mainScreenScale(), std::nullopt, screenshotsDirectory(), m_screenshotTemplate});
}

void AppState::runCaptureFlow(int delayMs, CaptureJob job, SaveRequest request,
                              std::function<void(const StillCaptureResult &)> afterRecord)
{
    using Outcome = std::expected<SavedCapture, AnyCaptureError>;
    QTimer::singleShot(delayMs, this, [this, job = std::move(job), request, afterRecord = std::move(afterRecord)] {
        auto *watcher = new QFutureWatcher<Outcome>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, request, afterRecord] {
            const Outcome outcome = watcher->result();
            watcher->deleteLater();
            if (!outcome) {
                failCapture(outcome.error());
                emit captureFinished(std::nullopt);
                return;
            }
            StillCaptureResult result;
            result.id = QUuid::createUuid();
            result.mode = request.mode;
            result.createdAt = outcome->createdAt;
            result.fileName = QFileInfo(outcome->path).fileName();
            result.fileURL = outcome->path;
            result.pixelWidth = outcome->width;
            result.pixelHeight = outcome->height;
            result.scale = request.scale;
            result.selectionPoints = request.selection;
            recordCapture(result, true);
            if (afterRecord) afterRecord(result);
            publish(m_isCapturing, false);
            emit captureFinished(outcome->path);
        });
        // Capturing, encoding and writing stay off the GUI thread.
        watcher->setFuture(QtConcurrent::run([job, request]() -> Outcome {
            const CaptureResult<QImage> image = job();
            if (!image) return std::unexpected(AnyCaptureError{image.error()});
            const QSizeF pixels = ImagePNGWriter::pixelSize(*image);
            const int width = int(pixels.width());
            const int height = int(pixels.height());
            const QDateTime moment = QDateTime::currentDateTime();
            auto saved = saveCaptureImage(*image, request.folder, request.pattern, moment,
                                          StillTokenValues{request.mode, width, height});
            if (!saved) return std::unexpected(AnyCaptureError{saved.error()});
            return SavedCapture{*saved, moment, width, height};
        }));
    });
}

void AppState::failCapture(const AnyCaptureError &error)
{
    setLastCaptureError(captureErrorMessage(error));
    publish(m_isCapturing, false);
}

// ---------------------------------------------------------------- save folders

QString AppState::slotPath(SaveFolderSlot slot) const
{
    switch (slot) {
    case SaveFolderSlot::shared: return m_saveLocations.sharedFolderPath.value_or(QString());
    case SaveFolderSlot::screenshots: return m_saveLocations.screenshotsFolderPath.value_or(QString());
    case SaveFolderSlot::recordings: return m_saveLocations.recordingsFolderPath.value_or(QString());
    }
    return {};
}

void AppState::restoreSaveFolderAccess()
{
    bool preferencesChanged = false;
    SaveLocationPreferences preferences = m_saveLocations;
    for (SaveFolderSlot slot : {SaveFolderSlot::shared, SaveFolderSlot::screenshots, SaveFolderSlot::recordings}) {
        const auto it = m_saveLocationBookmarks.constFind(bookmarkKey(slot));
        if (it == m_saveLocationBookmarks.constEnd()) continue;
        const auto resolved = resolveBookmark(*it);
        if (!resolved) continue;
        // A bookmark now naming a file is not adopted; the stored folder or the default stays.
        if (const QFileInfo target(*resolved); target.exists() && !target.isDir()) continue;
        // Access means the folder is there and writable; retried at the next restore otherwise.
        if (!m_accessedSaveFolders.contains(*resolved)) {
            const QFileInfo info(*resolved);
            if (info.isDir() && info.isWritable()) m_accessedSaveFolders.insert(*resolved);
        }
        std::optional<QString> *field = slot == SaveFolderSlot::shared        ? &preferences.sharedFolderPath
                                        : slot == SaveFolderSlot::screenshots ? &preferences.screenshotsFolderPath
                                                                              : &preferences.recordingsFolderPath;
        if (!*field || **field != *resolved) {
            *field = *resolved;
            preferencesChanged = true;
        }
    }
    if (preferencesChanged) {
        setSaveLocations(preferences);
        SaveLocationPreferences::save(m_saveLocations, *m_deps.defaults);
    }
}

void AppState::applySaveLocations()
{
    SaveLocationPreferences::save(m_saveLocations, *m_deps.defaults);
    m_deps.defaults->setData(kBookmarksKey, encodeBookmarks(m_saveLocationBookmarks));
    restoreSaveFolderAccess();
    (void)ensureDirectory(screenshotsDirectory());
    (void)ensureDirectory(recordingsDirectory());
}

void AppState::setSaveFolder(const QString &folder, const std::optional<QByteArray> &bookmark, SaveFolderSlot slot)
{
    const QString path = QDir::cleanPath(folder);
    if (!QDir::isAbsolutePath(path)) {
        setLastCaptureError(QStringLiteral("Could not use that folder: ") + fileErrorText(FileError::notFound));
        return;
    }
    if (auto made = ensureDirectory(path); !made) {
        setLastCaptureError(QStringLiteral("Could not use that folder: ") + fileErrorText(made.error()));
        return;
    }
    SaveLocationPreferences preferences = m_saveLocations;
    switch (slot) {
    case SaveFolderSlot::shared: preferences.sharedFolderPath = path; break;
    case SaveFolderSlot::screenshots: preferences.screenshotsFolderPath = path; break;
    case SaveFolderSlot::recordings: preferences.recordingsFolderPath = path; break;
    }
    setSaveLocations(preferences);
    // The slot's bookmark always follows the folder just adopted: an older
    // bookmark left in place would pull the slot back to the old folder at
    // the next restore.
    m_saveLocationBookmarks.insert(bookmarkKey(slot), bookmark.value_or(QFile::encodeName(path)));
    applySaveLocations();
}

void AppState::openCapturesFolder(CaptureKind kind)
{
    const QString folder = capturesDirectory(kind);
    (void)ensureDirectory(folder);
    m_deps.openFolder(folder);
}

void AppState::openSaveFolders()
{
    openScreenshotsFolder();
    if (!m_saveLocations.useSameFolderForImagesAndRecordings &&
        standardized(recordingsDirectory()) != standardized(screenshotsDirectory()))
        openRecordingsFolder();
}

void AppState::showSaveLocationSetupIfNeeded()
{
    if (SaveLocationPreferences::needsSetup(m_saveLocations, *m_deps.defaults))
        publish(m_isPresentingSaveLocationSetup, true);
}

void AppState::confirmDefaultSaveLocation()
{
    (void)ensureDirectory(m_defaultCapturesDirectory);
    m_deps.defaults->setBool(kDidConfirmSaveLocationKey, true);
    publish(m_isPresentingSaveLocationSetup, false);
}

void AppState::chooseSaveLocationAtSetup()
{
    const auto chosen = m_deps.chooseFolder(QStringLiteral("Choose Save Folder"));
    if (!chosen) return;
    setSaveFolder(chosen->first, chosen->second, SaveFolderSlot::shared);
    m_deps.defaults->setBool(kDidConfirmSaveLocationKey, true);
    publish(m_isPresentingSaveLocationSetup, false);
}

std::optional<std::pair<QString, std::optional<QByteArray>>> AppState::askForSaveFolder(const QString &prompt)
{
    return m_deps.chooseFolder(prompt);
}

bool AppState::hasOpenSheet() const
{
    return m_editorSessionSource || m_clipSessionSource || m_isPresentingSaveLocationSetup;
}

void AppState::closeSheets()
{
    if (m_deps.imageOpening) m_deps.imageOpening->closeImageEditor();
    setEditorSessionSource(std::nullopt);
    setClipSessionSource(std::nullopt);
    publish(m_isPresentingSaveLocationSetup, false);
}

// ---------------------------------------------------------------- editors and import

void AppState::openImageEditor(const QString &path, std::function<void()> onOpened)
{
    if (!m_deps.imageOpening) return;
    // The editor decodes the picture away from the GUI thread; anything that
    // isn't one leaves the quick-access panel where it was.
    QPointer<AppState> self(this);
    m_deps.imageOpening->openImageEditor(path, *this, [self, path, onOpened = std::move(onOpened)](bool opened) {
        if (!self) return;
        if (!opened) {
            self->setLastCaptureError(QStringLiteral("Could not open editor"));
            return;
        }
        if (onOpened) onOpened();
        if (self->m_deps.quickAccess) self->m_deps.quickAccess->close();
        // The session shows on a later turn, once the panel is gone; a
        // coordinator destroyed in between drops the call with it.
        QMetaObject::invokeMethod(self, [self, path] {
            emit self->activationRequested();
            self->m_editorSessionSource = path;
            emit self->changed();
        }, Qt::QueuedConnection);
    });
}

void AppState::openClipEditor(const QString &path, int frameRate, double durationSeconds)
{
    if (m_deps.quickAccess) m_deps.quickAccess->close();
    QMetaObject::invokeMethod(this, [this, path, frameRate, durationSeconds] {
        emit activationRequested();
        m_clipSessionSource = path;
        m_clipSessionFrameRate = frameRate;
        m_clipSessionDuration = durationSeconds;
        emit changed();
    }, Qt::QueuedConnection);
}

void AppState::chooseFileToEdit()
{
    if (!m_deps.fileChooser) return;
    OpenPanelRequest request;
    request.message = QStringLiteral("Choose an image or video to edit in Vellumark");
    request.prompt = QStringLiteral("Open");
    request.contentTypes = importableContentTypes();
    request.nameFilter = importNameFilter();
    const auto chosen = m_deps.fileChooser->chooseFile(request);
    if (!chosen || chosen->isEmpty()) return;
    QMetaObject::invokeMethod(this, [this, path = *chosen] { importAndOpenMedia(path); }, Qt::QueuedConnection);
}

void AppState::importAndOpenMedia(const QString &path)
{
    const auto kind = classifyImportURL(path);
    if (!kind) {
        setLastCaptureError(QStringLiteral("Unsupported file type. Choose an image or video."));
        return;
    }
    // Images and videos alike go to the recordings folder.
    const QString folder = recordingsDirectory();
    const QString chosenName = QFileInfo(path).fileName();

    struct Imported {
        std::expected<QString, FileError> copy = std::unexpected(FileError::failed);
        std::optional<QSize> pixelSize;
        double durationSeconds = 1.0;
    };
    auto *watcher = new QFutureWatcher<Imported>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, kind = *kind, chosenName] {
        const Imported imported = watcher->result();
        watcher->deleteLater();
        if (!imported.copy) {
            qCWarning(lcApp) << "Import of" << chosenName << "failed:" << fileErrorText(imported.copy.error());
            setLastCaptureError(QStringLiteral("Couldn’t import ") + chosenName);
            return;
        }
        const QString copy = *imported.copy;
        const QString copyName = QFileInfo(copy).fileName();
        HistoryItem item;
        item.id = QUuid::createUuid();
        item.kind = kind;
        item.createdAt = QDateTime::currentDateTimeUtc();
        item.fileName = copyName;
        item.fileURL = copy;
        if (kind == CaptureKind::screenshot) {
            if (imported.pixelSize) {
                item.pixelWidth = imported.pixelSize->width();
                item.pixelHeight = imported.pixelSize->height();
            }
            addHistoryItem(item);
            // Said only once the editor really has the picture.
            openImageEditor(copy, [this, copyName] {
                setLastCaptureNotice(QStringLiteral("Opened ") + copyName + QStringLiteral(" in the image editor"));
            });
        } else {
            item.durationSeconds = imported.durationSeconds;
            addHistoryItem(item);
            setLastCaptureNotice(QStringLiteral("Opened ") + copyName + QStringLiteral(" in the clip editor"));
            openClipEditor(copy, 30, imported.durationSeconds);
        }
        setSection(AppSection::history);
    });
    // Copying and reading the copy stay off the GUI thread.
    watcher->setFuture(QtConcurrent::run([path, folder, kind = *kind] {
        Imported imported;
        imported.copy = copyIntoImportFolder(path, folder);
        if (!imported.copy) return imported;
        if (kind == CaptureKind::screenshot) {
            imported.pixelSize = importedImagePixelSize(*imported.copy);
            return imported;
        }
        // A video nothing can play is no recording: its copy goes again.
        const auto video = readImportedVideo(*imported.copy);
        if (!video) {
            qCWarning(lcApp) << "Import refused:" << localMediaErrorText(video.error());
            QFile::remove(*imported.copy);
            imported.copy = std::unexpected(FileError::failed);
            return imported;
        }
        imported.durationSeconds = *video;
        return imported;
    }));
}

void AppState::addHistoryItem(const HistoryItem &item)
{
    HistoryStore next = m_history;
    const QList<HistoryItem> expired = next.add(item);
    publish(m_history, next);
    // Only what retention dropped goes to the Trash; a replaced entry's file stays.
    trashPrunedHistoryFiles(expired);
    enqueueHistory();
}

// ---------------------------------------------------------------- history

void AppState::enqueueHistory() { m_historyWriter->enqueue(m_history); }

void AppState::recordCapture(const StillCaptureResult &result, bool showQuickAccess)
{
    HistoryItem item;
    item.id = result.id;
    item.kind = CaptureKind::screenshot;
    item.createdAt = result.createdAt;
    item.fileName = result.fileName;
    item.fileURL = result.fileURL;
    item.pixelWidth = result.pixelWidth;
    item.pixelHeight = result.pixelHeight;
    HistoryStore next = m_history;
    next.items.prepend(item);
    const QList<HistoryItem> expired = next.pruneExpired(QDateTime::currentDateTimeUtc());
    publish(m_history, next);
    trashPrunedHistoryFiles(expired);
    enqueueHistory();
    if (showQuickAccess) presentQuickAccess(result);
    setSection(AppSection::history);
}

void AppState::trashPrunedHistoryFiles(const QList<HistoryItem> &items)
{
    if (items.isEmpty()) return;
    // Whatever can't be moved stays where it is, with its entry; nothing is deleted instead.
    const auto trashed = CaptureHousekeeping::trashExpiredCaptures(items, m_deps.trash);
    if (trashed.kept.isEmpty()) return;
    HistoryStore next = m_history;
    next.items.append(trashed.kept);  // the oldest entries: back at the end
    publish(m_history, next);
}

void AppState::presentQuickAccess(const StillCaptureResult &result, std::function<void()> deleteAction)
{
    if (!m_deps.quickAccess) return;
    QPointer<AppState> self(this);
    const QString file = result.fileURL;
    m_deps.quickAccess->show(
        result,
        [self, file] {
            if (self) self->openImageEditor(file);
        },
        [self, file] {
            if (self) self->printCapture(file);
        },
        [self, file, scale = result.scale] {
            if (self) self->pinCapture(file, scale);
        },
        [self, id = result.id, deleteAction] {
            if (!self) return;
            if (deleteAction) deleteAction();
            self->trashHistoryItems({id});
        });
}

void AppState::pinCapture(const QString &path, double scale)
{
    const auto file = fileops::openRegularFileDevice(path);
    const QImage image = file ? QImageReader(file->get()).read() : QImage();
    if (image.isNull()) {
        setLastCaptureNotice(QStringLiteral("Couldn’t open that capture to pin it."));
        return;
    }
    if (m_deps.pinnedImages) m_deps.pinnedImages->pin(image, scale);
}

void AppState::trashHistoryItems(const QSet<QUuid> &ids)
{
    if (ids.isEmpty()) return;
    QSet<QUuid> removed;
    int failed = 0;
    for (const HistoryItem &item : m_history.items) {
        if (!ids.contains(item.id)) continue;
        if (!item.fileURL) {
            removed.insert(item.id);
            continue;
        }
        // The capture first: when it can't go to the Trash the entry and its
        // companions stay, and the user is told.
        const auto outcome = CaptureHousekeeping::trashFiles({*item.fileURL}, m_deps.trash);
        if (!outcome.notMoved.isEmpty()) {
            ++failed;
            continue;
        }
        CaptureHousekeeping::trashFiles(CaptureHousekeeping::companionFileURLs(*item.fileURL), m_deps.trash);
        removed.insert(item.id);
    }
    if (!removed.isEmpty()) {
        HistoryStore next = m_history;
        next.items.removeIf([&](const HistoryItem &i) { return removed.contains(i.id); });
        publish(m_history, next);
        enqueueHistory();
    }
    QStringList sentences;
    if (removed.size() >= 2)
        sentences << QStringLiteral("Moved %1 items to the Trash.").arg(removed.size());
    if (failed > 0)
        sentences << (failed == 1 ? QStringLiteral("Couldn’t move 1 item to the Trash.")
                                  : QStringLiteral("Couldn’t move %1 items to the Trash.").arg(failed));
    if (!sentences.isEmpty()) setLastCaptureNotice(sentences.join(u' '));
}

void AppState::setRetentionDays(int days)
{
    m_deps.defaults->setBool(kRetentionUserChoseKey, true);
    HistoryStore next = m_history;
    next.retentionDays = std::clamp(days, 0, kMaximumRetentionDays);
    publish(m_history, next);
    enqueueHistory();
    runHousekeeping(false);
}

QSet<QString> AppState::protectedPaths() const
{
    QSet<QString> paths;
    auto protect = [&paths](const QString &file) {
        paths.insert(standardized(file));
        for (const QString &c : CaptureHousekeeping::companionFileURLs(file)) paths.insert(standardized(c));
    };
    for (const HistoryItem &item : m_history.items)
        if (item.fileURL) protect(*item.fileURL);
    if (m_recordingSession.outputURL) protect(*m_recordingSession.outputURL);
    if (m_editorSessionSource) protect(*m_editorSessionSource);
    if (m_clipSessionSource) protect(*m_clipSessionSource);
    return paths;
}

HousekeepingReport AppState::runHousekeeping(bool announce)
{
    m_lastHousekeepingRun = QDateTime::currentDateTimeUtc();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const HistoryStore before = m_history;
    HistoryStore next = m_history;
    HousekeepingReport report;

    const QList<HistoryItem> expired = next.pruneExpired(now);
    const auto trashed = CaptureHousekeeping::trashExpiredCaptures(expired, m_deps.trash);
    report.expiredEntries = expired.size() - trashed.kept.size();
    report.trashedFiles = trashed.moved;
    report.keptFiles = trashed.kept.size();
    next.items.append(trashed.kept);  // the oldest entries: back at the end

    // The capture is gone; its marked companion files follow it to the Trash.
    const QList<HistoryItem> missing = next.removeMissingFiles();
    report.missingEntries = missing.size();
    report.trashedFiles += CaptureHousekeeping::trashOrphanedCompanions(missing, m_deps.trash).moved;
    publish(m_history, next);

    const QSet<QString> protectedSet = protectedPaths();
    const QString libraryRoot = standardized(m_libraryRoot);
    const QString defaultFolder = standardized(m_defaultCapturesDirectory);
    QSet<QString> swept;
    for (const QString &folder : {screenshotsDirectory(), recordingsDirectory(), m_defaultCapturesDirectory}) {
        const QString path = standardized(folder);
        if (swept.contains(path)) continue;
        swept.insert(path);
        QStringList found;
        const bool ownFolder = path == defaultFolder &&
                               (defaultFolder == libraryRoot || defaultFolder.startsWith(libraryRoot + u'/'));
        if (ownFolder) found = CaptureHousekeeping::expiredCaptureFiles(path, protectedSet, now, 900);
        else found = CaptureHousekeeping::expiredCompanionFiles(path, now, 900);
        const auto deleted = CaptureHousekeeping::deleteFiles(found);
        report.deletedFiles += deleted.count;
        report.deletedBytes += deleted.bytes;
    }

    QString temporary;
    if (m_deps.temporaryFolder) temporary = *m_deps.temporaryFolder;
    else if (auto t = CaptureHousekeeping::temporaryFolder()) temporary = *t;
    if (!temporary.isEmpty()) {
        const auto deleted =
            CaptureHousekeeping::deleteFiles(CaptureHousekeeping::expiredTemporaryFiles(now, temporary, 1800));
        report.deletedFiles += deleted.count;
        report.deletedBytes += deleted.bytes;
    }

    if (m_history != before) enqueueHistory();
    if (announce) {
        setLastCaptureNotice(report.summary());
        trimMemory();
    }
    return report;
}
