// The switcher's picture refresher with a stand-in grabber: closed, a change
// only marks a picture stale; followed by a showing, what it reads again when
// windows change, how often a window that never stops drawing is read, and
// that it reads nothing once stopped.
#include "switcher/WindowPeekPictureRefresher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

struct Reads {
    std::atomic<int> count{0};
    std::atomic<uint32_t> colour{0xff2080c0};
};

// Windows of one plain colour, counting the reads.
class CountingGrabber : public ScreenGrabber {
public:
    explicit CountingGrabber(Reads &reads) : m_reads(reads) {}
    std::expected<QImage, GrabError> grabRoot(const QRect &) override { return std::unexpected(GrabError::failed); }
    std::expected<QImage, GrabError> grabWindow(uint32_t) override
    {
        ++m_reads.count;
        QImage out(100, 80, QImage::Format_ARGB32_Premultiplied);
        out.fill(m_reads.colour.load());
        return out;
    }

private:
    Reads &m_reads;
};

WindowInfo window(uint32_t id, bool viewable = true)
{
    WindowInfo w;
    w.id = w.frameId = id;
    w.viewable = viewable;
    w.pixelFrame = w.clientPixelFrame = QRect(0, 0, 100, 80);
    return w;
}

template <typename Condition>
bool waitUntil(Condition condition)
{
    while (!condition()) std::this_thread::yield();
    return true;
}

struct Rig {
    Reads reads;
    WindowPeekPictureCache cache{64u * 1024 * 1024};
    WindowWatch::Snapshot snapshot;
    std::mutex mutex;
    std::vector<uint32_t> held, handed;  // under mutex
    WindowPeekPictureRefresher refresher{
        cache,
        {[this] { return std::make_unique<CountingGrabber>(reads); }, [this] { return std::optional(snapshot); },
         [this](const std::vector<uint32_t> &windows) {
             std::lock_guard lock(mutex);
             held.insert(held.end(), windows.begin(), windows.end());
         }},
        QSizeF(50, 40)};

    void follow()
    {
        refresher.follow([this](uint32_t window, const QImage &) {
            std::lock_guard lock(mutex);
            handed.push_back(window);
        });
    }
    std::vector<uint32_t> handedOver()
    {
        std::lock_guard lock(mutex);
        return handed;
    }
};

// Closed, a window that draws costs a flag: nothing is read, held or handed
// over, however often it changes; the next showing finds the picture stale.
TEST(SwitcherPictureRefresher, ClosedAChangeOnlyMarksThePictureStale)
{
    Rig rig;
    rig.snapshot.windows = {window(1)};
    rig.cache.store(1, QImage(50, 40, QImage::Format_ARGB32_Premultiplied), QSize(100, 80));
    for (int i = 0; i < 100; ++i) rig.refresher.contentChanged({1, 2});
    EXPECT_TRUE(rig.cache.isStale(1));
    EXPECT_FALSE(rig.cache.has(2));
    EXPECT_EQ(rig.cache.take({1, 2}, QSizeF(50, 40)).toRead, (std::vector<uint32_t>{1, 2}));
    // Followed, then no longer: what changed after is not read either.
    rig.follow();
    rig.refresher.stopFollowing();
    rig.refresher.contentChanged({1});
    rig.refresher.stop();
    EXPECT_EQ(rig.reads.count, 0);
    EXPECT_TRUE(rig.held.empty());
    EXPECT_TRUE(rig.handedOver().empty());
}

TEST(SwitcherPictureRefresher, FollowedReadsChangedWindowsThatCanBeSeenAtTheDrawnSize)
{
    Rig rig;
    rig.snapshot.windows = {window(1), window(2, false)};
    rig.follow();
    rig.refresher.contentChanged({1, 2, 3});  // 2 is not on screen, 3 not listed
    ASSERT_TRUE(waitUntil([&] { return !rig.handedOver().empty(); }));
    EXPECT_EQ(rig.handedOver(), std::vector<uint32_t>{1});
    {
        std::lock_guard lock(rig.mutex);
        EXPECT_EQ(rig.held, std::vector<uint32_t>{1}) << "read without being held first";
    }
    const auto taken = rig.cache.take({1, 2, 3}, QSizeF(50, 40));
    EXPECT_EQ(taken.pictures.at(1).size(), QSize(50, 40));
    EXPECT_EQ(taken.toRead, (std::vector<uint32_t>{2, 3}));

    // Changed again: stale until read anew, then the new pixels.
    rig.reads.colour = 0xffc02020;
    rig.refresher.contentChanged({1});
    ASSERT_TRUE(waitUntil([&] { return !rig.cache.isStale(1); }));
    EXPECT_EQ(rig.cache.take({1}, QSizeF(50, 40)).pictures.at(1).pixel(10, 10), 0xffc02020u);
}

// A window drawing without pause (a video) is read at most once per
// interval, however many changes are reported meanwhile.
TEST(SwitcherPictureRefresher, AWindowThatNeverStopsDrawingIsReadAtMostOncePerInterval)
{
    Rig rig;
    rig.snapshot.windows = {window(1)};
    rig.follow();
    const auto start = std::chrono::steady_clock::now();
    int reported = 0;
    ASSERT_TRUE(waitUntil([&] {
        rig.refresher.contentChanged({1});
        ++reported;
        return rig.reads.count >= 3;
    }));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, 2 * WindowPeekPictureRefresher::kMinInterval)
        << reported << " changes reported, " << rig.reads.count << " reads";
    EXPECT_GT(reported, rig.reads.count * 10) << "the changes came faster than the reads, as a video's do";

    rig.refresher.stop();
    const int reads = rig.reads.count;
    rig.refresher.contentChanged({1});
    rig.refresher.stop();
    EXPECT_EQ(rig.reads.count, reads) << "read after being stopped";
}

}  // namespace
