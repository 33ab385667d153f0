/*
 * Drives a real HistoryIndexWriter against temporary folders and checks both what it reports and
 * what ends up on disk. A test hands over a store with enqueue, calls flush to wait for the
 * outcome and, where a file should result, reads it back through onDisk instead of asking the
 * writer. WriteLog listens on the write observer and shares its lists with the writer's thread
 * under one mutex; it can also stall that thread, so a test decides which hand-offs pile up. The
 * later tests cover failure: a blocked folder, an undecodable file, a file that can't be moved and
 * a full disk.
 */
#include "common/SmallDisk.h"
#include "history/Fixtures.h"
#include "history/HistoryIndexWriter.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace historytest;

namespace {

// An empty store whose retention days serve as its tag: the tests tell one hand-off from another
// by this number, in the log and on disk.
HistoryStore storeWithRetention(int days) { return HistoryStore{{}, days}; }

// Reads the bytes afresh, so the answer doesn't depend on what the writer remembers. A file that
// can't be opened gives nullopt, which never equals a store, so a comparison with an expected
// store then fails.
std::optional<HistoryStore> onDisk(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return HistoryStore::decode(f.readAll());
}

// Records every write the writer makes, and can hold the writer inside a
// write until released.
struct WriteLog {
    // Guards the members below, which the observer changes on the writer's thread while the test
    // waits on its own.
    std::mutex lock;
    std::condition_variable changed;
    QList<HistoryStore> stores;
    QList<bool> results;
    std::vector<std::thread::id> threads;
    // Has to be set before the matching store is enqueued, or the write may be over before the
    // hold applies.
    std::optional<int> holdRetention;  // block while writing the store with this retention
    // Kept as a flag because the notification may come before the test starts waiting;
    // waitUntilHolding then sees true and returns at once.
    bool holding = false;

    // The observer keeps a pointer to this log, so the log must outlive the writer. The tests
    // declare it first, which destroys it last.
    void attach(HistoryIndexWriter &writer)
    {
        writer.setWriteObserver([this](const HistoryStore &store, bool written) {
            std::unique_lock guard(lock);
            stores.append(store);
            results.append(written);
            threads.push_back(std::this_thread::get_id());
            changed.notify_all();
            if (holdRetention && *holdRetention == store.retentionDays) {
                holding = true;
                changed.notify_all();
                // Waiting gives up the lock, which is what lets release() take it and clear
                // holdRetention. The observer doesn't return until then, so the writer can't go on
                // to the next store.
                changed.wait(guard, [this] { return !holdRetention; });
                holding = false;
            }
        });
    }
    void waitUntilHolding()
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [this] { return holding; });
    }
    void release()
    {
        std::lock_guard guard(lock);
        // Clearing the value both ends the current hold and keeps later stores from being held.
        holdRetention.reset();
        changed.notify_all();
    }
    void waitForWrites(qsizetype n)
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return stores.size() >= n; });
    }
};

}  // namespace

// Store 1 is held in its write while 2, 3 and 4 arrive. Each newer store replaces the waiting one,
// so after the release just 4 is written: two writes for four hand-offs.
TEST(HistoryWriter, CoalescesHandOffsAndWritesOffTheGuiThread)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Library/Vellumark/history.json");  // folder made on first write
    WriteLog log;
    {
        HistoryIndexWriter writer(path);
        log.attach(writer);
        log.holdRetention = 1;
        writer.enqueue(storeWithRetention(1));
        // Without this wait the writer might not have picked up store 1 yet; store 2 would replace
        // it and the count below would vary from run to run.
        log.waitUntilHolding();  // the writer is inside the first write
        writer.enqueue(storeWithRetention(2));
        writer.enqueue(storeWithRetention(3));
        writer.enqueue(storeWithRetention(4));
        // Must come before flush, which waits for the writer; a writer still held here would never
        // let it return.
        log.release();
        writer.flush();
    }
    ASSERT_EQ(log.stores.size(), 2);  // the three quick changes cost one write
    EXPECT_EQ(log.stores[0].retentionDays, 1);
    EXPECT_EQ(log.stores[1].retentionDays, 4);
    EXPECT_EQ(log.results, QList<bool>({true, true}));
    for (const auto &id : log.threads) EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(onDisk(path), storeWithRetention(4));
}

