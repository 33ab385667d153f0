#include "capture/StillCaptureService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Records how calls arrive: how many run at once, and when grabs end and
// releases happen.
struct CallLog {
    std::mutex mutex;
    std::atomic<int> inside{0};
    std::atomic<int> mostInside{0};
    std::vector<Clock::time_point> grabsDone;
    std::vector<Clock::time_point> releases;
    std::atomic<int> afterReleases{0};
};

class RecordingGrabber : public ScreenGrabber {
public:
    explicit RecordingGrabber(CallLog &log) : m_log(log) {}
    std::expected<QImage, GrabError> grabRoot(const QRect &pixels) override { return grab(pixels.size()); }
    std::expected<QImage, GrabError> grabWindow(uint32_t) override { return grab(QSize(8, 8)); }
    void releaseIdleMemory() override
    {
        std::lock_guard lock(m_log.mutex);
        m_log.releases.push_back(Clock::now());
    }

private:
    std::expected<QImage, GrabError> grab(QSize size)
    {
        const int now = ++m_log.inside;
        int most = m_log.mostInside;
        while (now > most && !m_log.mostInside.compare_exchange_weak(most, now)) {}
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        --m_log.inside;
        std::lock_guard lock(m_log.mutex);
        m_log.grabsDone.push_back(Clock::now());
        return image;
    }
    CallLog &m_log;
};

template <typename Pred>
bool waitFor(Pred pred)
{
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (!pred() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return pred();
}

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
    IdleReleasingGrabber shared(std::make_unique<RecordingGrabber>(log), idle, [&] { ++log.afterReleases; });
    // Grabs at short intervals, then a pause, twice over.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 8; ++i) {
            ASSERT_TRUE(shared.grabRoot(QRect(0, 0, 4, 4)));
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        const size_t want = static_cast<size_t>(round) + 1;
        ASSERT_TRUE(waitFor([&] {
            std::lock_guard lock(log.mutex);
            return log.releases.size() >= want;
        }));
        ASSERT_TRUE(waitFor([&] { return log.afterReleases >= static_cast<int>(want); }));
    }
    std::lock_guard lock(log.mutex);
    // Once per quiet spell, never sooner than `idle` after a grab ended.
    EXPECT_EQ(log.releases.size(), 2u);
    for (const auto &released : log.releases)
        for (const auto &grabbed : log.grabsDone) {
            if (grabbed < released) {
                EXPECT_GE(released - grabbed, idle);
            }
        }
}

TEST(SharedGrabber, ExplicitReleaseReachesTheGrabberAndEndingIsPrompt)
{
    CallLog log;
    const auto start = Clock::now();
    {
        IdleReleasingGrabber shared(std::make_unique<RecordingGrabber>(log), std::chrono::hours(1));
        ASSERT_TRUE(shared.grabRoot(QRect(0, 0, 4, 4)));
        shared.releaseIdleMemory();
    }
    // The watcher waiting for an hour-long deadline must not hold up the end.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(log.releases.size(), 1u);
}

}  // namespace
