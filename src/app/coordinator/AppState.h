#pragma once
#include "app/coordinator/AccessibilityOnboarding.h"
#include "app/shell/AppSection.h"
#include "app/coordinator/PermissionsService.h"
#include "capture/CaptureKind.h"
#include "capture/FilenameTemplate.h"
#include "capture/SaveLocationPreferences.h"
#include "capture/ScreenCaptureGate.h"
#include "capture/StillCaptureService.h"
#include "history/CaptureHousekeeping.h"
#include "history/HistoryStore.h"
#include "history/HousekeepingReport.h"
#include "hotkeys/HotkeyRegistry.h"
#include "hotkeys/SystemShortcutCatalog.h"
#include "recording/RecordingConfig.h"
#include "recording/RecordingSession.h"
#include "windows/WindowSnapAction.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class BackgroundMonitoring;
class DisplayLayoutCoordinating;
class CaptureChoosing;
class DisplayProvider;
class FileOpenChoosing;
class GlobalHotkeyMonitor;
class HistoryIndexWriter;
class ImageOpening;
class ImagePinning;
class MemoryPressureMonitor;
class PermissionAlertPresenting;
class QuickAccessPresenting;
class RecordingFlowing;
class ScreenCaptureAccessProviding;
class ScreenCaptureGate;
class ScreenRecording;
class SelectionOverlaying;
class SettingsStore;
class SnapPalettePresenting;
class SystemHotkeyCenter;
class WindowChoosing;
class WindowSnapService;
class WindowSwitching;

// Why a bound hot key cannot work.
enum class HotkeyAvailabilityIssue { desktopShortcut, unavailable };

// The save-folder slots and their bookmark keys.
enum class SaveFolderSlot { shared, screenshots, recordings };
QString bookmarkKey(SaveFolderSlot slot);

// Everything the coordinator is built from. production() gives the desktop's
// services; tests replace what they need.
struct AppStateDependencies {
    std::shared_ptr<SettingsStore> defaults;
    std::optional<QString> historyURL;               // default: <library root>/history.json
    std::optional<QString> forcedCapturesDirectory;  // overrides every save-folder setting
    std::optional<QString> defaultCapturesDirectory; // default: <Pictures>/Vellumark
    std::optional<QString> libraryRoot;              // default: $XDG_DATA_HOME/Vellumark
    std::optional<QString> temporaryFolder;          // default: the private temporary folder
    std::shared_ptr<StillCapturing> capturer;
    std::shared_ptr<ScreenRecording> screenRecorder;
    std::shared_ptr<DisplayProvider> displays;
    std::shared_ptr<PermissionAlertPresenting> alerts;
    std::shared_ptr<AccessibilityTrusting> accessibilityTrust;
    std::shared_ptr<ScreenCaptureAccessProviding> screenCaptureAccess;
    // The build's signing information, which decides whether the capture gate
    // asks at all (an unsigned build, as every build here, is let through).
    std::function<std::optional<SigningInformation>()> signing;
    std::shared_ptr<PermissionProbe> permissionProbe;
    SystemHotkeyCenter *hotkeyCenter = nullptr;
    std::shared_ptr<WindowSnapService> windowSnap;
    std::shared_ptr<SelectionOverlaying> selectionOverlay;
    std::shared_ptr<WindowChoosing> windowChooser;
    std::shared_ptr<QuickAccessPresenting> quickAccess;
    std::shared_ptr<ImagePinning> pinnedImages;
    std::shared_ptr<SnapPalettePresenting> snapPalette;
    std::shared_ptr<WindowSwitching> windowPeek;
    std::shared_ptr<RecordingFlowing> recordingFlows;
    std::shared_ptr<CaptureChoosing> captureChooser;
    std::shared_ptr<ImageOpening> imageOpening;
    // The modal open dialog of "Open Image or Video…"; none: the command does nothing.
    std::shared_ptr<FileOpenChoosing> fileChooser;
    std::shared_ptr<BackgroundMonitoring> dragEdgeSnap;
    std::shared_ptr<DisplayLayoutCoordinating> displayLayouts;
    // Opens a folder in the file manager.
    std::function<bool(const QString &folder)> openFolder;
    // Moves one file to the Trash; the default is the freedesktop Trash.
    CaptureHousekeeping::TrashAction trash;
    // Asks the user for a folder (prompt); none on cancel.
    std::function<std::optional<std::pair<QString, std::optional<QByteArray>>>(const QString &prompt)> chooseFolder;
    // Watch /proc/pressure/memory; off in tests that don't want a thread on it.
    bool watchMemoryPressure = true;