TEST(HistoryWriter, FlushWritesWhatIsPendingAndNothingElse)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("history.json");
    WriteLog log;
    HistoryIndexWriter writer(path);
    log.attach(writer);

    writer.flush();  // nothing pending: no write, no file
    EXPECT_TRUE(log.stores.isEmpty());
    EXPECT_FALSE(exists(path));

    HistoryItem item;
    item.id = QUuid::fromString(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
    item.createdAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    // Umlauts, a slash inside the name, and a space and a # in the path below would all change if
    // the encoding treated them as path or URL syntax.
    item.fileName = QStringLiteral("ä/ö.png");
    item.fileURL = QStringLiteral("/tmp/some folder/ä#1.png");
    // Has no exact binary form, so the comparison also shows that the number survives being
    // written as text and read back.
    item.durationSeconds = 0.1;
    const HistoryStore store{{item}, 12};
    writer.enqueue(store);
    writer.flush();
    EXPECT_EQ(onDisk(path), store);  // on disk when flush returns, and decodes to the same store
    writer.flush();
    EXPECT_EQ(log.stores.size(), 1);  // the queued job found nothing left to write
}

// A failed write doesn't stop the writer: store 5 fails because its folder can't be made, and
// store 6 succeeds once the obstacle is gone. The log ends with two results, so store 5 is not
// written late.
TEST(HistoryWriter, FolderInTheWayIsLoggedAndTheNextHandOffRetries)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("Vellumark");
    ASSERT_TRUE(writeFile(folder));  // a file where the library folder should be
    WriteLog log;
    HistoryIndexWriter writer(folder + "/history.json");
    log.attach(writer);
    writer.enqueue(storeWithRetention(5));
    writer.flush();
    EXPECT_EQ(log.results, QList<bool>({false}));

    ASSERT_TRUE(QFile::remove(folder));
    writer.enqueue(storeWithRetention(6));
    writer.flush();
    EXPECT_EQ(log.results, QList<bool>({false, true}));
    EXPECT_EQ(onDisk(folder + "/history.json"), storeWithRetention(6));
}

TEST(HistoryWriter, StartsEmptyFromABadFileWithoutLosingIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("history.json");
    // This is valid JSON, and a retention of 0 is allowed; the item without a date is what makes
    // the store undecodable.
    ASSERT_TRUE(writeFile(path, R"({"retentionDays":0,"items":[{"fileName":"no date"}]})"));
    HistoryIndexWriter writer(path);
    EXPECT_EQ(writer.loadHistory(), HistoryStore::empty());
    writer.enqueue(storeWithRetention(9));
    writer.flush();
    EXPECT_EQ(onDisk(path), storeWithRetention(9));
    // The part after the prefix is left open; what counts is that exactly one such file exists
    // and, below, that it still holds the original bytes.
    const QStringList aside = QDir(dir.path()).entryList({"history.json.unreadable-*"});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(dir.filePath(aside[0]));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), R"({"retentionDays":0,"items":[{"fileName":"no date"}]})");
}

TEST(HistoryWriter, NeverOverwritesAFileItCouldNotMoveAside)
{
    // A file in /proc reads fine, decodes as nothing, and can't be renamed.
    const QString path = QStringLiteral("/proc/self/status");
    // Installing a handler returns the one it replaces. This call is made for that return value,
    // so the handler can be put back after the test.
    QtMessageHandler previous = qInstallMessageHandler(nullptr);
    // A Qt message handler is a plain function pointer, so the lambda can't capture a local list.
    // A static one outlives the test run, hence the clear.
    static QStringList messages;
    messages.clear();
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &msg) { messages << msg; });
    WriteLog log;
    {
        HistoryIndexWriter writer(path);
        log.attach(writer);
        EXPECT_EQ(writer.loadHistory(), HistoryStore::empty());
        writer.enqueue(storeWithRetention(1));
        writer.flush();
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(log.results, QList<bool>({false}));
    // Other messages may arrive too, so one that has both the prefix and the reason is enough.
    const bool refused = std::any_of(messages.begin(), messages.end(), [](const QString &m) {
        return m.startsWith("history index write failed: ") && m.contains("could not be moved aside");
    });
    EXPECT_TRUE(refused) << messages.join('\n').toStdString();
}

