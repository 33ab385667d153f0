// The desktop services' threading and outcomes with stand-ins for the
// display server: answers arrive on this thread, pictures run on at most
// four workers, and only a real refusal counts as one.
#include "common/StateWait.h"
#include "switcher/WindowPeekDesktopServices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>

namespace {

// Hands out a fixed list and records which thread asked for it, so a test can tell a worker's call
// from one made on its own thread.
class ListOf : public WindowLister {
public:
    std::vector<WindowInfo> list;
    std::vector<WindowInfo> windows() override
    {
        listedOn = QThread::currentThread();
        return list;
    }
    uint32_t activeWindow() override { return 0; }
    bool windowManagerRunning() override { return true; }
    // Atomic because windows() writes it on the listing thread while the test reads it from its
    // own; null means no listing has run yet.
    std::atomic<QThread *> listedOn{nullptr};
};

// Shared by the grabbers that one fakes() platform makes, so the counts cover all its workers
// together. The mutex guards the fields, since grabs update them from several threads.
struct GrabLog {
    std::mutex mutex;
    int running = 0;
    int mostAtOnce = 0;
    int grabs = 0;
    std::set<QThread *> threads;
};

// Pictures by window id: 1 red, 2 black, 3 refused by the server, others gone.
class FakeGrabber : public ScreenGrabber {
public:
    explicit FakeGrabber(std::shared_ptr<GrabLog> log, bool refuseAll) : m_log(std::move(log)), m_refuseAll(refuseAll) {}
    std::expected<QImage, GrabError> grabRoot(const QRect &) override { return std::unexpected(GrabError::failed); }
    std::expected<QImage, GrabError> grabWindow(uint32_t id) override
    {
        {
            // The lock ends with this block, before the sleep. Held across the sleep it would let
            // one grab in at a time, and mostAtOnce could never pass 1.
            std::lock_guard lock(m_log->mutex);
            m_log->threads.insert(QThread::currentThread());
            // The increment takes effect before the comparison: the first grab makes running 1 and
            // mostAtOnce 1, and a second one arriving during the first one's sleep makes both 2.
            m_log->mostAtOnce = std::max(m_log->mostAtOnce, ++m_log->running);
            ++m_log->grabs;
        }
        QThread::msleep(20);  // a grab takes a while: workers that run at once overlap here
        {
            std::lock_guard lock(m_log->mutex);
            --m_log->running;
        }
        // Tested ahead of the picture ids, so with refuseAll even window 1 is refused. noServer
        // stands for a refusal, while windowNotFound below is merely a window that has gone.
        if (m_refuseAll || id == 3) return std::unexpected(GrabError::noServer);
        if (id == 2) return plain(Qt::black);
        // Ids from 100 up are red as well, which gives the tests as many readable windows as they
        // like.
        if (id == 1 || id >= 100) return plain(Qt::red);
        return std::unexpected(GrabError::windowNotFound);
    }

private:
    static QImage plain(QColor c)
    {
        // The same 8:5 shape as the 480 by 300 box the tests ask for, so scaling by 0.3 fills the
        // box exactly and the expected size needs no rounding.
        QImage img(1600, 1000, QImage::Format_ARGB32_Premultiplied);
        img.fill(c);
        return img;
    }
    std::shared_ptr<GrabLog> m_log;
    bool m_refuseAll;
};

WindowPeekDesktopServices::Platform fakes(std::shared_ptr<ListOf> lister, std::shared_ptr<GrabLog> log,
                                          bool refuseAll = false)
{
    WindowPeekDesktopServices::Platform p;
    p.windows = lister;
    // The log is captured by value, so the factory shares its ownership. Each call makes a
    // separate grabber that writes to that one log.
    p.makeGrabber = [log, refuseAll] { return std::make_unique<FakeGrabber>(log, refuseAll); };
    return p;
}

// Waits for a state, until it holds.
bool pumpUntil(const std::function<bool()> &done, int ms = statewait::untilItHolds())
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Runs one capture to its end and returns its result. The callbacks write to locals here, so the
// function pumps events until the final one has come; on a timeout it records a failure and
// returns an empty result.
WindowPeekThumbnails capture(WindowPeekDesktopServices &services, const std::vector<uint32_t> &ids, int workers,
                             std::vector<std::pair<uint32_t, QThread *>> *delivered = nullptr)
{
    QObject context;
    std::optional<WindowPeekThumbnails> result;
    services.captureThumbnails(ids, workers, {480, 300}, &context,
                               [&](uint32_t id, const QImage &) {
                                   if (delivered) delivered->emplace_back(id, QThread::currentThread());
                               },
                               [&](const WindowPeekThumbnails &r) { result = r; });
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return one.
    EXPECT_TRUE(pumpUntil([&] { return result.has_value(); }));
    return result.value_or(WindowPeekThumbnails{});
}

}  // namespace

