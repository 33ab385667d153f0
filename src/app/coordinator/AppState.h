#pragma once
#include "app/coordinator/AppStateDependencies.h"
#include "app/coordinator/FlowContext.h"
#include "app/flows/EditorFlows.h"
#include "app/flows/HistoryFlows.h"
#include "app/flows/HotkeyRouting.h"
#include "app/flows/SaveFolderFlows.h"
#include "app/flows/StillCaptureFlows.h"
#include "app/flows/WindowManagementFlows.h"
#include "hotkeys/HotkeyAction.h"

#include <QDateTime>
#include <QFuture>
#include <QMap>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <memory>

class MemoryPressureMonitor;

// The application's single coordinator: the published state every page
// shows, the dispatch of every user action to its flow, and the lifecycle
// (start, losing focus, memory pressure, quitting). The flows it owns do the
// work; callers reach them through the accessors below. GUI thread only;
// asynchronous steps post their results back to it.
class AppState : public FlowContext {
    Q_OBJECT
public:
    explicit AppState(AppStateDependencies deps, QObject *parent = nullptr);
    ~AppState() override;

    // --- services and fixed places ---
    const AppStateDependencies &dependencies() const override { return m_deps; }
    // What the permission answers come from; callers may ask it off the GUI thread.
    std::shared_ptr<PermissionProbe> permissionProbe() const { return m_deps.permissionProbe; }
    std::shared_ptr<ScreenCaptureAccessProviding> screenCaptureAccess() const { return m_deps.screenCaptureAccess; }
    WindowSnapService &windowSnap() { return *m_deps.windowSnap; }
    // The recording flows (none until they are built); the menus and quitting read them.
    RecordingFlowing *recordingFlows() const { return m_deps.recordingFlows.get(); }
    AccessibilityOnboarding &accessibilityOnboarding() { return *m_accessibilityOnboarding; }
    // The layouts remembered per display arrangement; none in a build without them.
    DisplayLayoutCoordinating *displayLayouts() const { return m_deps.displayLayouts.get(); }
    ScreenCaptureGate &screenCaptureGate() override { return *m_screenCaptureGate; }
    bool servicesStarted() const { return m_housekeepingTimer != nullptr; }
    bool isWatchingMemoryPressure() const { return m_memoryPressure != nullptr; }

    // --- the flows ---
    StillCaptureFlows &stillCapture() { return *m_stillCapture; }
    SaveFolderFlows &saveFolders() { return *m_saveFolders; }
    EditorFlows &editors() override { return *m_editors; }
    HistoryFlows &historyFlows() override { return *m_historyFlows; }
    WindowManagementFlows &windowManagement() { return *m_windowManagement; }
    HotkeyRouting &hotkeyRouting() { return *m_hotkeyRouting; }

    // --- dispatch ---
    void handleHotkey(HotkeyAction action);
    void handleURL(const QUrl &url);
    // Arguments handed over by a later launch: command URLs; none = reopen.
    void handleLaunchArguments(const QStringList &arguments);
    void toggleRecording();
    // The palette and the switcher, as hot keys, command URLs, the menu and
    // the Windows page open them.
    void toggleSnapPalette();
    void openWindowPeek(const std::optional<QString> &shortcutID = std::nullopt);
    void refreshPermissions();
    // The same, read on a worker thread; the result is published when it comes.
    void refreshPermissionsInBackground();
    void applyLaunchAtLogin(bool enabled);
    // While the legal gate is up and its terms are not accepted, hot keys and
    // command URLs act on nothing: they only bring the gate forward.
    void setLegalGateShown(bool shown) { m_legalGateShown = shown; }
    bool isLegalGateShown() const { return m_legalGateShown; }

    // --- the switcher's shortcuts ---
    // Normalises the slots, keeps the taskbar hover off, publishes and
    // stores; the extra shortcuts register again while they run.
    void updateWindowPeekPreferences(const WindowPeekPreferences &preferences);
    // The switcher's extra shortcut slots (1 to 8): registered while the
    // services run, released while a shortcut is being recorded.
    bool peekExtraHotkeysRunning() const { return m_peekExtraHotkeysRunning; }
    // Releases every shortcut while one is being recorded, and takes them back.
    void setHotkeysSuspended(bool suspended);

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
