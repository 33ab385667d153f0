#pragma once
#include "platform/RunningApplications.h"
#include "platform/ScreenAreas.h"
#include "platform/WindowOperations.h"
#include "windows/SnapTarget.h"
#include "windows/WindowLayoutEntry.h"
#include "windows/WindowSnapAction.h"
#include "windows/WindowSnapPreferences.h"

#include <QObject>
#include <QRectF>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class SettingsStore;

// Moves other applications' windows: the one entry point for every snap,
// with per-window restore, stash and cycle memory, and the operations on a
// whole application and on saved layouts. Lives on one thread (the GUI
// thread in the application); a move waits at most about a second for the
// window manager's confirmation.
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

    bool perform(WindowSnapAction action, std::optional<TargetWindow> target = std::nullopt);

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
    void forgetProcess(int64_t pid);
    std::optional<int64_t> lastExternalPID() const { return m_lastExternalPID; }

    // Whole-application and layout operations.
    bool arrangeApp(int64_t pid, WindowSnapAction action);
    bool saveLayout(int64_t pid, const QString &bundleID);
    bool restoreLayout();
    std::vector<WindowLayoutEntry> captureLayout();
    int applyLayout(const std::vector<WindowLayoutEntry> &entries);
    void toggleIgnoredTargetApp();
    void addIgnoredBundleID(const QString &bundleID);
    void removeIgnoredBundleID(const QString &bundleID);
    void pinFocusedWindow();
    void setPinFrame(const std::optional<QRectF> &frame);
    std::optional<SnapTarget> currentTarget();

    // The first screen containing the rectangle's centre, else the main one.
    std::optional<ScreenArea> screenForFrame(const QRectF &frame);

    const std::map<WindowKey, QRectF> &restoreFrames() const { return m_restoreFrames; }
    const std::map<WindowKey, QRectF> &stashFrames() const { return m_stashFrames; }
    const std::map<WindowKey, WindowSnapAction> &cycleState() const { return m_cycleState; }

signals:
    void lastErrorChanged();
    void lastActionTitleChanged();
    void gapChanged();
    void preferencesChanged();

private:
    bool fail(const QString &message);
    void setLastError(const std::optional<QString> &text);
    void setLastActionTitle(const std::optional<QString> &text);
    WindowSnapAction resolveCycle(WindowSnapAction action, const WindowKey &key);
    QRectF avoidPinnedFrame(const QRectF &frame, const QRectF &pinned, const QRectF &visible) const;
    bool moveToDisplay(WindowSnapAction action, const QRectF &frame, const ScreenArea &screen, uint32_t window);
    // A layout entry's frame fitted into the usable area of its screen.
    QRectF fittedLayoutFrame(const QRectF &frame);
    QString windowTitleOrDefault(uint32_t window);
    bool isIgnored(const RunningApplication &app) const;

    Platform m_platform;
    std::optional<QString> m_lastError;
    std::optional<QString> m_lastActionTitle;
    double m_gap = 0;
    WindowSnapPreferences m_preferences;
    std::optional<int64_t> m_lastExternalPID;
    std::map<WindowKey, QRectF> m_restoreFrames;
    std::map<WindowKey, QRectF> m_stashFrames;
    std::map<WindowKey, WindowSnapAction> m_cycleState;
    // Where each stashed window was parked, to know it still sits there.
    std::map<WindowKey, QRectF> m_parkedFrames;
};

// The usable area snapped windows get on a screen.
QRectF usableVisibleFrame(const ScreenArea &screen);
