#pragma once
#include "app/coordinator/AppStateDependencies.h"
#include "app/coordinator/PublishedState.h"
#include "app/flows/HotkeyRouting.h"
#include "app/flows/SaveFolderFlows.h"
#include "history/HousekeepingReport.h"
#include "hotkeys/HotkeyAction.h"

#include <QDateTime>
#include <QFuture>
#include <QMap>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <memory>

class EditorFlows;
class GlobalHotkeyMonitor;
class HistoryFlows;
class HistoryIndexWriter;
class MemoryPressureMonitor;
class StillCaptureFlows;
class WindowManagementFlows;

// The application's single coordinator: the published state every page
// shows, the dispatch of every user action to its flow, and the lifecycle
// (start, losing focus, memory pressure, quitting). The flows beside it do
// the work. GUI thread only; asynchronous steps post their results back to it.
class AppState : public PublishedState {
    Q_OBJECT
public:
    explicit AppState(AppStateDependencies deps, QObject *parent = nullptr);
    ~AppState() override;

    // --- services and fixed places ---
    const AppStateDependencies &dependencies() const { return m_deps; }
    // What the permission answers come from; callers may ask it off the GUI thread.
    std::shared_ptr<PermissionProbe> permissionProbe() const { return m_deps.permissionProbe; }
    std::shared_ptr<ScreenCaptureAccessProviding> screenCaptureAccess() const { return m_deps.screenCaptureAccess; }
    WindowSnapService &windowSnap() { return *m_deps.windowSnap; }
    // The recording flows (none until they are built); the menus and quitting read them.
    RecordingFlowing *recordingFlows() const { return m_deps.recordingFlows.get(); }
    AccessibilityOnboarding &accessibilityOnboarding() { return *m_accessibilityOnboarding; }
    // The layouts remembered per display arrangement; none in a build without them.
    DisplayLayoutCoordinating *displayLayouts() const { return m_deps.displayLayouts.get(); }
    ScreenCaptureGate &screenCaptureGate() { return *m_screenCaptureGate; }
    GlobalHotkeyMonitor &globalHotkeys();
    HistoryIndexWriter &historyWriter();
    const QMap<QString, QByteArray> &saveLocationBookmarks() const;
    QMap<QString, QByteArray> &mutableSaveLocationBookmarks();
    const QSet<QString> &accessedSaveFolders() const;
    const std::optional<QDateTime> &lastHousekeepingRun() const;
    bool servicesStarted() const { return m_housekeepingTimer != nullptr; }
    bool isWatchingMemoryPressure() const { return m_memoryPressure != nullptr; }

    // --- dispatch ---
    void handleHotkey(HotkeyAction action);
    void handleURL(const QUrl &url);
    // Arguments handed over by a later launch: command URLs; none = reopen.
    void handleLaunchArguments(const QStringList &arguments);
    void toggleRecording();
    void refreshPermissions();
    // The same, read on a worker thread; the result is published when it comes.
    void refreshPermissionsInBackground();
    void applyLaunchAtLogin(bool enabled);
    // While the legal gate is up and its terms are not accepted, hot keys and
    // command URLs act on nothing: they only bring the gate forward.
    void setLegalGateShown(bool shown) { m_legalGateShown = shown; }
    bool isLegalGateShown() const { return m_legalGateShown; }

    // --- window management ---
    void toggleSnapPalette();
    void openWindowPeek(const std::optional<QString> &shortcutID = std::nullopt);
    void dismissWindowPeekIfShown();
    // Normalises the slots, keeps the taskbar hover off, publishes and
    // stores; the extra shortcuts register again while they run.
    void updateWindowPeekPreferences(const WindowPeekPreferences &preferences);
    // The switcher's extra shortcut slots (1 to 8): registered while the
    // services run, released while a shortcut is being recorded.
    bool peekExtraHotkeysRunning() const { return m_peekExtraHotkeysRunning; }

    // --- hot keys ---
    void applyHotkeys();
    void setHotkeysSuspended(bool suspended);
    std::optional<HotkeyAvailabilityIssue> hotkeyAvailabilityIssue(const HotkeyBinding &binding) const;
    void refreshDesktopShortcuts();

