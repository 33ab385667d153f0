#include "common/SmallDisk.h"
#include "shared/FileOps.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>
#include <utime.h>

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

QStringList entriesOf(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral(".filler"));
    return names;
}

auto writeBytes(const QByteArray &bytes)
{
    return [bytes](QIODevice &out) { return out.write(bytes) == bytes.size(); };
}

TEST(AtomicWrite, AFullDiskKeepsTheOldFileAndTheNextWriteSucceeds)
{
    QTemporaryDir tmp;
    const QString folder = tmp.filePath("data");
    SmallDisk disk(folder, 256 * 1024);
    ASSERT_TRUE(disk.mounted()) << disk.skipReason().toStdString();
    const QString file = folder + "/history.json";
    const QByteArray old = QByteArray("{\"items\":[],\"retentionDays\":7}");
    ASSERT_TRUE(fileops::writeAtomically(file, old));
    ASSERT_TRUE(::chmod(QFile::encodeName(file).constData(), 0640) == 0);
    ASSERT_TRUE(disk.fill());

    // Small and large writes alike: no size fits, none replaces the file.
    for (const qsizetype size : {qsizetype(10), qsizetype(5000), qsizetype(300 * 1024)}) {
        const auto written = fileops::writeAtomically(file, QByteArray(size, 'n'));
        ASSERT_FALSE(written) << size;
        EXPECT_EQ(written.error(), FileError::noSpace) << size;
        EXPECT_EQ(bytesOf(file), old) << size;
        EXPECT_EQ(entriesOf(folder), QStringList{"history.json"}) << size;  // no temporary file left
    }

    disk.release();
    const QByteArray next(5000, 'y');
    ASSERT_TRUE(fileops::writeAtomically(file, next));
    EXPECT_EQ(bytesOf(file), next);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // the replacement keeps the permissions
    EXPECT_EQ(entriesOf(folder), QStringList{"history.json"});
}

TEST(AtomicWrite, ARecordGetsPlainPermissionsAUserDocumentKeepsItsMode)
{
    QTemporaryDir tmp;
    const struct Umask {
        mode_t old = ::umask(027);
        ~Umask() { ::umask(old); }
    } umask027;
    const struct {
        const char *what;
        bool userDocument;
        std::optional<mode_t> existing;  // none: no file yet
        mode_t expected;
    } cases[] = {
        {"a new record", false, std::nullopt, 0644},
        {"a replaced record drops set-id bits", false, 04750, 0750},
        {"a replaced record keeps its permissions", false, 0600, 0600},
        {"a new document follows the umask", true, std::nullopt, 0640},
        {"a replaced document keeps its whole mode", true, 04750, 04750},
        {"a replaced private document stays private", true, 0600, 0600},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString file = tmp.filePath(QString::number(++n));
        if (c.existing) {
            ASSERT_TRUE(fileops::writeAtomically(file, "old")) << c.what;
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), *c.existing), 0) << c.what;
        }
        ASSERT_TRUE(fileops::writeAtomically(file, "new", {.userDocument = c.userDocument})) << c.what;
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0) << c.what;
        EXPECT_EQ(st.st_mode & 07777, c.expected) << c.what;
        EXPECT_EQ(bytesOf(file), "new") << c.what;
    }
    EXPECT_EQ(entriesOf(tmp.path()).size(), qsizetype(std::size(cases)));  // no temporary file left
}

TEST(NewFile, AFullDiskLeavesNoFileUnderAnyName)
{
    QTemporaryDir tmp;
    const QString folder = tmp.filePath("pictures");
    SmallDisk disk(folder, 256 * 1024);
    ASSERT_TRUE(disk.mounted()) << disk.skipReason().toStdString();
    ASSERT_TRUE(disk.fill());
    const auto written = fileops::writeNewFile(folder + "/Shot.png", writeBytes(QByteArray(64 * 1024, 'p')));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), FileError::noSpace);
    EXPECT_EQ(entriesOf(folder), QStringList());
}

