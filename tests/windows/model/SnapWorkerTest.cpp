// The snap service moves windows on a worker of its own: with a window
// manager that takes its time over every call, the GUI thread keeps
// answering, operations run one at a time in the order asked, and their
// results come back as before.
#include "common/GuiStallProbe.h"
#include "common/StateWait.h"
#include "fakes/FakeTaskClock.h"
#include "platform/SettingsStore.h"
#include "windows/DisplayLayoutCoordinator.h"
#include "windows/WindowSnapService.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <type_traits>

namespace {

using A = WindowSnapAction;
constexpr int64_t kPid = 4100;
constexpr int kWindows = 10;

// Ten windows of one application behind a window manager that is slow to
// answer: every call sleeps, a move longest, as a confirmation does. It
// notes which thread called and whether two calls ever overlapped and, when
// asked to, whether the GUI thread answered while each move went on.
class SlowWindows : public WindowOperations {
public:
    static constexpr int kReadMs = 15;
    static constexpr int kMoveMs = 200;

    SlowWindows()
    {
        for (uint32_t w = 1; w <= kWindows; ++w) m_frames[w] = QRectF(40.0 * w, 30.0 * w, 500, 400);
    }

    bool trusted() override { return call(kReadMs, [] { return true; }); }
    std::vector<uint32_t> windows(int64_t pid) override
    {
        return call(kReadMs, [&] {
            std::vector<uint32_t> out;
            if (pid == kPid)
                for (const auto &[w, f] : m_frames) out.push_back(w);
            return out;
        });
    }
    std::optional<uint32_t> focusedWindow(int64_t pid) override
    {
        return call(kReadMs, [&] { return pid == kPid ? std::optional<uint32_t>(1) : std::nullopt; });
    }
    std::optional<QRectF> frame(uint32_t window) override
    {
        return call(kReadMs, [&]() -> std::optional<QRectF> {
            auto it = m_frames.find(window);
            return it == m_frames.end() ? std::nullopt : std::optional<QRectF>(it->second);
        });
    }
    bool setFrame(uint32_t window, const QRectF &frame) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_movesBegun.push_back(window);
        }
        m_moveBegun.notify_all();
        if (checkGuiThread && !GuiStallProbe::guiThreadAnswers()) ++movesTheGuiWaitedFor;
        return call(kMoveMs, [&] {
            if (!m_frames.count(window)) return false;
            m_frames[window] = frame;
            m_moves.push_back(window);
            return true;
        });
    }
    std::optional<TargetWindow> windowAtPoint(const QPointF &) override { return std::nullopt; }
    bool pressButton(uint32_t, const QString &) override { return false; }
    std::optional<QString> title(uint32_t window) override
    {
        return call(kReadMs, [&] { return std::optional<QString>(QStringLiteral("w%1").arg(window)); });
    }

    QRectF frameOf(uint32_t window)
    {
        std::lock_guard lock(m_mutex);
        return m_frames.at(window);
    }
    void place(uint32_t window, const QRectF &frame)
    {
        std::lock_guard lock(m_mutex);
        m_frames[window] = frame;
    }
    std::vector<uint32_t> moves()
    {
        std::lock_guard lock(m_mutex);
        return m_moves;
    }
    // Blocks until a move has begun; false if none does within 30 s.
    bool waitForAMove()
    {
        std::unique_lock lock(m_mutex);
        return m_moveBegun.wait_for(lock, std::chrono::milliseconds(statewait::untilItHolds()), [this] { return !m_movesBegun.empty(); });
    }
    size_t movesBegun()
    {
        std::lock_guard lock(m_mutex);
        return m_movesBegun.size();
    }
    bool calledFrom(std::thread::id thread)
    {
        std::lock_guard lock(m_mutex);
        return m_threads.count(thread) > 0;
    }
    int mostAtOnce() const { return m_mostAtOnce; }

    std::atomic<bool> checkGuiThread{false};
    std::atomic<int> movesTheGuiWaitedFor{0};

private:
    template <typename F>
    std::invoke_result_t<F> call(int ms, F f)
    {
        const int now = ++m_running;
        for (int most = m_mostAtOnce; now > most && !m_mostAtOnce.compare_exchange_weak(most, now);) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));  // the slow window manager
        std::lock_guard lock(m_mutex);
        m_threads.insert(std::this_thread::get_id());
        --m_running;
        return f();
    }

    std::mutex m_mutex;
    std::map<uint32_t, QRectF> m_frames;
    std::vector<uint32_t> m_moves;
    std::vector<uint32_t> m_movesBegun;
    std::condition_variable m_moveBegun;
    std::set<std::thread::id> m_threads;
    std::atomic<int> m_running{0};
    std::atomic<int> m_mostAtOnce{0};
};

