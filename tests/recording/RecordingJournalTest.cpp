/*
 * Checks that a journal folder holds one entry per recording path and that an entry can tell
 * whether its writer is still alive. The first test adds entries to a temporary folder, reads them
 * back beside a junk file, and removes them by path. The second copies an entry for this process
 * and spoils one field at a time. A writer counts as running only when process id, start time and
 * boot id all match.
 */
#include "recording/RecordingJournal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(RecordingJournal, EachRecordingHasItsOwnEntryUntilItIsRemoved)
{
    QTemporaryDir dir;
    const RecordingJournal journal(RecordingJournal::folderIn(dir.path()));
    EXPECT_TRUE(journal.entries().empty()) << "no folder yet";
    // Paths with characters a file name can't hold as they are.
    const QString first = dir.filePath(QStringLiteral("Vellumark 1/über: a.mp4"));
    const QString second = dir.filePath(QStringLiteral("b.mp4"));
    const RecordingJournalEntry a = RecordingJournalEntry::forThisProcess(first);
    ASSERT_TRUE(journal.add(a));
    ASSERT_TRUE(journal.add(RecordingJournalEntry::forThisProcess(second)));
    // Someone else's or a damaged file in the folder is passed over.
    QFile junk(journal.folder() + QStringLiteral("/junk.json"));
    // The folder exists by now because add made it; opening a file for writing would not create
    // it.
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // This is valid JSON, but it has a relative path and none of the process fields.
    junk.write("{\"path\": \"relative.mp4\"}");
    junk.close();

    auto entries = journal.entries();
    ASSERT_EQ(entries.size(), 2u);
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const auto &e) { return e.path == first; });
    ASSERT_NE(found, entries.end());
    // The expected side goes through JSON too, so the comparison covers just what the written form
    // can carry.
    EXPECT_EQ(*found, RecordingJournalEntry::fromJson(a.toJson()));
    EXPECT_EQ(found->pid, qint64(::getpid()));
    EXPECT_GT(found->processStart, 0u);
    EXPECT_FALSE(found->bootID.isEmpty());

    journal.remove(first);
    // Removing a path without an entry must leave the others alone, so one entry is still expected
    // below.
    journal.remove(dir.filePath(QStringLiteral("never-added.mp4")));
    entries = journal.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path, second);
}

TEST(RecordingJournal, OnlyTheSameProcessStillRunningCountsAsTheWriter)
{
    const RecordingJournalEntry mine = RecordingJournalEntry::forThisProcess(QStringLiteral("/tmp/x.mp4"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit so that it runs none of the exit handlers or buffered output
    // it inherited from the test program.
    if (child == 0) ::_exit(0);
    int status = 0;
    // Reaping the child matters: until then it would remain as a zombie and its id would still
    // name a process.
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    RecordingJournalEntry ended = mine, recycled = mine, otherBoot = mine, noProcess = mine;
    // The entry keeps this process's start time, so it would not match even if the child's id were
    // given out again.
    ended.pid = child;
    recycled.processStart += 1;  // the id now belongs to a later process
    otherBoot.bootID = QStringLiteral("00000000-0000-0000-0000-000000000000");
    noProcess.pid = 0;
    struct Case {
        const char *name;
        RecordingJournalEntry entry;
        bool running;
    };
    for (const Case &c : {Case{"this process", mine, true}, Case{"ended", ended, false},
                          Case{"id recycled", recycled, false}, Case{"before a reboot", otherBoot, false},
                          Case{"no process", noProcess, false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.entry.writerIsRunning(), c.running);
    }
}

}  // namespace
