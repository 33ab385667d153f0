/*
 * Runs capture housekeeping and the history writer on real files inside a test desktop, and skips
 * elsewhere. An expired capture travels from the history store, which drops it and hands it back,
 * through the list of companion names to the Trash, where both the file and its info record are
 * checked. Orphaned companions take another path: they are deleted outright, and just when they
 * carry a marker. The remaining tests cover symbolic links, absent files and where the history
 * index is written.
 */
#include "history/CaptureHousekeeping.h"
#include "history/Fixtures.h"
#include "history/HistoryIndexWriter.h"
#include "history/HistoryStore.h"
#include "capture/CaptureFolders.h"
#include "platform/Trash.h"

#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace historytest;
namespace hk = CaptureHousekeeping;

namespace {

QString trashFolder() { return qEnvironmentVariable("XDG_DATA_HOME") + "/Trash"; }

// Gives an empty string if the record can't be opened, so the caller's text checks fail with the
// file's name.
QString trashInfo(const QString &name)
{
    QFile f(trashFolder() + "/info/" + name + ".trashinfo");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class DesktopTrash : public ::testing::Test {
protected:
    // Skipping here keeps the test body from running at all, so pictures is set whenever a test
    // uses it.
    void SetUp() override
    {
        // Only inside the throw-away desktop: never the real Trash.
        if (qEnvironmentVariable("VELLUMARK_TEST_DESKTOP") != "1") GTEST_SKIP() << "needs the test desktop";
        pictures = QDir::homePath() + "/Pictures/Vellumark";
        ASSERT_TRUE(QDir().mkpath(pictures));
    }
    QString pictures;
};

}  // namespace

TEST_F(DesktopTrash, ExpiredCaptureAndItsCompanionsGoToTheTrash)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString capture = pictures + "/Rec 2025.mp4";
    ASSERT_TRUE(writeFile(capture, "movie"));
    // Companions are picked by position, so this test depends on the order of the list. Two of
    // them are created; the others stay absent on purpose.
    const QStringList companions = hk::companionFileURLs(capture);
    ASSERT_TRUE(writeFile(companions[1], "camera"));   // -webcam.mp4
    ASSERT_TRUE(writeFile(companions[3], "{}"));       // -subs.json
    const QString fresh = pictures + "/Fresh.png";
    ASSERT_TRUE(writeFile(fresh));

    HistoryStore store;
    // One day is 86400 seconds. The old item is one second past it and the recent one is one
    // second short. All times derive from the same now, so the test's own running time can't tip
    // the result.
    store.retentionDays = 1;
    HistoryItem old;
    old.id = QUuid::createUuid();
    old.kind = CaptureKind::recording;
    old.createdAt = now.addSecs(-86401);
    old.fileName = "Rec 2025.mp4";
    old.fileURL = capture;
    HistoryItem recent = old;
    recent.id = QUuid::createUuid();
    recent.createdAt = now.addSecs(-86399);
    recent.fileURL = fresh;
    store.items = {recent, old};

    const QList<HistoryItem> expired = store.pruneExpired(now);
    ASSERT_EQ(expired.size(), 1);
    QStringList files;
    // Companions must be listed from the expired items, since pruneExpired has already taken those
    // out of the store. The files themselves are untouched until trashFiles runs.
    for (const HistoryItem &item : expired) files << *item.fileURL << hk::companionFileURLs(*item.fileURL);
    const hk::TrashOutcome out = hk::trashFiles(files);
    // Three is the movie, the camera file and the subtitles. Companion names with no file behind
    // them count neither as moved nor as failed.
    EXPECT_EQ(out.moved, 3);
    EXPECT_TRUE(out.notMoved.isEmpty());

    for (const QString &name : {QStringLiteral("Rec 2025.mp4"), QStringLiteral("Rec 2025-webcam.mp4"),
                                QStringLiteral("Rec 2025-subs.json")}) {
        EXPECT_FALSE(exists(pictures + '/' + name)) << name.toStdString();
        EXPECT_TRUE(exists(trashFolder() + "/files/" + name)) << name.toStdString();
        const QString info = trashInfo(name);
        EXPECT_TRUE(info.startsWith("[Trash Info]\n")) << name.toStdString();
        EXPECT_TRUE(info.contains("DeletionDate=")) << name.toStdString();
    }
    QFile moved(trashFolder() + "/files/Rec 2025.mp4");
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), "movie");
    EXPECT_TRUE(exists(fresh));
    ASSERT_EQ(store.items.size(), 1);
    EXPECT_EQ(store.items[0].fileURL, fresh);
}

