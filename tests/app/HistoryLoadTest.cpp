#include "AppFixture.h"

#include "history/HistoryStore.h"
#include "shared/FileOps.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <sys/stat.h>
#include <utime.h>

namespace {

HistoryItem entry(const QString &file, qint64 ageSeconds)
{
    HistoryItem item;
    item.id = QUuid::createUuid();
    item.createdAt = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - ageSeconds, Qt::UTC);
    item.fileName = QFileInfo(file).fileName();
    item.fileURL = file;
    item.pixelWidth = 4;
    item.pixelHeight = 3;
    return item;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList namesIn(const HistoryStore &store)
{
    QStringList names;
    for (const HistoryItem &item : store.items) names << item.fileName;
    return names;
}

// A file that was last changed an hour ago: old enough for any clean-up.
void writeOldFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("png");
    f.close();
    const time_t hourAgo = time(nullptr) - 3600;
    const utimbuf times{hourAgo, hourAgo};
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

class HistoryLoad : public AppFixture {
protected:
    // A history of the given files, newest first, written as an earlier run
    // left it (its one-time retention move already made).
    void writeHistory(const QStringList &files)
    {
        HistoryStore store;
        qint64 age = 60;
        for (const QString &file : files) {
            writeOldFile(file);
            store.items << entry(file, age += 60);
        }
        QDir().mkpath(path("library"));
        ASSERT_TRUE(fileops::writeAtomically(path("library/history.json"), *HistoryStore::encode(store)));
        defaults->setBool(kRetentionKeepForeverMigratedKey, true);
    }
    QString shot(const QString &name) const { return path("Pictures/Vellumark/" + name); }
};

}  // namespace

TEST_F(HistoryLoad, TheFileIsReadAfterStartAndTheHistoryFillsIn)
{
    writeHistory({shot("one.png"), shot("two.png"), shot("three.png")});
    AppState state(dependencies());
    QSignalSpy loaded(&state.historyFlows(), &HistoryFlows::loaded);
    // Construction never reads the file: the window comes up first.
    EXPECT_FALSE(state.historyFlows().isLoaded());
    EXPECT_TRUE(state.history().items.isEmpty());

    ASSERT_TRUE(historyLoaded(state));
    EXPECT_EQ(namesIn(state.history()), (QStringList{"one.png", "two.png", "three.png"}));
    EXPECT_EQ(loaded.count(), 1);
}

TEST_F(HistoryLoad, CapturesMadeWhileTheFileIsReadJoinItsEntries)
{
    const QByteArray before = [&] {
        writeHistory({shot("old-a.png"), shot("old-b.png")});
        return readFile(path("library/history.json"));
    }();
    AppState state(dependencies());
    ASSERT_FALSE(state.historyFlows().isLoaded());
    // A new capture, then an entry for a file the history already lists.
    state.historyFlows().addCapture(entry(shot("new.png"), 0));
    HistoryItem replacing = entry(shot("old-a.png"), 0);
    replacing.fileName = QStringLiteral("old-a again.png");
    state.historyFlows().addHistoryItem(replacing);
    // Nothing is written without the entries still being read.
    state.historyFlows().writer().flush();
    EXPECT_EQ(readFile(path("library/history.json")), before);

    ASSERT_TRUE(historyLoaded(state));
    EXPECT_EQ(namesIn(state.history()), (QStringList{"old-a again.png", "new.png", "old-b.png"}));
    state.historyFlows().writer().flush();
    const auto written = HistoryStore::decode(readFile(path("library/history.json")));
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, state.history());
}

TEST_F(HistoryLoad, ACleanUpPassAskedForBeforeTheFileIsReadSparesItsEntries)
{
    // Our own folder, inside the library: a pass there sweeps whatever old
    // file the history doesn't list. This one's name isn't a capture's, so
    // only the history says it is to be kept.
    const QString notes = path("library/Captures/notes.png");
    writeHistory({notes});
    AppStateDependencies d = dependencies();
    d.defaultCapturesDirectory = path("library/Captures");
    AppState state(std::move(d));
    ASSERT_FALSE(state.historyFlows().isLoaded());
    const HousekeepingReport report = settled(state.historyFlows().runHousekeeping(false));
    EXPECT_TRUE(state.historyFlows().isLoaded());
    EXPECT_EQ(report.deletedFiles, 0);
    EXPECT_TRUE(QFileInfo::exists(notes));
    EXPECT_EQ(namesIn(state.history()), QStringList{"notes.png"});
}

TEST_F(HistoryLoad, AnUnchangedHistoryIsNotWrittenAtStart)
{
    writeHistory({shot("kept-1.png"), shot("kept-2.png")});
    const QString file = path("library/history.json");
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
    const QByteArray bytes = readFile(file);

    auto state = makeStarted();
    // The start's clean-up pass has run over the loaded entries.
    settle(*state);
    ASSERT_TRUE(state->historyFlows().lastHousekeepingRun());
    state->historyFlows().writer().flush();
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
    // Every write replaces the file: the same one is still there.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(readFile(file), bytes);
    EXPECT_EQ(state->history().items.size(), 2);
}
