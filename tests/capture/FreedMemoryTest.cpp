#include "capture/FreedMemory.h"
#include "common/StateWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// This process's anonymous resident memory (heap, arenas), in MB.
double anonymousMB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("RssAnon:", 0) == 0) return std::stod(line.substr(8)) / 1024.0;
    return -1;
}

// Waits, serving the GUI thread's events, until the memory has been given
// back `count` times in all.
bool waitForReleases(int count)
{
    QDeadlineTimer deadline(statewait::untilItHolds());
    while (freedmemory::releaseCount() < count) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);  // a poll: paces the looks at the count until the state holds
    }
    return true;
}

// 64 MB of small blocks, written to so that they are resident, freed
// between small ones that stay: the allocator can't give them back by
// itself, as after an editor's or a recorder's many allocations.
struct FreedBetweenLiveBlocks {
    FreedBetweenLiveBlocks()
    {
        std::vector<char *> blocks;
        for (int i = 0; i < 4096; ++i) {
            auto *b = static_cast<char *>(std::malloc(16 * 1024));
            for (int k = 0; k < 16 * 1024; k += 4096) b[k] = char(i);
            blocks.push_back(b);
            live.push_back(static_cast<char *>(std::malloc(32)));
        }
        for (char *b : blocks) std::free(b);
    }
    ~FreedBetweenLiveBlocks()
    {
        for (char *b : live) std::free(b);
    }
    std::vector<char *> live;
};

}  // namespace

// The freed pages are given back a moment after the call, whether the work
// ended on the GUI thread or on a worker.
TEST(FreedMemory, GivesBackWhatWasFreedFromAnyThread)
{
    for (const bool fromWorker : {false, true}) {
        SCOPED_TRACE(fromWorker ? "called on a worker" : "called on the GUI thread");
        FreedBetweenLiveBlocks freed;
        const double before = anonymousMB();
        const int releases = freedmemory::releaseCount();
        if (fromWorker) {
            QThread *worker = QThread::create([] { freedmemory::releaseSoon(); });
            worker->start();
            worker->wait();
            delete worker;
        } else {
            freedmemory::releaseSoon();
        }
        ASSERT_TRUE(waitForReleases(releases + 1)) << "the memory was never given back";
        EXPECT_EQ(freedmemory::releaseCount(), releases + 1);
        EXPECT_LT(anonymousMB(), before - 48) << "resident before: " << before << " MB";
    }
}

// Work that ends in several steps gives the memory back once soon after the
// last step and once more when the program has settled.
TEST(FreedMemory, CallsInQuickSuccessionGiveBackOnceSoonAndOnceSettled)
{
    const int releases = freedmemory::releaseCount();
    for (int i = 0; i < 5; ++i) freedmemory::releaseSoon();
    ASSERT_TRUE(waitForReleases(releases + 2));
    EXPECT_EQ(freedmemory::releaseCount(), releases + 2);
}