    static AppStateDependencies production();
};

// The application's single coordinator: the state every page shows, the
// services it owns and every user action. GUI thread only; asynchronous
// steps post their results back to it.
class AppState : public QObject {
    Q_OBJECT
public:
    explicit AppState(AppStateDependencies deps, QObject *parent = nullptr);
    ~AppState() override;

    // --- published state (changed() follows every change) ---
    AppSection section() const { return m_section; }
    void setSection(AppSection section);
    const PermissionsService &permissions() const { return m_permissions; }
    // Publishes only a change.
    void setPermissions(const PermissionsService &permissions);
    // What the permission answers come from; callers may ask it off the GUI thread.
    std::shared_ptr<PermissionProbe> permissionProbe() const { return m_deps.permissionProbe; }
    std::shared_ptr<ScreenCaptureAccessProviding> screenCaptureAccess() const { return m_deps.screenCaptureAccess; }
    const HotkeyRegistry &hotkeys() const { return m_hotkeys; }
    void setHotkeys(const HotkeyRegistry &registry);
    const QSet<QString> &unavailableHotkeyIDs() const { return m_unavailableHotkeyIDs; }
    const QList<SystemShortcutCatalog::Shortcut> &desktopShortcuts() const { return m_desktopShortcuts; }
    void setDesktopShortcuts(const QList<SystemShortcutCatalog::Shortcut> &list);
    // Reads the desktop's own shortcuts off the GUI thread and publishes them
    // with the current layout's key codes when they come.
    void refreshDesktopShortcuts();
    const HistoryStore &history() const { return m_history; }
    bool showDockIcon() const { return m_showDockIcon; }
    void setShowDockIcon(bool show);
    bool launchAtLogin() const { return m_launchAtLogin; }
    // What the system reports now, registered elsewhere or not; stores nothing.
    void setLaunchAtLogin(bool enabled);
    const std::optional<QString> &lastCaptureError() const { return m_lastCaptureError; }
    void setLastCaptureError(const std::optional<QString> &text);
    bool isCapturing() const { return m_isCapturing; }
    const FilenameTemplate &screenshotTemplate() const { return m_screenshotTemplate; }
    const FilenameTemplate &recordingTemplate() const { return m_recordingTemplate; }
    // The files open in the image and clip editors (their sessions' sources).
    const std::optional<QString> &editorSessionSource() const { return m_editorSessionSource; }
    void setEditorSessionSource(const std::optional<QString> &path);
    const std::optional<QString> &clipSessionSource() const { return m_clipSessionSource; }
    // A source set without them leaves the clip editor to read them itself.
    void setClipSessionSource(const std::optional<QString> &path);
    // The clip session's output frame rate and duration in seconds, when given.
    std::optional<int> clipSessionFrameRate() const { return m_clipSessionFrameRate; }
    std::optional<double> clipSessionDuration() const { return m_clipSessionDuration; }
    const RecordingSession &recordingSession() const { return m_recordingSession; }
    void setRecordingSession(const RecordingSession &session);
    void setRecordingTimerLabel(const QString &label);
    const RecordingConfig &recordingConfig() const { return m_recordingConfig; }
    void setRecordingConfig(const RecordingConfig &config);
    const QString &recordingTimerLabel() const { return m_recordingTimerLabel; }
    bool hideUIWhileRecording() const { return m_hideUIWhileRecording; }
    void setHideUIWhileRecording(bool hide);
    void setPermissionStatus(PermissionKind kind, PermissionStatus status);
    // State kept by the recording flows changed; pages and menus redraw.
    void notifyRecordingStateChanged() { emit changed(); }
    const std::optional<QString> &lastCaptureNotice() const { return m_lastCaptureNotice; }
    void setLastCaptureNotice(const std::optional<QString> &text);
    const SaveLocationPreferences &saveLocations() const { return m_saveLocations; }
    void setSaveLocations(const SaveLocationPreferences &preferences);
    bool isPresentingSaveLocationSetup() const { return m_isPresentingSaveLocationSetup; }