TEST(SwitcherServices, ListingRunsOnAWorkerAndAnswersHere)
{
    auto lister = std::make_shared<ListOf>();
    WindowInfo w;
    w.id = 5;
    w.pid = 40;
    w.ownerName = "Viewer";
    w.title = "Photo";
    w.frame = QRectF(0, 0, 300, 200);
    lister->list = {w};
    WindowPeekDesktopServices services(fakes(lister, std::make_shared<GrabLog>()));
    QObject context;
    std::optional<std::vector<WindowPeekEntry>> got;
    QThread *answeredOn = nullptr;
    services.listWindows(true, {}, &context, [&](std::vector<WindowPeekEntry> e) {
        got = std::move(e);
        answeredOn = QThread::currentThread();
    });
    ASSERT_TRUE(pumpUntil([&] { return got.has_value(); }));
    ASSERT_EQ(got->size(), 1u);
    // An entry's id is the process id, a dash and the window id: pid 40 and window 5 give 40-5.
    EXPECT_EQ(got->front().id, "40-5");
    EXPECT_NE(lister->listedOn.load(), QThread::currentThread());
    EXPECT_EQ(answeredOn, QThread::currentThread());
    EXPECT_TRUE(services.appIcon(got->front()).isNull());

    // A caller that is gone gets no answer.
    bool called = false;
    {
        // Destroyed at the end of this block, before events are processed again, so an answer that
        // arrives later finds its context gone. The flag lives outside the block to be checked
        // afterwards.
        QObject gone;
        services.listWindows(true, {}, &gone, [&](std::vector<WindowPeekEntry>) { called = true; });
    }
    pumpUntil([] { return false; }, 200);  // a negative wait: no answer may come
    EXPECT_FALSE(called);
}

TEST(SwitcherServices, PicturesOnAtMostFourWorkersDeliveredHere)
{
    auto log = std::make_shared<GrabLog>();
    WindowPeekDesktopServices services(fakes(std::make_shared<ListOf>(), log));
    std::vector<uint32_t> ids;
    // Twelve windows, ids 100 to 111, so that four workers have several rounds of work each. The
    // call below asks for nine workers to reach the cap.
    for (uint32_t i = 100; i < 112; ++i) ids.push_back(i);
    std::vector<std::pair<uint32_t, QThread *>> delivered;
    const auto result = capture(services, ids, 9, &delivered);
    EXPECT_EQ(result.images.size(), ids.size());
    EXPECT_EQ(delivered.size(), ids.size());
    for (const auto &[id, thread] : delivered) EXPECT_EQ(thread, QThread::currentThread());
    EXPECT_LE(log->mostAtOnce, 4);
    // At least two at once shows that the pictures really overlap; the upper bound alone would
    // also pass if they ran one after another.
    EXPECT_GE(log->mostAtOnce, 2);
    for (const auto &[id, img] : result.images) {
        EXPECT_EQ(img.size(), QSize(480, 300));
        EXPECT_EQ(QColor(img.pixel(10, 10)), QColor(Qt::red));
    }

    // Zero or less runs one at a time.
    log->mostAtOnce = 0;
    capture(services, {100, 101, 102}, 0);
    EXPECT_EQ(log->mostAtOnce, 1);
}

// A showing closed while its pictures are still being read: the workers stop
// there (each further read would keep its window off screen on the worker's
// own connection), and the caller still hears that the run is over.
TEST(SwitcherServices, PicturesStopBeingReadOnceTheShowingEnds)
{
    auto log = std::make_shared<GrabLog>();
    WindowPeekDesktopServices services(fakes(std::make_shared<ListOf>(), log));
    std::vector<uint32_t> ids;
    // Five hundred grabs of 20 ms on four workers take at least 2.5 seconds, so plenty are still
    // unread when the first picture is delivered.
    for (uint32_t i = 100; i < 600; ++i) ids.push_back(i);
    QObject context;
    int delivered = 0;
    std::optional<WindowPeekThumbnails> result;
    services.captureThumbnails(ids, 4, {480, 300}, &context, [&](uint32_t, const QImage &) { ++delivered; },
                               [&](const WindowPeekThumbnails &r) { result = r; });
    ASSERT_TRUE(pumpUntil([&] { return delivered > 0; }));
    services.showingEnded();
    ASSERT_TRUE(pumpUntil([&] { return result.has_value(); })) << "the run never ended";
    std::lock_guard lock(log->mutex);
    EXPECT_LT(log->grabs, static_cast<int>(ids.size())) << "every window was still read after the showing ended";
    // Stopping drops only the unread windows: each picture already grabbed, including those in
    // progress at the stop, must still be in the result.
    EXPECT_EQ(result->images.size(), static_cast<size_t>(log->grabs));
}

