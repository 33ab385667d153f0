// The coordinator on a save folder whose every file operation takes seconds:
// the GUI thread keeps answering, and quitting still finishes what it must.
#include "AppFixture.h"
#include "common/GuiStallProbe.h"
#include "history/HistoryIndexWriter.h"

#include <QFile>
#include <QFileInfo>
#include <optional>
#include <thread>

namespace {

// Swaps the fixture's trash call for one that sleeps and counts, so a test can hold a file move
// open long enough to look at the GUI thread or to quit in the middle of it. The counters are
// atomic because the moves are meant to run off the GUI thread while the test reads them there.
class SlowDiskFixture : public AppFixture {
protected:
    // Each move to the Trash takes two seconds, as on a slow network disk.
    // Meanwhile, when asked to, it checks that the GUI thread answers.
    AppStateDependencies slowDependencies()
    {
        AppStateDependencies d = dependencies();
        // The function keeps a pointer to the fixture, so an AppState built from these
        // dependencies has to end before the fixture does. The tests keep it as a local for that.
        d.trash = [this](const QString &file) -> std::expected<void, FileError> {
            std::this_thread::sleep_for(std::chrono::seconds(2));  // the slow disk
            // The flag is read first, so with it off the GUI thread is not asked at all. Moves
            // made during setup, or while quitting, are therefore not counted as waits.
            if (checkGuiThread && !GuiStallProbe::guiThreadAnswers()) ++movesTheGuiWaitedFor;
            QFile::remove(file);
            ++slowMoves;
            return {};
        };
        return d;
    }

    // Writes small files and records each through the still capture path, so the history gains
    // entries as after real captures. The returned items carry only id and fileURL; a caller that
    // puts one back into the history must fill in date and name. Names are built from the second
    // of `created` and the index, so two calls with the same second would write over each other's
    // files.
    QList<HistoryItem> writeCaptures(AppState &state, int count, const QDateTime &created)
    {
        QList<HistoryItem> items;
        for (int i = 0; i < count; ++i) {
            const QString file = path(QStringLiteral("Pictures/Vellumark/c%1-%2.png").arg(created.toSecsSinceEpoch()).arg(i));
            QDir().mkpath(QFileInfo(file).path());
            QFile f(file);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write("png") == 3);
            f.close();
            StillCaptureResult r;
            r.id = QUuid::createUuid();
            r.createdAt = created;
            r.fileName = QFileInfo(file).fileName();
            r.fileURL = file;
            state.stillCapture().recordCapture(r, false);
            HistoryItem item;
            // The same id as the recorded capture, which is what lets a test delete the entry by
            // id.
            item.id = r.id;
            item.fileURL = file;
            items << item;
        }
        return items;
    }

    std::atomic<int> slowMoves{0};
    std::atomic<bool> checkGuiThread{false};
    std::atomic<int> movesTheGuiWaitedFor{0};
};

