#include "capture/StillCaptureService.h"
#include "common/StateWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Records how calls arrive: how many run at once, and when grabs end and
// releases happen.
struct CallLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<int> inside{0};
    std::atomic<int> mostInside{0};
    std::vector<Clock::time_point> grabsDone;
    std::vector<Clock::time_point> releases;
    int afterReleases = 0;

    // Waits until `done` holds (it is read under the lock); false if it
    // doesn't within 30 s.
    bool waitFor(const std::function<bool()> &done)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(statewait::untilItHolds()), done);
    }
};

class RecordingGrabber : public ScreenGrabber {
public:
    explicit RecordingGrabber(CallLog &log) : m_log(log) {}
    std::expected<QImage, GrabError> grabRoot(const QRect &pixels) override { return grab(pixels.size()); }
    std::expected<QImage, GrabError> grabWindow(uint32_t) override { return grab(QSize(8, 8)); }
    void releaseIdleMemory() override
    {
        {
            std::lock_guard lock(m_log.mutex);
            m_log.releases.push_back(Clock::now());
        }
        m_log.changed.notify_all();
    }

private:
    std::expected<QImage, GrabError> grab(QSize size)
    {
        const int now = ++m_log.inside;
        int most = m_log.mostInside;
        while (now > most && !m_log.mostInside.compare_exchange_weak(most, now)) {}
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a grab takes a while
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        --m_log.inside;
        std::lock_guard lock(m_log.mutex);
        m_log.grabsDone.push_back(Clock::now());
        return image;
    }
    CallLog &m_log;
};

TEST(SharedGrabber, ThreadsTakeTurnsOnTheOneGrabber)
{
    CallLog log;
    IdleReleasingGrabber shared(std::make_unique<RecordingGrabber>(log), std::chrono::seconds(60));
    std::atomic<int> good{0};
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < 6; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < 10; ++i) {
                    auto image = (t % 2) ? shared.grabWindow(1) : shared.grabRoot(QRect(0, 0, 16, 9));
                    if (image && !image->isNull()) ++good;
                }
            });
    }
    EXPECT_EQ(good, 60);
    EXPECT_EQ(log.mostInside, 1);
    EXPECT_TRUE(log.releases.empty());
}

TEST(SharedGrabber, ReleasesOnlyAfterAQuietSpellAndKeepsWorking)
{
    CallLog log;
    const auto idle = std::chrono::milliseconds(120);
    IdleReleasingGrabber shared(std::make_unique<RecordingGrabber>(log), idle, [&] {
        {
            std::lock_guard lock(log.mutex);
            ++log.afterReleases;
        }
        log.changed.notify_all();
    });
    // Grabs at short intervals (the pace of the callers), then a pause,
    // twice over: each pause ends in a release.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 8; ++i) {
            ASSERT_TRUE(shared.grabRoot(QRect(0, 0, 4, 4)));
            std::this_thread::sleep_for(std::chrono::milliseconds(15));  // the callers' pace
        }
        const size_t want = static_cast<size_t>(round) + 1;
        ASSERT_TRUE(log.waitFor([&] { return log.releases.size() >= want; }));
        ASSERT_TRUE(log.waitFor([&] { return log.afterReleases >= static_cast<int>(want); }));
    }
    std::lock_guard lock(log.mutex);
    // Never sooner than `idle` after a grab ended, and once per quiet spell:
    // between two releases there is a grab. (A busy machine may stretch a
    // short interval into a quiet spell of its own.)
    for (const auto &released : log.releases)
        for (const auto &grabbed : log.grabsDone) {
            if (grabbed < released) {
                EXPECT_GE(released - grabbed, idle);
            }
        }
    for (size_t r = 1; r < log.releases.size(); ++r)
        EXPECT_TRUE(std::any_of(log.grabsDone.begin(), log.grabsDone.end(), [&](Clock::time_point g) {
            return g > log.releases[r - 1] && g < log.releases[r];
        })) << "two releases in one quiet spell";
}

TEST(SharedGrabber, ExplicitReleaseReachesTheGrabberAndEndingIsPrompt)
{
    CallLog log;
    {
        IdleReleasingGrabber shared(std::make_unique<RecordingGrabber>(log), std::chrono::hours(1));
        ASSERT_TRUE(shared.grabRoot(QRect(0, 0, 4, 4)));
        shared.releaseIdleMemory();
    }
    // The watcher waiting for an hour-long deadline must not hold up the end:
    // were it to, the entry would run into its timeout here.
    EXPECT_EQ(log.releases.size(), 1u);
}

}  // namespace
