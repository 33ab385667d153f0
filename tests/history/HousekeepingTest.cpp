/*
 * Checks which files the housekeeping picks for removal, what happens when they are deleted or
 * trashed, and how the result is worded. The name and summary tests work on plain strings. The
 * fixture tests build a real folder whose files get modification times counted back from the fixed
 * kNow, so the age limit passed to a scan decides the same way on any day. Scans return paths,
 * which a separate call to deleteFiles removes; trashFiles takes the actual move as a callback, so
 * no real trash is needed. Symbolic links are planted to show that nothing behind them is touched.
 */
#include "common/TestNamespaces.h"
#include "history/CaptureHousekeeping.h"
#include "shared/CompanionFiles.h"
#include "history/Fixtures.h"
#include "history/HousekeepingReport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace historytest;
namespace hk = CaptureHousekeeping;

namespace {

// A fixed moment passed to the scans in place of the clock, so ages are exact to the second and
// the boundary cases can't drift while the test runs.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1750000000, Qt::UTC);

// Reduces paths to file names, because the temporary root differs in each run.
QStringList names(const QStringList &paths)
{
    QStringList out;
    for (const QString &p : paths) out << QFileInfo(p).fileName();
    return out;
}

class HousekeepingFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        root = m_dir.path();
        // Probe whether this file system takes user extended attributes.
        const QString probe = root + "/probe";
        ASSERT_TRUE(writeFile(probe));
        // The marker needs user extended attributes, which some file systems don't offer; tests
        // that depend on it look at this flag.
        xattrs = fileops::setCompanionMarker(probe);
        // Removed so that scans of root see just what a test puts there.
        QFile::remove(probe);
    }
    // A file `ageSeconds` old, optionally carrying the companion marker.
    QString file(const QString &relative, qint64 ageSeconds, bool marked = false, const QByteArray &bytes = "x")
    {
        const QString path = root + '/' + relative;
        // Makes missing parent folders, so a test can name a nested path directly.
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(writeFile(path, bytes));
        if (marked) {
            EXPECT_TRUE(fileops::setCompanionMarker(path));
        }
        // Comes last because writing the file sets its modification time to the present.
        EXPECT_TRUE(setModified(path, kNow.addSecs(-ageSeconds)));
        return path;
    }
    QTemporaryDir m_dir;
    QString root;
    bool xattrs = false;
};

}  // namespace

TEST(CompanionNames, FiveFilesBesideTheCapture)
{
    EXPECT_EQ(hk::companionFileURLs("/p/Shot.png"),
              QStringList({"/p/Shot.vellumark", "/p/Shot-webcam.mp4", "/p/Shot-pip.json", "/p/Shot-subs.json",
                           "/p/Shot-pipvideo.png"}));
    // Without an extension the picture-in-picture video falls back to mp4; for Shot.png above it
    // takes the capture's own png.
    EXPECT_EQ(hk::companionFileURLs("/p/clip").last(), "/p/clip-pipvideo.mp4");
    // Just the last extension is cut off, so a.b.MOV has the stem a.b.
    EXPECT_EQ(hk::companionFileURLs("/p/a.b.MOV")[1], "/p/a.b-webcam.mp4");
    EXPECT_EQ(companionfiles::webcamSidecarURL("/v/Rec.mp4"), "/v/Rec-webcam.mp4");
    EXPECT_EQ(companionfiles::pipEditSidecarURL("/v/Rec.mp4"), "/v/Rec-pip.json");
    EXPECT_EQ(companionfiles::subtitlesSidecarURL("/v/Rec.mp4"), "/v/Rec-subs.json");
}