TEST_F(DesktopTrash, MarkedOrphanIsRemovedUnmarkedNever)
{
    // Support for extended attributes depends on the file system, so the probe is made in the same
    // folder the test uses, and removed before the clean-up is measured.
    const QString probe = pictures + "/probe";
    ASSERT_TRUE(writeFile(probe));
    if (!fileops::setCompanionMarker(probe)) GTEST_SKIP() << "no user extended attributes here";
    QFile::remove(probe);

    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString marked = pictures + "/Gone-pip.json";
    const QString unmarked = pictures + "/Mine-pip.json";
    ASSERT_TRUE(writeFile(marked, "{}"));
    ASSERT_TRUE(writeFile(unmarked, "{}"));
    ASSERT_TRUE(fileops::setCompanionMarker(marked));
    // Times are set last, because writing the file again would refresh them. The marked file is
    // 1200 seconds old against a limit of 900. The unmarked one is 30 days old, so age can't be
    // what saves it: the missing marker is.
    ASSERT_TRUE(setModified(marked, now.addSecs(-1200)));
    ASSERT_TRUE(setModified(unmarked, now.addSecs(-86400 * 30)));

    const hk::DeleteOutcome out = hk::deleteFiles(hk::expiredCompanionFiles(pictures, now, 900));
    EXPECT_EQ(out.count, 1);
    // Two bytes is the length of "{}", the one file deleted.
    EXPECT_EQ(out.bytes, 2);
    EXPECT_FALSE(exists(marked));
    EXPECT_TRUE(exists(unmarked));
}

TEST_F(DesktopTrash, ALinkGoesToTheTrashNotWhatItPointsTo)
{
    // The target lies outside the pictures folder, so following the link would take away a file
    // that is no capture.
    const QString target = QDir::homePath() + "/precious.txt";
    ASSERT_TRUE(writeFile(target, "keep"));
    const QString link = pictures + "/Shot-link.png";
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_EQ(hk::trashFiles({link}).moved, 1);
    EXPECT_FALSE(exists(link));
    EXPECT_TRUE(exists(target));
    EXPECT_TRUE(QFileInfo(trashFolder() + "/files/Shot-link.png").isSymLink());
}

TEST_F(DesktopTrash, AbsentFilesAreSkipped)
{
    // Nothing to move: reported, nothing created.
    EXPECT_EQ(trash::moveToTrash(pictures + "/absent.png").error(), FileError::notFound);
    // The single-file call reports notFound, but the batch call treats an absent file as nothing
    // to do, so it doesn't show up in notMoved.
    const hk::TrashOutcome none = hk::trashFiles({pictures + "/absent.png"});
    EXPECT_EQ(none.moved, 0);
    EXPECT_TRUE(none.notMoved.isEmpty());
}

TEST_F(DesktopTrash, HistoryLivesInTheDataFolderNeverInTheTemporaryOne)
{
    const QString root = makeLibraryRoot();
    EXPECT_EQ(root, qEnvironmentVariable("XDG_DATA_HOME") + "/Vellumark");
    const auto temp = hk::temporaryFolder();
    ASSERT_TRUE(temp);
    EXPECT_FALSE(root.startsWith(*temp));
    // Clears what earlier runs left, so loadHistory meets no file and must return the empty store.
    // The folder is gone too, so it has to be created again before the write below can succeed.
    QDir(root).removeRecursively();

    HistoryIndexWriter writer(root + '/' + kHistoryFileName);
    EXPECT_EQ(writer.loadHistory(), HistoryStore::empty());
    writer.enqueue(HistoryStore{{}, 3});
    // Writes are queued, so flush must come before the file is opened; without it the read could
    // run ahead of the write.
    writer.flush();
    // The name is spelled out here instead of using kHistoryFileName, so changing the constant
    // would fail the test.
    QFile written(root + "/history.json");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(HistoryStore::decode(written.readAll()), (HistoryStore{{}, 3}));
}
