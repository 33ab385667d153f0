#include "windows/DisplayLayoutCoordinator.h"

#include "windows/QtTaskClock.h"

DisplayLayoutCoordinator::DisplayLayoutCoordinator(std::shared_ptr<TaskClock> clock, QObject *parent)
    : QObject(parent), m_clock(clock ? std::move(clock) : std::make_shared<QtTaskClock>())
{
}

DisplayLayoutCoordinator::~DisplayLayoutCoordinator() { *m_alive = false; }

void DisplayLayoutCoordinator::start()
{
    if (m_started) return;
    m_started = true;
    m_currentSetup = screens();
    // The first recording is one minute after the start.
    scheduleSnapshot();
}

void DisplayLayoutCoordinator::screenParametersChanged()
{
    if (m_started) scheduleSettle();
}

void DisplayLayoutCoordinator::scheduleSettle()
{
    // A burst of changes leads to one settle, 0.9 s after the last of them.
    std::weak_ptr<bool> alive = m_alive;
    m_settleTask = m_clock->after(kSettleDelayMs, [this, alive] {
        if (alive.expired() || !*alive.lock()) return;
        m_settleTask.reset();
        settle();
    });
}

void DisplayLayoutCoordinator::scheduleSnapshot()
{
    std::weak_ptr<bool> alive = m_alive;
    m_snapshotTask = m_clock->after(kRecordingIntervalMs, [this, alive] {
        if (alive.expired() || !*alive.lock()) return;
        takeSnapshot();
        scheduleSnapshot();
    });
}

template <typename F>
auto DisplayLayoutCoordinator::whileAlive(F f)
{
    std::weak_ptr<bool> alive = m_alive;
    return [alive, f = std::move(f)](auto &&...args) {
        if (auto a = alive.lock(); a && *a) f(std::forward<decltype(args)>(args)...);
    };
}

void DisplayLayoutCoordinator::settle()
{
    const DisplaySetup now = screens();
    const bool hasDisplays = !now.displays.empty();
    const bool changed = !m_currentSetup || m_currentSetup->id() != now.id();
    if (isEnabled() && hasDisplays && changed) {
        const auto remembered = memory().layouts;
        if (auto it = remembered.find(now.id()); it != remembered.end() && !it->second.empty()) {
            m_currentSetup = now;
            // Asked again: the memory may have changed since it was read.
            const auto latest = memory().layouts;
            const auto entries = latest.contains(now.id()) ? latest.at(now.id()) : std::vector<WindowLayoutEntry>{};
            applyLayout(entries, whileAlive([this, summary = now.summary()](int moved) {
                            if (moved > 0)
                                announce(QStringLiteral("Put %1 window%2 back for %3.")
                                             .arg(moved)
                                             .arg(moved == 1 ? QString() : QStringLiteral("s"), summary));
                        }));
            return;
        }
        m_currentSetup = now;
        return;
    }
    // A moment without any display never replaces the arrangement in use.
    if (hasDisplays) m_currentSetup = now;
}

void DisplayLayoutCoordinator::takeSnapshot()
{
    if (!isEnabled() || m_settleTask) return;
    if (!m_currentSetup || m_currentSetup->displays.empty()) return;
    // Windows squeezed onto the screens that are left are never recorded
    // under the arrangement they came from.
    if (screens().id() != m_currentSetup->id()) return;
    captureWindows(whileAlive([this, setup = *m_currentSetup](const std::vector<WindowLayoutEntry> &windows) {
        // Nor when a change began, or the feature was turned off, while the
        // windows were read.
        if (!isEnabled() || m_settleTask) return;
        record(setup, windows);
    }));
}

void DisplayLayoutCoordinator::rememberNow()
{
    const DisplaySetup now = screens();
    if (now.displays.empty()) return;
    m_currentSetup = now;
    captureWindows(whileAlive([this, now](const std::vector<WindowLayoutEntry> &windows) { record(now, windows); }));
}

void DisplayLayoutCoordinator::record(const DisplaySetup &setup, const std::vector<WindowLayoutEntry> &windows)
{
    if (screens().id() != setup.id()) return;
    DisplayLayoutMemory m = memory();
    if (!windows.empty()) m.record(setup.id(), windows);
    updateMemory(m);
}