// A full disk: the store stays with the writer until a write succeeds, and
// every attempt says why it failed.
TEST(HistoryWriter, AStoreTheFullDiskRefusedIsKeptUntilAWriteSucceeds)
{
    QTemporaryDir dir;
    // A separate small file system of 256 KiB mounted at "data", so filling it leaves the real
    // disk alone.
    SmallDisk disk(dir.filePath("data"), 256 * 1024);
    ASSERT_TRUE(disk.mounted()) << disk.skipReason().toStdString();
    const QString path = dir.filePath("data/history.json");
    HistoryIndexWriter writer(path);
    std::mutex lock;
    QList<std::optional<HistoryIndexWriter::WriteFailure>> statuses;
    // Called with the failure after a failed attempt and with an empty optional after a successful
    // one.
    writer.setStatusHandler([&](const std::optional<HistoryIndexWriter::WriteFailure> &failure) {
        std::lock_guard guard(lock);
        statuses << failure;
    });
    ASSERT_TRUE(disk.fill());

    HistoryItem item;
    item.id = QUuid::createUuid();
    item.createdAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    item.fileName = QStringLiteral("Vellumark-2023-11-14-221320.png");
    item.fileURL = dir.filePath("Pictures/Vellumark-2023-11-14-221320.png");
    const HistoryStore store{{item}, 0};
    writer.enqueue(store);
    writer.flush();
    EXPECT_FALSE(exists(path));
    EXPECT_TRUE(writer.hasUnwrittenStore());
    writer.retryUnwritten();  // still full: kept again
    writer.flush();
    EXPECT_TRUE(writer.hasUnwrittenStore());
    {
        std::lock_guard guard(lock);
        ASSERT_EQ(statuses.size(), 2);  // the hand-off and the retry
        for (const auto &status : statuses) {
            ASSERT_TRUE(status.has_value());
            EXPECT_EQ(status->error, FileError::noSpace);
            // Tells a full disk, which is worth a retry, from a file that must not be overwritten,
            // where the store is dropped.
            EXPECT_FALSE(status->refused);
        }
    }

    // Space is back: a retry alone writes the kept store.
    disk.release();
    writer.retryUnwritten();
    writer.flush();
    EXPECT_EQ(onDisk(path), store);
    EXPECT_FALSE(writer.hasUnwrittenStore());
    {
        std::lock_guard guard(lock);
        ASSERT_EQ(statuses.size(), 3);
        EXPECT_FALSE(statuses.back().has_value());
    }

    // Full again, then quitting once there is room: a retry and the flush
    // write the kept store with nothing newer handed over.
    HistoryStore second = store;
    second.items.prepend(item);
    // The copied item gets its own id, so the second store holds two distinct entries and can't be
    // mistaken for the first.
    second.items.front().id = QUuid::createUuid();
    ASSERT_TRUE(disk.fill());
    writer.enqueue(second);
    writer.flush();
    // The failed write must not have truncated or partly replaced the file; it still decodes to
    // the earlier store.
    EXPECT_EQ(onDisk(path), store);  // the old file stays whole
    disk.release();
    writer.retryUnwritten();
    writer.flush();
    EXPECT_EQ(onDisk(path), second);
}

TEST(HistoryWriter, AFileThatMustNotBeOverwrittenIsNeverRetried)
{
    const QString path = QStringLiteral("/proc/self/status");
    QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    std::optional<HistoryIndexWriter::WriteFailure> last;
    {
        HistoryIndexWriter writer(path);
        // The handler writes to last, which is declared outside the block so that it outlives the
        // writer and can be read afterwards.
        writer.setStatusHandler([&](const std::optional<HistoryIndexWriter::WriteFailure> &failure) { last = failure; });
        EXPECT_EQ(writer.loadHistory(), HistoryStore::empty());
        writer.enqueue(storeWithRetention(1));
        writer.flush();
        // Unlike the store a full disk refused, this one is not kept, so retryUnwritten would have
        // nothing to write.
        EXPECT_FALSE(writer.hasUnwrittenStore());
    }
    qInstallMessageHandler(previous);
    ASSERT_TRUE(last.has_value());
    EXPECT_TRUE(last->refused);
}