// The reverse of the naming above: the suffix and extension are matched without regard to case,
// while the stem keeps its spelling. A bare "-webcam.mp4" gives an empty stem, which is not the
// same as nullopt, the answer for a name that is no companion. In "talk-edited-pipvideo.m4v" just
// the last suffix goes, leaving "talk-edited".
TEST(CompanionNames, StemOfACompanion)
{
    const std::vector<std::pair<QString, std::optional<QString>>> cases = {
        {"Rec-Webcam.MP4", "Rec"}, {"a-pipvideo.mov", "a"},  {"notes.VELLUMARK", "notes"},
        {"photo.png", std::nullopt}, {"x-subs.json", "x"},   {"x-pip.json", "x"},
        {"x-pipvideo.png", std::nullopt}, {"-webcam.mp4", ""}, {"talk-edited-pipvideo.m4v", "talk-edited"},
        {"talk-edited-pipvideo.gif", "talk-edited"},
    };
    for (const auto &[name, stem] : cases) {
        EXPECT_EQ(hk::companionStem(name), stem) << name.toStdString();
    }
}

TEST(CompanionNames, AnyFileOfTheStemOwnsIt)
{
    // The name "d" has no extension and still counts as a capture of that stem, while
    // "f-webcam.mp4" doesn't make "f" owned.
    const QSet<QString> names = {"Clip.MOV", "b.mkv", "C.m4v", "d", "e.vellumark", "f-webcam.mp4"};
    EXPECT_TRUE(hk::stemHasCapture("Clip", names));
    EXPECT_TRUE(hk::stemHasCapture("clip", names));
    EXPECT_TRUE(hk::stemHasCapture("b", names));
    EXPECT_TRUE(hk::stemHasCapture("c", names));
    EXPECT_TRUE(hk::stemHasCapture("d", names));
    EXPECT_FALSE(hk::stemHasCapture("e", names));  // a project file is a companion, not a capture
    EXPECT_FALSE(hk::stemHasCapture("f", names));
}

TEST(HousekeepingSummary, Texts)
{
    struct Case {
        HousekeepingReport report;
        const char *text;
    };
    // As the texts show, the third number counts cleaned files, the fourth their bytes, the fifth
    // files moved to the Trash and the sixth those kept. Bytes without a count, as in the 500
    // case, still mean nothing was done. Kilobytes are cut to whole numbers: 5000 / 1024 is 4.88
    // and reads 4 KB. Megabytes are rounded to one decimal: 3984588 / 1048576 is just under 3.8
    // and reads 3.8 MB.
    const std::vector<Case> cases = {
        {{}, "Nothing to clean up."},
        {{0, 0, 0, 500, 0}, "Nothing to clean up."},
        {{0, 0, 3, 5000, 1}, "Cleaned 3 files (4 KB). Moved 1 expired file to the Trash."},
        {{0, 0, 0, 0, 2}, "Moved 2 expired files to the Trash."},
        {{0, 1, 0, 0, 0}, "Cleaned 0 files (0 B)."},
        {{0, 0, 1, 1048576, 0}, "Cleaned 1 file (1.0 MB)."},
        {{0, 0, 1, 1023, 0}, "Cleaned 1 file (1023 B)."},
        {{0, 0, 2, 1024, 0}, "Cleaned 2 files (1 KB)."},
        {{0, 0, 4, 3984588, 0}, "Cleaned 4 files (3.8 MB)."},
        // Captures the Trash refused are said, never hidden behind "nothing".
        {{0, 0, 0, 0, 0, 1}, "Kept 1 expired file that couldn’t be moved to the Trash."},
        {{2, 0, 0, 0, 2, 3}, "Moved 2 expired files to the Trash. Kept 3 expired files that couldn’t be moved to the Trash."},
    };
    for (const Case &c : cases) EXPECT_EQ(c.report.summary(), QString::fromUtf8(c.text)) << c.text;
}