    // --- owned services and fixed places ---
    WindowSnapService &windowSnap() { return *m_deps.windowSnap; }
    // The recording flows (none until they are built); the menus and quitting read them.
    RecordingFlowing *recordingFlows() const { return m_deps.recordingFlows.get(); }
    AccessibilityOnboarding &accessibilityOnboarding() { return *m_accessibilityOnboarding; }
    // The layouts remembered per display arrangement; none in a build without them.
    DisplayLayoutCoordinating *displayLayouts() const { return m_deps.displayLayouts.get(); }
    ScreenCaptureGate &screenCaptureGate() { return *m_screenCaptureGate; }
    GlobalHotkeyMonitor &globalHotkeys() { return *m_globalHotkeys; }
    HistoryIndexWriter &historyWriter() { return *m_historyWriter; }
    const QString &historyURL() const { return m_historyURL; }
    const QString &libraryRoot() const { return m_libraryRoot; }
    const QString &defaultCapturesDirectory() const { return m_defaultCapturesDirectory; }
    const std::optional<QString> &forcedCapturesDirectory() const { return m_deps.forcedCapturesDirectory; }
    const QMap<QString, QByteArray> &saveLocationBookmarks() const { return m_saveLocationBookmarks; }
    QMap<QString, QByteArray> &mutableSaveLocationBookmarks() { return m_saveLocationBookmarks; }
    const QSet<QString> &accessedSaveFolders() const { return m_accessedSaveFolders; }
    const std::optional<QDateTime> &lastHousekeepingRun() const { return m_lastHousekeepingRun; }
    bool servicesStarted() const { return m_housekeepingTimer != nullptr; }
    bool isWatchingMemoryPressure() const { return m_memoryPressure != nullptr; }
    SettingsStore &defaults() { return *m_deps.defaults; }
    const AppStateDependencies &dependencies() const { return m_deps; }

    QString capturesDirectory(CaptureKind kind) const;
    QString screenshotsDirectory() const { return capturesDirectory(CaptureKind::screenshot); }
    QString recordingsDirectory() const { return capturesDirectory(CaptureKind::recording); }
    void persistRecordingConfig(const RecordingConfig &old);

    // --- dispatch ---
    void handleHotkey(HotkeyAction action);
    void handleURL(const QUrl &url);
    // Arguments handed over by a later launch: command URLs; none = reopen.
    void handleLaunchArguments(const QStringList &arguments);
    void toggleSnapPalette();
    void openWindowPeek(const std::optional<QString> &shortcutID = std::nullopt);
    void dismissWindowPeekIfShown();
    void captureArea();
    void capturePreviousArea();
    void captureFullscreen();
    void captureWindow();
    void captureAllInOne();
    void toggleRecording();
    void printCapture(const QString &path);
    void applyHotkeys();
    void setHotkeysSuspended(bool suspended);
    std::optional<HotkeyAvailabilityIssue> hotkeyAvailabilityIssue(const HotkeyBinding &binding) const;
    void applyLaunchAtLogin(bool enabled);
    // Reads the four permissions again; publishes only a change.
    void refreshPermissions();
    // The same, read on a worker thread; the result is published when it comes.
    void refreshPermissionsInBackground();

    // --- still capture flows ---
    void captureSelectedArea(const QRectF &rect, uint32_t displayID, double scale);
    void captureMainDisplay();
    void captureChosenWindow(uint32_t windowID);

    // --- save folders ---
    void restoreSaveFolderAccess();
    void applySaveLocations();
    void setSaveFolder(const QString &folder, const std::optional<QByteArray> &bookmark, SaveFolderSlot slot);
    void openCapturesFolder(CaptureKind kind);
    void openScreenshotsFolder() { openCapturesFolder(CaptureKind::screenshot); }
    void openRecordingsFolder() { openCapturesFolder(CaptureKind::recording); }
    void openSaveFolders();
    // The folder chooser with the prompt on its confirming button: the folder
    // and its bookmark, none on cancel.
    std::optional<std::pair<QString, std::optional<QByteArray>>> askForSaveFolder(const QString &prompt);
    void showSaveLocationSetupIfNeeded();
    void confirmDefaultSaveLocation();
    void chooseSaveLocationAtSetup();
    bool hasOpenSheet() const;
    void closeSheets();

    // --- editors and import ---
    // Opens the image editor on the file, or reports "Could not open editor".
    // `onOpened` runs once the editor has the picture.
    void openImageEditor(const QString &path, std::function<void()> onOpened = {});
    void openClipEditor(const QString &path, int frameRate, double durationSeconds);
    // "Open Image or Video…": asks for one file and imports it.
    void chooseFileToEdit();
    // Copies the file into the recordings folder, adds it to the history and
    // opens the copy in its editor. The copy runs off the GUI thread; the
    // outcome shows as the notice or the error.
    void importAndOpenMedia(const QString &path);
    void addHistoryItem(const HistoryItem &item);

