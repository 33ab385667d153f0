#pragma once
#include "platform/RunningApplications.h"
#include "platform/ScreenAreas.h"
#include "platform/WindowOperations.h"
#include "windows/SnapTarget.h"
#include "windows/WindowLayoutEntry.h"
#include "windows/WindowSnapAction.h"
#include "windows/WindowSnapEngine.h"
#include "windows/WindowSnapPreferences.h"

#include <QObject>
#include <QRectF>
#include <QString>
#include <any>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class SerialWorker;
class SettingsStore;

// Moves other applications' windows: the one entry point for every snap,
// with per-window restore, stash and cycle memory, and the operations on a
// whole application and on saved layouts. The object lives on the GUI
// thread; every operation that reads or moves windows is queued to one
// worker thread of its own and runs there in the order asked, never two at
// once, so waiting for the window manager's answer (up to a few seconds
// a window on a busy machine) never holds up the GUI thread. Each operation's results
// (the error or action title, the memory, a saved layout or pin) are
// published on the GUI thread once it has ended, then its `done` runs and
// operationFinished() is emitted. Operations still queued when the service
// is destroyed are dropped; one that is running stops after its current
// window.
class WindowSnapService : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)
    Q_PROPERTY(QString lastActionTitle READ lastActionTitleText NOTIFY lastActionTitleChanged)
    Q_PROPERTY(double gap READ gap WRITE setGap NOTIFY gapChanged)

public:
    struct Platform {
        std::shared_ptr<WindowOperations> windows;
        std::shared_ptr<RunningApplications> applications;
        std::shared_ptr<ScreenAreaProvider> screens;
        std::shared_ptr<SettingsStore> settings;
    };
    // The X11 backends and the user's settings store.
    static Platform x11Platform();

    // Without a record, the stored one is loaded.
    explicit WindowSnapService(Platform platform, std::optional<WindowSnapPreferences> preferences = std::nullopt,
                               QObject *parent = nullptr);
    ~WindowSnapService() override;

    // Queues a snap and returns at once; `done` gets whether it succeeded.
    void perform(WindowSnapAction action, std::optional<TargetWindow> target = std::nullopt,
                 std::function<void(bool ok)> done = {});
    // A snap for a drop at a screen edge: the window goes to the screen under
    // the point (points), where the drop's preview showed it.
    void performDrop(WindowSnapAction action, std::optional<TargetWindow> target, QPointF at,
                     std::function<void(bool ok)> done = {});
    // Queues putting the entries' windows at their frames; `done` gets how
    // many were confirmed there.
    void applyLayout(const std::vector<WindowLayoutEntry> &entries, std::function<void(int moved)> done = {});
    // Queues reading every window's frame, of regular applications that are
    // not ignored.
    void captureLayout(std::function<void(const std::vector<WindowLayoutEntry> &)> done);
    // Queues pinning the frame of the target's focused window.
    void pinFocusedWindow(std::function<void(bool ok)> done = {});
    // Whether an operation is queued or running.
    bool isBusy() const { return m_pending > 0; }
    int pendingOperations() const { return m_pending; }

    const std::optional<QString> &lastError() const { return m_lastError; }
    const std::optional<QString> &lastActionTitle() const { return m_lastActionTitle; }
    QString lastErrorText() const { return m_lastError.value_or(QString()); }
    QString lastActionTitleText() const { return m_lastActionTitle.value_or(QString()); }
    double gap() const { return m_gap; }
    void setGap(double gap);  // the published value only
    const WindowSnapPreferences &preferences() const { return m_preferences; }
    // Stores the record and persists it.
    void setPreferences(const WindowSnapPreferences &preferences);
    void persistPreferences();
    void updateGap(double value);

    std::optional<int64_t> targetProcessID();
    std::optional<RunningApplication> targetApplication();
    void noteActivatedApplication(const RunningApplication &app);
    // Queued behind the operations before it, which may still add to the
    // memory of the process.
    void forgetProcess(int64_t pid);
    std::optional<int64_t> lastExternalPID() const { return m_lastExternalPID; }

    void toggleIgnoredTargetApp();
    void addIgnoredBundleID(const QString &bundleID);
    void removeIgnoredBundleID(const QString &bundleID);
    void setPinFrame(const std::optional<QRectF> &frame);
    // The application and title the Windows page names; reads window
    // properties, never waits for the window manager.
    std::optional<SnapTarget> currentTarget();

    // The first screen containing the rectangle's centre, else the main one.
    std::optional<ScreenArea> screenForFrame(const QRectF &frame);

    // The memory as published after the last operation that ended.
    const std::map<WindowKey, QRectF> &restoreFrames() const { return m_memory.restoreFrames; }
    const std::map<WindowKey, QRectF> &stashFrames() const { return m_memory.stashFrames; }
    const std::map<WindowKey, WindowSnapAction> &cycleState() const { return m_memory.cycleState; }

signals:
    void lastErrorChanged();
    void lastActionTitleChanged();
    void gapChanged();
    void preferencesChanged();
    // An operation ended and its results are published.
    void operationFinished();

private:
    struct Shared;
    // Runs `work` on the worker with the engine and the settings as they are
    // then; `publish` runs on this thread with its result and the memory.
    template <typename Work, typename Publish>
    void enqueue(Work work, Publish publish);
    void performOn(WindowSnapAction action, std::optional<TargetWindow> target, std::optional<QPointF> dropAt,
                   std::function<void(bool ok)> done);
    void publishOutcome(const SnapOutcome &outcome, bool clearFirst);
    void setLastError(const std::optional<QString> &text);
    void setLastActionTitle(const std::optional<QString> &text);
    // The worker reads the settings from a copy this thread keeps current.
    void shareSettings();

    Platform m_platform;
    std::optional<QString> m_lastError;
    std::optional<QString> m_lastActionTitle;
    double m_gap = 0;
    WindowSnapPreferences m_preferences;
    std::optional<int64_t> m_lastExternalPID;
    SnapMemory m_memory;
    int m_pending = 0;
    // The completions of the operations queued, oldest first.
    std::deque<std::function<void(const std::any &)>> m_publishers;
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<SerialWorker> m_worker;
};