// A companion is listed when it carries the marker, is older than 900 seconds and no capture in
// the folder shares its stem. Each file below meets or misses one of these conditions, so a rule
// that is dropped shows up as an extra name.
TEST_F(HousekeepingFolder, StaleCompanionsWhoseCaptureIsGone)
{
    if (!xattrs) GTEST_SKIP() << "no user extended attributes on this file system";
    file("Rec.mp4", 3600);
    file("Rec-webcam.mp4", 1200, true);              // owned: stays
    file("Lone-webcam.mp4", 1200, true);             // orphan, 20 minutes: listed
    file("Lone-pip.json", 1200, true);               // listed
    file("Plain-webcam.mp4", 1200, false);           // not marked: never
    file("Young-webcam.mp4", 600, true);             // 10 minutes: too young
    file("Edge-subs.json", 900, true);               // exactly the minimum age: not older
    file("Imported.MOV", 3600);
    file("Imported-pip.json", 1200, true);           // any extension, any case owns it
    file("clip.mkv", 3600);
    // Owned by clip.mkv although the case differs, on a file system where both spellings can
    // exist.
    file("CLIP-subs.json", 1200, true);
    file("movie.m4v", 3600);
    file("movie-pipvideo.mov", 1200, true);
    file("Proj.vellumark", 1200, true);              // both companions, no capture: both go
    file("Proj-webcam.mp4", 1200, true);
    file(".Hidden-webcam.mp4", 1200, true);
    QDir(root).mkdir("Folder-pip.json");

    QStringList listed = names(hk::expiredCompanionFiles(root, kNow, 900));
    // The order of a folder listing isn't fixed, so names are sorted first. Plain character order
    // puts "Proj-webcam" before "Proj.vellumark", as '-' comes before '.'.
    listed.sort();
    EXPECT_EQ(listed, QStringList({"Lone-pip.json", "Lone-webcam.mp4", "Proj-webcam.mp4", "Proj.vellumark"}));
}

TEST_F(HousekeepingFolder, CaptureScanSkipsWhatMustStay)
{
    const QString kept = file("protected.png", 5000);
    file("history.json", 5000);
    file(".hidden.png", 5000);
    file("old.png", 5000);
    file("edge.png", 900);
    file("new.png", 10);
    QDir(root).mkdir("folder");
    // Made as old as the expired files, so its age can't be the reason it is skipped.
    setModified(root + "/folder", kNow.addSecs(-5000));
    ASSERT_EQ(::symlink("/", QFile::encodeName(root + "/link").constData()), 0);
    setModified(root + "/link", kNow.addSecs(-5000));

    // The doubled slash checks that protected paths are normalised before they are compared; a
    // plain string match would list protected.png for removal.
    QStringList listed = names(hk::expiredCaptureFiles(root, {root + "//protected.png"}, kNow, 900));
    listed.sort();
    EXPECT_EQ(listed, QStringList({"link", "old.png"}));  // the link itself, never what it points to
    EXPECT_TRUE(exists(kept));
}

TEST_F(HousekeepingFolder, UnlistableFolderYieldsNothing)
{
    const QString notAFolder = file("plain", 5000);
    // A minimum age of 0 here and below means an empty result can't be explained by files being
    // too young.
    EXPECT_TRUE(hk::expiredCaptureFiles(notAFolder, {}, kNow, 0).isEmpty());
    EXPECT_TRUE(hk::expiredCompanionFiles(root + "/absent", kNow, 0).isEmpty());
    // Mode bits don't stop a privileged user, for whom the locked folder would stay readable and
    // the checks below would prove nothing.
    ASSERT_TRUE(testnamespaces::permissionsBite()) << testnamespaces::unavailableReason().toStdString();
    file("locked/a-webcam.mp4", 5000, xattrs);
    file("locked/old.png", 5000);
    ASSERT_EQ(::chmod(QFile::encodeName(root + "/locked").constData(), 0), 0);
    EXPECT_TRUE(hk::expiredCaptureFiles(root + "/locked", {}, kNow, 0).isEmpty());
    // The mode is restored after this check, so the temporary folder can be entered and removed at
    // the end.
    EXPECT_TRUE(hk::expiredCompanionFiles(root + "/locked", kNow, 0).isEmpty());
    ::chmod(QFile::encodeName(root + "/locked").constData(), 0700);
}