TEST_F(SlowDiskFixture, TheGuiThreadAnswersWhileFilesMoveToTheTrash)
{
    struct Case {
        const char *what;
        std::function<void(AppState &, const QList<HistoryItem> &)> start;
        int expectedMoves;
    };
    // Both cases expect two moves, for different files: housekeeping takes the two captures that
    // are three days old, the delete takes the two fresh ones and leaves the expired ones alone.
    const std::vector<Case> cases{
        {"housekeeping of two expired captures",
         [](AppState &state, const QList<HistoryItem> &) { state.historyFlows().runHousekeeping(false); }, 2},
        {"a History delete of two captures",
         [](AppState &state, const QList<HistoryItem> &items) {
             state.historyFlows().trashHistoryItems({items[0].id, items[1].id});
         },
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AppState state(slowDependencies());
        ASSERT_TRUE(historyLoaded(state));
        // The history is changed by copying it, editing the copy and setting it back. One day of
        // retention makes a capture from three days ago expired and one from now not.
        HistoryStore retention = state.history();
        retention.retentionDays = 1;
        state.setHistory(retention);
        const auto expired = writeCaptures(state, 2, QDateTime::currentDateTimeUtc().addDays(-3));
        settle(state);  // retention already pruned them once: put them back for the case
        const auto items = writeCaptures(state, 2, QDateTime::currentDateTimeUtc());
        HistoryStore withExpired = state.history();
        for (const auto &e : expired) {
            HistoryItem back = e;
            back.createdAt = QDateTime::currentDateTimeUtc().addDays(-3);
            back.fileName = QFileInfo(*e.fileURL).fileName();
            // The earlier prune took the file as well, so an empty one is created for the trash
            // function to move.
            QFile f(*e.fileURL);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.close();
            withExpired.items.append(back);
        }
        state.setHistory(withExpired);
        // The last check is relative to this count, so entries the state loaded from the library
        // do not matter.
        const auto before = state.history().items.size();
        // Pruning during setup went through the same slow trash function and may have counted
        // already.
        slowMoves = 0;
        movesTheGuiWaitedFor = 0;

        GuiStallProbe probe;
        // Set before the work starts so that the first move is checked too, and cleared only once
        // no file work is left.
        checkGuiThread = true;
        c.start(state, items);
        // Relies on the work being reported as under way as soon as `start` returns; otherwise
        // this wait would end before any move.
        ASSERT_TRUE(GuiStallProbe::runUntil([&] { return !state.historyFlows().hasFileWorkUnderWay(); }));
        checkGuiThread = false;
        probe.stop();
        probe.print(c.what);

        EXPECT_EQ(slowMoves, c.expectedMoves);
        EXPECT_EQ(movesTheGuiWaitedFor, 0) << "the GUI thread waited on the disk";
        EXPECT_EQ(state.history().items.size(), before - 2);
    }
}

// Quits while a two-second move is still running, then looks at the disk alone: the moved file,
// the kept file and the stored history.
TEST_F(SlowDiskFixture, QuittingFinishesAMoveToTheTrashAndWritesTheHistoryWithoutIt)
{
    AppState state(slowDependencies());
    const auto items = writeCaptures(state, 2, QDateTime::currentDateTimeUtc());
    state.historyFlows().trashHistoryItems({items[0].id});
    ASSERT_TRUE(state.historyFlows().hasFileWorkUnderWay());

    // No events are processed between this call and the checks, so it has to return only after the
    // move has ended and the history has been written.
    state.handleWillTerminate();

    EXPECT_FALSE(QFileInfo::exists(*items[0].fileURL));
    EXPECT_TRUE(QFileInfo::exists(*items[1].fileURL));
    QFile stored(path("library/history.json"));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const auto history = HistoryStore::decode(stored.readAll());
    ASSERT_TRUE(history);
    ASSERT_EQ(history->items.size(), 1);
    EXPECT_EQ(history->items[0].id, items[1].id);
}

TEST_F(SlowDiskFixture, ASecondCleanUpWhileOneRunsIsQueuedNotRunAlongside)
{
    AppState state(slowDependencies());
    // The start's own pass over the loaded history is over first.
    ASSERT_TRUE(pumpUntil([&] { return state.servicesStarted() && state.historyFlows().isLoaded(); }));
    // A start pass still running would take the place of the first request below and shift the
    // whole order.
    settle(state);
    HistoryStore retention = state.history();
    retention.retentionDays = 1;
    state.setHistory(retention);
    writeCaptures(state, 1, QDateTime::currentDateTimeUtc());
    const QString old = path("Pictures/Vellumark/old.png");
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The expired entry is set straight into the history, next to the fresh capture that must
    // survive.
    HistoryStore next = state.history();
    HistoryItem item;
    item.id = QUuid::createUuid();
    item.createdAt = QDateTime::currentDateTimeUtc().addDays(-3);
    item.fileName = "old.png";
    item.fileURL = old;
    next.items.append(item);
    state.setHistory(next);

    // Three requests without an event loop turn between them: the first starts a pass, the second
    // queues one, the third shares the queued one.
    auto first = state.historyFlows().runHousekeeping(false);
    auto second = state.historyFlows().runHousekeeping(true);
    auto third = state.historyFlows().runHousekeeping(false);
    EXPECT_TRUE(state.historyFlows().isHousekeeping());
    // Read the moment the first pass ends: the queued one has not run yet.
    std::optional<bool> secondDoneWithFirst;
    // Launched as Sync, the continuation runs right as the first future finishes, not in a later
    // turn when the queued pass might be done too. The optional stays empty if it never ran, which
    // also fails the comparison with false.
    auto noted = first.then(QtFuture::Launch::Sync, [&](const HousekeepingReport &) {
        secondDoneWithFirst = second.isFinished();
    });
    // The third request joins the pass queued behind the running one.
    const HousekeepingReport firstReport = settled(first);
    EXPECT_EQ(secondDoneWithFirst, false);
    const HousekeepingReport secondReport = settled(second);
    ASSERT_TRUE(third.isFinished());
    EXPECT_EQ(settled(third), secondReport);

    // The expired capture moved once, by the first pass; the queued pass
    // started from what the first left and found nothing more.
    EXPECT_EQ(slowMoves, 1);
    EXPECT_EQ(firstReport.expiredEntries, 1);
    EXPECT_EQ(firstReport.trashedFiles, 1);
    EXPECT_EQ(secondReport.expiredEntries, 0);
    EXPECT_EQ(secondReport.keptFiles, 0);
    // The notice is that of the queued pass, requested with true; the third request joining it
    // with false does not silence it.
    EXPECT_EQ(state.lastCaptureNotice().value_or(""), secondReport.summary());
    EXPECT_EQ(state.history().items.size(), 1);
}

}  // namespace