class OneApplication : public RunningApplications {
public:
    std::optional<RunningApplication> frontmost() override { return app; }
    std::vector<RunningApplication> all() override { return {app}; }
    std::optional<RunningApplication> application(int64_t pid) override
    {
        return pid == kPid ? std::optional<RunningApplication>(app) : std::nullopt;
    }
    bool isOwn(const RunningApplication &) override { return false; }
    void setHandlers(ActivationHandler, TerminationHandler) override {}
    const RunningApplication app{kPid, QStringLiteral("Slow"), QStringLiteral("Slow App"), true};
};

class OneScreen : public ScreenAreaProvider {
public:
    std::vector<ScreenArea> screens() override { return {{1, QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1080), true}}; }
};

bool pumpUntil(const std::function<bool()> &done, int ms = statewait::untilItHolds()) { return GuiStallProbe::runUntil(done, ms); }

// The service over the slow window manager, and a probe of the GUI thread.
class SnapWorker : public ::testing::Test {
protected:
    std::unique_ptr<WindowSnapService> makeService()
    {
        return std::make_unique<WindowSnapService>(
            WindowSnapService::Platform{windows, std::make_shared<OneApplication>(), std::make_shared<OneScreen>(),
                                        std::make_shared<SettingsStore>(dir.filePath("settings.conf"))},
            WindowSnapPreferences{});
    }
    // Where each window should be put back: a row of frames on the screen.
    static std::vector<WindowLayoutEntry> layout()
    {
        std::vector<WindowLayoutEntry> entries;
        for (int w = 1; w <= kWindows; ++w)
            entries.push_back({QStringLiteral("Slow"), QStringLiteral("w%1").arg(w), CodableRect{100.0 + 60 * w, 500, 600, 450}});
        return entries;
    }
    // The GUI thread keeps handing the worker new settings while the windows
    // move (the copy the worker reads is shared under a lock): none of that
    // may wait for a window call. (Only the gap: storing the whole record
    // writes the settings file, which is not what is measured here.)
    void keepChangingSettings(WindowSnapService &service)
    {
        QObject::connect(&busyGui, &QTimer::timeout, &service, [&service, n = 0]() mutable { service.setGap(++n % 3); });
        busyGui.start(5);
    }

    QTemporaryDir dir;
    std::shared_ptr<SlowWindows> windows = std::make_shared<SlowWindows>();
    QTimer busyGui;
};

TEST_F(SnapWorker, PuttingTenWindowsBackLeavesTheGuiThreadAnswering)
{
    auto service = makeService();
    const DisplaySetup two = DisplaySetup::fromFrames({QRectF(0, 0, 1920, 1080), QRectF(1920, 0, 1280, 1024)});
    const DisplaySetup one = DisplaySetup::fromFrames({QRectF(0, 0, 1920, 1080)});

    // The coordinator wired to the service as the application wires it.
    auto clock = std::make_shared<FakeTaskClock>();
    DisplayLayoutCoordinator coordinator(clock);
    DisplaySetup screensNow = one;
    DisplayLayoutMemory memory;
    memory.record(two.id(), layout());
    QStringList notices;
    coordinator.isEnabled = [] { return true; };
    coordinator.memory = [&] { return memory; };
    coordinator.screens = [&] { return screensNow; };
    coordinator.applyLayout = [&](const std::vector<WindowLayoutEntry> &entries, DisplayLayoutCoordinator::Applied done) {
        service->applyLayout(entries, std::move(done));
    };
    coordinator.announce = [&](const QString &text) { notices << text; };
    coordinator.start();

    keepChangingSettings(*service);
    GuiStallProbe probe;
    windows->checkGuiThread = true;
    screensNow = two;  // the second monitor is back
    coordinator.screenParametersChanged();
    clock->advance(DisplayLayoutCoordinator::kSettleDelayMs);
    EXPECT_TRUE(notices.isEmpty()) << "the settle hands the windows to the worker and returns";
    ASSERT_TRUE(pumpUntil([&] { return !notices.isEmpty(); }));
    windows->checkGuiThread = false;
    probe.stop();
    busyGui.stop();
    probe.print("putting ten windows back");

    EXPECT_EQ(windows->movesTheGuiWaitedFor, 0) << "the GUI thread waited for the window manager";
    EXPECT_EQ(notices, QStringList{QStringLiteral("Put 10 windows back for 2 displays.")});
    const auto entries = layout();
    for (int w = 1; w <= kWindows; ++w) EXPECT_EQ(windows->frameOf(w), entries[w - 1].frame.rect()) << w;
    EXPECT_FALSE(windows->calledFrom(std::this_thread::get_id())) << "no window call on the GUI thread";
    EXPECT_FALSE(service->isBusy());
}

