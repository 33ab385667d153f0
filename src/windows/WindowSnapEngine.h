#pragma once
#include "platform/RunningApplications.h"
#include "platform/ScreenAreas.h"
#include "platform/WindowOperations.h"
#include "windows/WindowLayoutEntry.h"
#include "windows/WindowSnapAction.h"
#include "windows/WindowSnapPreferences.h"

#include <QRectF>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// What an operation reads of the user's settings, taken as it starts.
struct SnapSettings {
    WindowSnapPreferences preferences;
    double gap = 0;
    std::optional<int64_t> lastExternalPID;
};

// The per-window memory snaps keep: where a window was before it was first
// snapped, where a stashed one came from and was parked, and the step of a
// size cycle.
struct SnapMemory {
    std::map<WindowKey, QRectF> restoreFrames;
    std::map<WindowKey, QRectF> stashFrames;
    std::map<WindowKey, WindowSnapAction> cycleState;
    std::map<WindowKey, QRectF> parkedFrames;
};

// How an operation ended, for the GUI thread to publish.
struct SnapOutcome {
    bool ok = false;
    std::optional<QString> error;
    std::optional<QString> actionTitle;
    // A layout to store as the saved one (Save Layout).
    std::optional<std::vector<WindowLayoutEntry>> savedLayout;
    // A frame to store as the pinned one (Pin Frontmost Frame).
    std::optional<QRectF> pinFrame;
};

// The work behind every snap: reads windows, computes their frames and moves
// them, waiting for the window manager's confirmation. It runs on the snap
// service's worker thread only and owns the per-window memory there.
class WindowSnapEngine {
public:
    WindowSnapEngine(std::shared_ptr<WindowOperations> windows, std::shared_ptr<RunningApplications> applications,
                     std::shared_ptr<ScreenAreaProvider> screens, std::function<bool()> stopping);

    // `dropAt`, for a drop at a screen edge: the point whose screen the
    // window goes to, as the drop's preview showed it, wherever the window's
    // own middle hangs.
    SnapOutcome perform(WindowSnapAction action, std::optional<TargetWindow> target, const SnapSettings &settings,
                        std::optional<QPointF> dropAt = std::nullopt);
    SnapOutcome pinFocusedWindow(const SnapSettings &settings);
    std::vector<WindowLayoutEntry> captureLayout(const SnapSettings &settings);
    // How many windows were confirmed at their frames.
    int applyLayout(const std::vector<WindowLayoutEntry> &entries);
    void forgetProcess(int64_t pid);

    const SnapMemory &memory() const { return m_memory; }

private:
    std::optional<int64_t> targetProcessID(const SnapSettings &settings);
    std::optional<ScreenArea> screenForFrame(const QRectF &frame);
    std::optional<ScreenArea> screenAt(const QPointF &point);
    WindowSnapAction resolveCycle(WindowSnapAction action, const WindowKey &key);
    SnapOutcome moveToDisplay(WindowSnapAction action, const QRectF &frame, const ScreenArea &screen, uint32_t window);
    SnapOutcome arrangeApp(int64_t pid, WindowSnapAction action, double gap);
    SnapOutcome saveLayout(int64_t pid, const QString &bundleID);
    SnapOutcome restoreLayout(const std::vector<WindowLayoutEntry> &saved);
    // A layout entry's frame fitted into the usable area of its screen.
    QRectF fittedLayoutFrame(const QRectF &frame);
    QString windowTitleOrDefault(uint32_t window);
    // The windows of every running process with the identifier, process by
    // process: a program may run in several.
    std::vector<WindowKey> windowsOfApplication(const std::vector<RunningApplication> &running,
                                                const QString &bundleID);
    // Moves a window that the window manager does not tile.
    bool move(uint32_t window, const QRectF &frame);
    // What a stash the window manager did not carry out tells the user.
    SnapOutcome stashNotParked(const WindowKey &key, const QRectF &now, const ScreenArea &screen);

    std::shared_ptr<WindowOperations> m_windows;
    std::shared_ptr<RunningApplications> m_applications;
    std::shared_ptr<ScreenAreaProvider> m_screens;
    std::function<bool()> m_stopping;
    SnapMemory m_memory;
};

// The first screen containing the rectangle's centre, else the main one.
std::optional<ScreenArea> screenForFrame(const std::vector<ScreenArea> &screens, const QRectF &frame);
// The first screen containing the point, else the main one.
std::optional<ScreenArea> screenAt(const std::vector<ScreenArea> &screens, const QPointF &point);

// The usable area snapped windows get on a screen.
QRectF usableVisibleFrame(const ScreenArea &screen);