// The limit is 1800 seconds: 31 minutes is 1860 and expires, 29 minutes is 1740 and stays. Inside
// the Vellumark folder old files are found at any depth, while beside it entries with the ASR
// prefix count in either case and a matching folder is listed as a whole, without its inner file.
TEST_F(HousekeepingFolder, TemporaryFilesWithoutFollowingLinks)
{
    file("tmp/Vellumark/a/b/deep.m4a", 31 * 60);
    file("tmp/Vellumark/recent.m4a", 29 * 60);
    file("tmp/Vellumark/.hidden", 31 * 60);
    file("tmp/Vellumark-ASR-x.m4a", 31 * 60);
    file("tmp/vellumark-asr-dir/inner", 31 * 60);
    // Set after the inner file is made, because creating an entry updates the folder's own
    // modification time.
    setModified(root + "/tmp/vellumark-asr-dir", kNow.addSecs(-31 * 60));
    file("tmp/unrelated.m4a", 31 * 60);
    const QString outside = file("outside/precious.txt", 99999);
    ASSERT_EQ(::symlink(QFile::encodeName(root + "/outside").constData(),
                        QFile::encodeName(root + "/tmp/Vellumark/link").constData()), 0);

    const QStringList found = hk::expiredTemporaryFiles(kNow, root + "/tmp", 1800);
    QStringList listed = names(found);
    listed.sort();
    EXPECT_EQ(listed, QStringList({"Vellumark-ASR-x.m4a", "deep.m4a", "vellumark-asr-dir"}));
    const hk::DeleteOutcome deleted = hk::deleteFiles(found);
    EXPECT_EQ(deleted.count, 3);
    EXPECT_FALSE(exists(root + "/tmp/vellumark-asr-dir"));
    EXPECT_TRUE(exists(outside));
    EXPECT_TRUE(exists(root + "/tmp/Vellumark/recent.m4a"));

    // The product folder itself being a link: not followed.
    const QString tmp2 = root + "/tmp2";
    QDir().mkpath(tmp2);
    ASSERT_EQ(::symlink(QFile::encodeName(root + "/outside").constData(), QFile::encodeName(tmp2 + "/Vellumark").constData()), 0);
    // precious.txt is far older than the limit of 0, so following the link would put it in the
    // list.
    EXPECT_TRUE(hk::expiredTemporaryFiles(kNow, tmp2, 0).isEmpty());
}

TEST_F(HousekeepingFolder, DeleteCountsEachExistingPathOnce)
{
    const QString a = file("a.bin", 0, false, QByteArray(1000, 'a'));
    const QString b = file("b.bin", 0, false, QByteArray(24, 'b'));
    const QString target = file("keep/target.txt", 0);
    QDir().mkpath(root + "/tree/sub");
    writeFile(root + "/tree/sub/f");
    ASSERT_EQ(::symlink(QFile::encodeName(root + "/keep").constData(), QFile::encodeName(root + "/tree/sub/link").constData()), 0);
    // The repeated a counts once, the absent path not at all, and the tree as one whatever it
    // holds: a, b and tree make 3.
    const hk::DeleteOutcome out = hk::deleteFiles({a, a, b, root + "/none", root + "/tree"});
    EXPECT_EQ(out.count, 3);
    // a and b alone give 1000 + 24 = 1024 bytes; a lower bound leaves room for what the tree adds.
    EXPECT_GE(out.bytes, 1024);
    EXPECT_FALSE(exists(a));
    EXPECT_FALSE(exists(root + "/tree"));
    // The tree held a link to this file's folder; deleting the tree removes the link and leaves
    // its target.
    EXPECT_TRUE(exists(target));
}

TEST_F(HousekeepingFolder, WhatCannotBeTrashedStaysAndIsReported)
{
    const QString a = file("a.png", 0);
    const QString b = file("b.png", 0);
    QStringList tried;
    // A trash that refuses b (as on a volume without one) and takes a.
    const hk::TrashOutcome out = hk::trashFiles({a, b, a, root + "/missing.png"},
                                                [&](const QString &path) -> std::expected<void, FileError> {
                                                    tried << path;
                                                    if (path == b) return std::unexpected(FileError::permissionDenied);
                                                    if (!QFile::rename(path, path + ".trashed"))
                                                        return std::unexpected(FileError::failed);
                                                    return {};
                                                });
    // The mover is called once for each existing path: the second a and the missing file never
    // reach it. A refusal for b is recorded without ending the run.
    EXPECT_EQ(tried, QStringList({a, b}));
    EXPECT_EQ(out.moved, 1);
    EXPECT_EQ(out.notMoved, QStringList({b}));
    EXPECT_TRUE(exists(b));
}