TEST_F(SnapWorker, SnapsRunOneAtATimeInTheOrderAskedWithTheirResultsPublished)
{
    auto service = makeService();
    QStringList titles;
    QObject::connect(service.get(), &WindowSnapService::lastActionTitleChanged, [&] {
        if (service->lastActionTitle()) titles << *service->lastActionTitle();
    });
    std::vector<std::pair<A, bool>> finished;
    const QRectF before = windows->frameOf(1);

    keepChangingSettings(*service);
    GuiStallProbe probe;
    windows->checkGuiThread = true;
    // A cycle needs the step before it: each press goes one size further.
    for (A a : {A::cycleLeft, A::cycleLeft, A::cycleLeft, A::tileApp, A::restore, A::restore})
        service->perform(a, std::nullopt, [&finished, a](bool ok) { finished.emplace_back(a, ok); });
    EXPECT_EQ(service->pendingOperations(), 6) << "perform returns at once";
    ASSERT_TRUE(pumpUntil([&] { return finished.size() == 6; }));
    windows->checkGuiThread = false;
    probe.stop();
    busyGui.stop();
    probe.print("six snaps in a row");

    EXPECT_EQ(windows->movesTheGuiWaitedFor, 0) << "the GUI thread waited for the window manager";
    EXPECT_EQ(windows->mostAtOnce(), 1) << "never two window calls at once";
    EXPECT_EQ(finished, (std::vector<std::pair<A, bool>>{{A::cycleLeft, true},
                                                         {A::cycleLeft, true},
                                                         {A::cycleLeft, true},
                                                         {A::tileApp, true},
                                                         {A::restore, true},
                                                         {A::restore, false}}));
    EXPECT_EQ(titles, (QStringList{"Left Half", "Left Two-Thirds", "First Third", "Tile App Windows", "Restore"}));
    EXPECT_EQ(service->lastError(), "Nothing to restore for that window yet.");
    EXPECT_FALSE(service->lastActionTitle());
    EXPECT_EQ(windows->frameOf(1), before) << "restore put the window back where it was first snapped";
    EXPECT_TRUE(service->restoreFrames().empty());
    EXPECT_EQ(service->cycleState().size(), 0u) << "a restore ends the cycle";
    EXPECT_FALSE(windows->calledFrom(std::this_thread::get_id()));
}

TEST_F(SnapWorker, SavedLayoutAndPinReachTheNextOperationAndTheStoredRecord)
{
    auto service = makeService();
    int finished = 0;
    auto count = [&finished](bool) { ++finished; };
    const QRectF original = windows->frameOf(3);
    // Asked back to back: each sees what the one before it stored, before
    // the GUI thread has published it.
    service->perform(A::saveLayout, std::nullopt, count);
    service->perform(A::tileApp, std::nullopt, count);
    service->perform(A::restoreLayout, std::nullopt, count);
    service->perform(A::center, TargetWindow{1, kPid}, count);
    service->pinFocusedWindow(count);  // window 1, where the centring put it
    service->perform(A::center, TargetWindow{2, kPid}, count);
    ASSERT_TRUE(pumpUntil([&] { return finished == 6; }));

    EXPECT_EQ(service->preferences().savedLayout.size(), size_t(kWindows));
    EXPECT_EQ(windows->frameOf(3), original) << "the layout saved first was restored";
    ASSERT_TRUE(service->preferences().pinFrame);
    EXPECT_EQ(service->preferences().pinFrame->rect(), QRectF(710, 340, 500, 400));
    EXPECT_EQ(windows->frameOf(2), QRectF(1210, 340, 500, 400)) << "the centred window steps aside from the pin";
    EXPECT_EQ(service->lastActionTitle(), "Center");
    SettingsStore store(dir.filePath("settings.conf"));
    const auto stored = WindowSnapPreferences::load(store);
    EXPECT_EQ(stored.savedLayout, service->preferences().savedLayout);
    EXPECT_EQ(stored.pinFrame, service->preferences().pinFrame);
}

TEST_F(SnapWorker, DestroyingTheServiceDropsWhatIsQueued)
{
    auto service = makeService();
    bool called = false;
    for (int i = 0; i < 5; ++i) service->perform(A::tileApp, std::nullopt, [&called](bool) { called = true; });
    ASSERT_TRUE(windows->waitForAMove()) << "the first arrangement never began";
    service.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called) << "no result reaches a service that is gone";
    // Each arrangement moves every window: fewer moves than one arrangement
    // has means the running one stopped between windows and none queued ran.
    EXPECT_LT(windows->movesBegun(), size_t(kWindows)) << "the arrangements went on after the service was gone";
}

}  // namespace