// The end of a showing is carried out on the listing worker, behind what it
// is doing. When that worker is late (a busy machine) the next showing has
// begun by then: the late end leaves that showing's pictures to be read.
TEST(SwitcherServices, ALateEndOfOneShowingLeavesTheNextItsPictures)
{
    // Keeps the listing worker inside windows() until release() is called, which imitates a late
    // worker without relying on timing.
    struct HeldLister : ListOf {
        std::mutex mutex;
        std::condition_variable opened;
        bool held = true;
        std::atomic<bool> entered{false};
        std::vector<WindowInfo> windows() override
        {
            // Set before the wait, so the test can tell that the worker is occupied and that
            // anything queued next has to wait behind it.
            entered = true;
            std::unique_lock lock(mutex);
            // The predicate covers a release that came before the wait as well as spurious
            // wakeups.
            opened.wait(lock, [this] { return !held; });
            return ListOf::windows();
        }
        void release()
        {
            {
                std::lock_guard lock(mutex);
                held = false;
            }
            opened.notify_all();
        }
    };
    auto lister = std::make_shared<HeldLister>();
    auto log = std::make_shared<GrabLog>();
    WindowPeekDesktopServices services(fakes(lister, log));
    // The first showing: one picture, read to its end before anything is held.
    capture(services, {100}, 1);
    QObject context;
    int listings = 0;
    services.listWindows(true, {}, &context, [&](std::vector<WindowPeekEntry>) { ++listings; });
    // Without this wait the end of the showing could be carried out before the worker is held, and
    // it would not be late at all.
    ASSERT_TRUE(pumpUntil([&] { return lister->entered.load(); }));
    services.showingEnded();

    std::vector<uint32_t> ids;
    // Two hundred grabs of 20 ms on four workers take at least a second, which leaves pictures
    // unread when the late end is let through.
    for (uint32_t i = 100; i < 300; ++i) ids.push_back(i);
    int delivered = 0;
    std::optional<WindowPeekThumbnails> result;
    services.captureThumbnails(ids, 4, {480, 300}, &context, [&](uint32_t, const QImage &) { ++delivered; },
                               [&](const WindowPeekThumbnails &r) { result = r; });
    // The second run must have begun before the release, or the late end would find no pictures of
    // it to stop.
    ASSERT_TRUE(pumpUntil([&] { return delivered > 0; }));
    lister->release();
    // Answered after the first showing's end has been carried out.
    services.listWindows(true, {}, &context, [&](std::vector<WindowPeekEntry>) { ++listings; });
    // Two answers mean that the listing queued behind the end is done too, so the end has been
    // carried out by now.
    ASSERT_TRUE(pumpUntil([&] { return listings == 2; }));
    ASSERT_TRUE(pumpUntil([&] { return result.has_value(); })) << "the run never ended";
    EXPECT_EQ(result->images.size(), ids.size()) << "the late end of the first showing stopped the second's pictures";
}

TEST(SwitcherServices, OnlyARealRefusalCountsAsOne)
{
    struct Case {
        const char *name;
        std::vector<uint32_t> ids;
        bool refuseAll;
        size_t images;
        bool refused;
    };
    // In the first case window 2 is black and 7 is gone: no picture, yet no refusal. In the
    // second, window 1 gives a picture, so the refusal of 3 alone does not mark the run as
    // refused. Only the third, where each grab is refused, does.
    const std::vector<Case> cases = {
        {"black and gone windows", {2, 7}, false, 0, false},
        {"one refused among others", {1, 3}, false, 1, false},
        {"the server refuses all", {1, 2}, true, 0, true},
        {"nothing asked", {}, false, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WindowPeekDesktopServices services(fakes(std::make_shared<ListOf>(), std::make_shared<GrabLog>(), c.refuseAll));
        const auto r = capture(services, c.ids, 4);
        EXPECT_EQ(r.images.size(), c.images);
        EXPECT_EQ(r.captureRefused, c.refused);
    }
}