    // --- history ---
    void recordCapture(const StillCaptureResult &result, bool showQuickAccess);
    void presentQuickAccess(const StillCaptureResult &result, std::function<void()> deleteAction = {});
    void trashPrunedHistoryFiles(const QList<HistoryItem> &items);
    void pinCapture(const QString &path, double scale);
    void trashHistoryItems(const QSet<QUuid> &ids);
    void setRetentionDays(int days);
    HousekeepingReport runHousekeeping(bool announce);

    // --- lifecycle ---
    void startServices();
    void trimMemory();
    // The application stopped being active.
    void handleResignActive();
    // The application is about to quit: a silent clean-up, then the history
    // file is written before the process ends.
    void handleWillTerminate();

    static constexpr int kHousekeepingPeriodSeconds = 900;
    static constexpr int kResignActiveMinimumSeconds = 300;

signals:
    void changed();
    // The open-history hot key asks for the main window in front.
    void activationRequested();
    // A still capture ended: saved (path) or failed (error set).
    void captureFinished(const std::optional<QString> &path);
    void hotkeysRegistered();

private:
    template <typename T>
    void publish(T &field, const T &value);
    void performSnap(WindowSnapAction action);
    void snapFromPalette(WindowSnapAction action);
    void failCapture(const AnyCaptureError &error);
    struct SaveRequest {
        CaptureMode mode = CaptureMode::area;
        double scale = 1;
        std::optional<QRectF> selection;
        QString folder;
        FilenameTemplate pattern;
    };
    struct SavedCapture {
        QString path;
        QDateTime createdAt;
        int width = 0;
        int height = 0;
    };
    using CaptureJob = std::function<CaptureResult<QImage>()>;
    void runCaptureFlow(int delayMs, CaptureJob job, SaveRequest request,
                        std::function<void(const StillCaptureResult &)> afterRecord = {});
    double mainScreenScale() const;
    std::optional<uint32_t> mainDisplayID() const;
    void installMemoryPressureHandler();
    void installLifecycleObservers();
    QSet<QString> protectedPaths() const;
    void enqueueHistory();
    QString slotPath(SaveFolderSlot slot) const;

    AppStateDependencies m_deps;

    AppSection m_section = AppSection::history;
    PermissionsService m_permissions;
    HotkeyRegistry m_hotkeys;
    QSet<QString> m_unavailableHotkeyIDs;
    QList<SystemShortcutCatalog::Shortcut> m_desktopShortcuts;
    HistoryStore m_history;
    bool m_showDockIcon = true;
    bool m_launchAtLogin = false;
    std::optional<QString> m_lastCaptureError;
    bool m_isCapturing = false;
    FilenameTemplate m_screenshotTemplate{kScreenshotPattern};
    std::optional<QString> m_editorSessionSource;
    std::optional<QString> m_clipSessionSource;
    std::optional<int> m_clipSessionFrameRate;
    std::optional<double> m_clipSessionDuration;
    RecordingSession m_recordingSession;
    RecordingConfig m_recordingConfig;
    FilenameTemplate m_recordingTemplate{kRecordingPattern};
    QString m_recordingTimerLabel = QStringLiteral("00:00");
    bool m_hideUIWhileRecording = true;
    std::optional<QString> m_lastCaptureNotice;
    SaveLocationPreferences m_saveLocations;
    bool m_isPresentingSaveLocationSetup = false;

    std::unique_ptr<AccessibilityOnboarding> m_accessibilityOnboarding;
    std::unique_ptr<ScreenCaptureGate> m_screenCaptureGate;
    std::unique_ptr<GlobalHotkeyMonitor> m_globalHotkeys;
    std::unique_ptr<HistoryIndexWriter> m_historyWriter;
    QString m_historyURL;
    QString m_libraryRoot;
    QString m_defaultCapturesDirectory;
    QMap<QString, QByteArray> m_saveLocationBookmarks;
    QSet<QString> m_accessedSaveFolders;
    QTimer *m_housekeepingTimer = nullptr;
    MemoryPressureMonitor *m_memoryPressure = nullptr;
    QList<QMetaObject::Connection> m_housekeepingObservers;
    std::optional<QDateTime> m_lastHousekeepingRun;
    Qt::ApplicationState m_applicationState = Qt::ApplicationInactive;
};