    // --- still capture ---
    void captureArea();
    void capturePreviousArea();
    void captureFullscreen();
    void captureWindow();
    void captureAllInOne();
    void captureSelectedArea(const QRectF &rect, uint32_t displayID, double scale);
    void captureMainDisplay();
    void captureChosenWindow(uint32_t windowID);
    void recordCapture(const StillCaptureResult &result, bool showQuickAccess);
    void presentQuickAccess(const StillCaptureResult &result, std::function<void()> deleteAction = {});
    // Both read the picture off the GUI thread; the outcome shows when it comes.
    void pinCapture(const QString &path, double scale);
    void printCapture(const QString &path);

    // --- save folders ---
    void restoreSaveFolderAccess();
    void applySaveLocations();
    void setSaveFolder(const QString &folder, const std::optional<QByteArray> &bookmark, SaveFolderSlot slot);
    void openCapturesFolder(CaptureKind kind);
    void openScreenshotsFolder() { openCapturesFolder(CaptureKind::screenshot); }
    void openRecordingsFolder() { openCapturesFolder(CaptureKind::recording); }
    void openSaveFolders();
    std::optional<std::pair<QString, std::optional<QByteArray>>> askForSaveFolder(const QString &prompt);
    void showSaveLocationSetupIfNeeded();
    void confirmDefaultSaveLocation();
    void chooseSaveLocationAtSetup();
    bool hasOpenSheet() const;
    void closeSheets();

    // --- editors and import ---
    void openImageEditor(const QString &path, std::function<void()> onOpened = {});
    void openClipEditor(const QString &path, int frameRate, double durationSeconds);
    void chooseFileToEdit();
    void importAndOpenMedia(const QString &path);

    // --- history ---
    void addHistoryItem(const HistoryItem &item);
    void trashPrunedHistoryFiles(const QList<HistoryItem> &items);
    // The files move to the Trash off the GUI thread; the entries go once they have.
    void trashHistoryItems(const QSet<QUuid> &ids);
    void setRetentionDays(int days);
    // A clean-up pass off the GUI thread; a request while one runs joins the
    // one queued behind it. The future ends once the history shows the pass.
    QFuture<HousekeepingReport> runHousekeeping(bool announce);
    bool isHousekeeping() const;
    // File work of the history (moves to the Trash, a pass) not yet in the history.
    bool hasHistoryFileWorkUnderWay() const;

    // --- lifecycle ---
    void startServices();
    void trimMemory();
    // The application stopped being active.
    void handleResignActive();
    // The application is about to quit: file moves under way finish, a silent
    // clean-up runs, then the history file is written before the process ends.
    void handleWillTerminate();

    static constexpr int kHousekeepingPeriodSeconds = 900;
    static constexpr int kResignActiveMinimumSeconds = 300;

private:
    AppState(AppStateDependencies completedDeps, QObject *parent, int);
    void installMemoryPressureHandler();
    void installLifecycleObservers();
    // True, and the gate brought forward, while the legal gate holds.
    bool heldByLegalGate();

    AppStateDependencies m_deps;
    std::unique_ptr<AccessibilityOnboarding> m_accessibilityOnboarding;
    std::unique_ptr<ScreenCaptureGate> m_screenCaptureGate;
    // The flows, in the order they depend on each other.
    std::unique_ptr<HistoryFlows> m_historyFlows;
    std::unique_ptr<SaveFolderFlows> m_saveFolders;
    std::unique_ptr<EditorFlows> m_editors;
    std::unique_ptr<StillCaptureFlows> m_stillCapture;
    std::unique_ptr<WindowManagementFlows> m_windowManagement;
    std::unique_ptr<HotkeyRouting> m_hotkeyRouting;

    QTimer *m_housekeepingTimer = nullptr;
    MemoryPressureMonitor *m_memoryPressure = nullptr;
    QList<QMetaObject::Connection> m_lifecycleObservers;
    Qt::ApplicationState m_applicationState = Qt::ApplicationInactive;
    bool m_legalGateShown = false;
    bool m_peekExtraHotkeysRunning = false;
};
