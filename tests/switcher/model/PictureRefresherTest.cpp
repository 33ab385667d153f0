// The switcher's picture refresher with a stand-in grabber: what it reads
// again when windows change, how often a window that never stops drawing is
// read, and that it reads nothing once stopped.
#include "switcher/WindowPeekPictureRefresher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
    WindowPeekPictureRefresher refresher{
        cache,
        {[this] { return std::make_unique<CountingGrabber>(reads); }, [this] { return std::optional(snapshot); }},
        QSizeF(50, 40)};
};

TEST(SwitcherPictureRefresher, ReadsChangedWindowsThatCanBeSeenAtTheDrawnSize)
{
    Rig rig;
    rig.snapshot.windows = {window(1), window(2, false)};
    rig.refresher.contentChanged({1, 2, 3});  // 2 is not on screen, 3 not listed
    ASSERT_TRUE(waitUntil([&] { return rig.cache.has(1); }));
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