TEST(NewFile, TheNameAppearsOnlyWithTheWholeContent)
{
    QTemporaryDir tmp;
    const QString desired = tmp.filePath("Shot.png");
    QStringList seenWhileWriting;
    const auto written = fileops::writeNewFile(desired, [&](QIODevice &out) {
        const bool ok = out.write(QByteArray(1000, 'a')) == 1000;
        seenWhileWriting = entriesOf(tmp.path());
        return ok && out.write(QByteArray(1000, 'b')) == 1000;
    });
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, desired);
    // While the bytes were coming only a hidden temporary file existed.
    ASSERT_EQ(seenWhileWriting.size(), 1);
    EXPECT_TRUE(seenWhileWriting[0].startsWith(".Shot.png.")) << seenWhileWriting[0].toStdString();
    EXPECT_EQ(bytesOf(desired), QByteArray(1000, 'a') + QByteArray(1000, 'b'));
    EXPECT_EQ(entriesOf(tmp.path()), QStringList{"Shot.png"});

    // A failing encoder leaves nothing at all.
    EXPECT_FALSE(fileops::writeNewFile(tmp.filePath("Broken.png"), [](QIODevice &out) {
        out.write("half");
        return false;
    }));
    EXPECT_EQ(entriesOf(tmp.path()), QStringList{"Shot.png"});
}

TEST(NewFile, TakenNamesAreCountedOnThenAnUpperCaseIdentifierIsUsed)
{
    QTemporaryDir tmp;
    const QString desired = tmp.filePath("Shot.png");
    for (const char *taken : {"Shot.png", "Shot-2.png"}) {
        QFile f(tmp.filePath(taken));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    const auto third = fileops::writeNewFile(desired, writeBytes("new"));
    ASSERT_TRUE(third);
    EXPECT_EQ(*third, tmp.filePath("Shot-3.png"));
    EXPECT_EQ(bytesOf(tmp.filePath("Shot.png")), "mine");
    EXPECT_EQ(bytesOf(tmp.filePath("Shot-2.png")), "mine");

    // Every name up to "-10000" taken.
    for (int n = 4; n <= 10000; ++n) {
        QFile f(fileops::numberedPath(desired, n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << n;
    }
    const auto fallback = fileops::writeNewFile(desired, writeBytes("uuid"));
    ASSERT_TRUE(fallback);
    const QString name = QFileInfo(*fallback).fileName();
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.png$").match(name).hasMatch())
        << name.toStdString();
    EXPECT_EQ(bytesOf(*fallback), "uuid");
    EXPECT_EQ(entriesOf(tmp.path()).size(), 10001);  // nothing hidden left over
}

TEST(TemporaryFiles, OnlyOurOldHiddenFilesAreSwept)
{
    QTemporaryDir tmp;
    const auto make = [&](const QString &name, qint64 ageSeconds) {
        const QString path = tmp.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        struct utimbuf times {};
        times.actime = times.modtime = time(nullptr) - ageSeconds;
        ::utime(QFile::encodeName(path).constData(), &times);
        return path;
    };
    make(".Shot.png.vellumark-tmp-Ab12Cd", 60);         // a crash left it: goes
    make(".history.json.vellumark-tmp-zzzzzz", 60);     // goes
    make(".Shot.png.vellumark-tmp-Fresh1", -5);          // written by this run: stays
    make(".Shot.png.other-Ab12Cd", 60);                  // not ours: stays
    make("Shot.png.vellumark-tmp-Ab12Cd", 60);           // not hidden: stays
    QDir().mkpath(tmp.filePath(".dir.vellumark-tmp-aaaaaa"));
    ASSERT_TRUE(QFile::link(make("target", 60), tmp.filePath(".link.vellumark-tmp-bbbbbb")));

    const QDateTime started = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(fileops::sweepTemporaryFiles(tmp.path(), started), 2);
    QStringList left = entriesOf(tmp.path());
    left.sort();
    EXPECT_EQ(left, QStringList({".Shot.png.other-Ab12Cd", ".Shot.png.vellumark-tmp-Fresh1", ".dir.vellumark-tmp-aaaaaa",
                                 ".link.vellumark-tmp-bbbbbb", "Shot.png.vellumark-tmp-Ab12Cd", "target"}));
}

}  // namespace
