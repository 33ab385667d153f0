#pragma once
#include "windows/DisplayLayoutMemory.h"
#include "windows/DisplaySetup.h"
#include "windows/TaskClock.h"
#include "windows/WindowLayoutEntry.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Puts windows back where they were when the display arrangement changes:
// once a minute it records every window's frame under the arrangement in use,
// and 0.9 s after the last of a burst of screen changes it restores the
// layout remembered for the new arrangement. It owns no window code and no
// storage: the owner hands it the callbacks. GUI thread only; capturing and
// applying a layout report back through a completion the owner calls on the
// GUI thread once the windows have been read or moved (later, from a
// worker's result, or at once).
class DisplayLayoutCoordinator : public QObject {
    Q_OBJECT
public:
    static constexpr int kSettleDelayMs = 900;
    static constexpr int kRecordingIntervalMs = 60 * 1000;

    explicit DisplayLayoutCoordinator(std::shared_ptr<TaskClock> clock = nullptr, QObject *parent = nullptr);
    ~DisplayLayoutCoordinator() override;

    std::function<bool()> isEnabled = [] { return false; };
    std::function<DisplayLayoutMemory()> memory = [] { return DisplayLayoutMemory{}; };
    std::function<void(const DisplayLayoutMemory &)> updateMemory = [](const DisplayLayoutMemory &) {};
    using Captured = std::function<void(const std::vector<WindowLayoutEntry> &)>;
    using Applied = std::function<void(int moved)>;
    std::function<void(Captured)> captureWindows = [](const Captured &done) { done({}); };
    std::function<void(const std::vector<WindowLayoutEntry> &, Applied)> applyLayout =
        [](const std::vector<WindowLayoutEntry> &, const Applied &done) { done(0); };
    std::function<void(const QString &)> announce = [](const QString &) {};
    // The displays attached now.
    std::function<DisplaySetup()> screens = [] { return DisplaySetup::current(); };

    // Starts watching and the recording loop; later calls do nothing.
    void start();
    bool isStarted() const { return m_started; }
    // Records the current arrangement's layout as soon as the windows are
    // read, even when the feature is off.
    void rememberNow();

    const std::optional<DisplaySetup> &currentSetup() const { return m_currentSetup; }
    bool isSettlePending() const { return m_settleTask != nullptr; }

public slots:
    // The screens were added, removed or rearranged.
    void screenParametersChanged();

public:
    void settle();
    void takeSnapshot();

private:
    void scheduleSettle();
    void scheduleSnapshot();
    // Records what was captured under the arrangement, unless the screens
    // changed while the windows were read.
    void record(const DisplaySetup &setup, const std::vector<WindowLayoutEntry> &windows);
    // Wraps a completion so it does nothing once the coordinator is gone.
    template <typename F>
    auto whileAlive(F f);

    std::shared_ptr<TaskClock> m_clock;
    std::optional<DisplaySetup> m_currentSetup;
    bool m_started = false;
    TaskClock::Handle m_settleTask;
    TaskClock::Handle m_snapshotTask;
    // Tasks check it so none outlives the coordinator.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
