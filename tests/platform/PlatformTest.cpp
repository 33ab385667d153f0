#include "platform/Displays.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include <sys/stat.h>
#include "common/QtPrinters.h"
#include <gtest/gtest.h>

namespace {

std::vector<DisplayInfo> twoMonitors()
{
    DisplayInfo left{1, "L", QRect(0, 0, 1920, 1080), {}, 1.0, true};
    DisplayInfo right{2, "R", QRect(1920, 0, 1280, 1024), {}, 1.0, false};
    std::vector<DisplayInfo> all{left, right};
    assignPointFrames(all);
    return all;
}

TEST(CoordinateSpace, PrimaryBottomLeftIsTheOrigin)
{
    const auto all = twoMonitors();
    EXPECT_EQ(all[0].frame, QRectF(0, 0, 1920, 1080));
    // The right monitor is shorter and top-aligned in X11: its bottom lies 56 points above the origin.
    EXPECT_EQ(all[1].frame, QRectF(1920, 56, 1280, 1024));

    const auto space = CoordinateSpace::fromDisplays(all);
    const QRectF px(100, 200, 300, 400);
    EXPECT_EQ(space.toPoints(px), QRectF(100, 480, 300, 400));
    EXPECT_EQ(space.toPixels(space.toPoints(px)), px);
    EXPECT_EQ(space.pointToPoints(QPointF(0, 1080)), QPointF(0, 0));
    EXPECT_EQ(space.pointToPixels(QPointF(10, 10)), QPointF(10, 1070));
}

TEST(CoordinateSpace, ScaleAndPrimaryElsewhere)
{
    DisplayInfo top{1, "T", QRect(0, 0, 800, 600), {}, 2.0, false};
    DisplayInfo primary{2, "P", QRect(0, 600, 1600, 1200), {}, 2.0, true};
    std::vector<DisplayInfo> all{top, primary};
    assignPointFrames(all);
    EXPECT_EQ(all[1].frame, QRectF(0, 0, 800, 600));
    EXPECT_EQ(all[0].frame, QRectF(0, 600, 400, 300));
}

TEST(SettingsStore, ValuesSurviveReopening)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("v.conf");
    {
        SettingsStore s(path);
        s.setData("vellumark.hotkeys.v1", R"({"a":[1,2],"b":"x/y"})");
        s.setBool("screenCapture.systemPromptShown", true);
        s.setDouble("d", 2.5);
        s.setString("general.preferences", "t");
        s.sync();
    }
    SettingsStore s(path);
    EXPECT_EQ(s.data("vellumark.hotkeys.v1"), QByteArray(R"({"a":[1,2],"b":"x/y"})"));
    EXPECT_TRUE(s.boolValue("screenCapture.systemPromptShown"));
    EXPECT_EQ(s.doubleValue("d"), 2.5);
    EXPECT_EQ(s.string("general.preferences"), QString("t"));
    EXPECT_FALSE(s.data("missing").has_value());
    s.remove("d");
    EXPECT_FALSE(s.contains("d"));
}

TEST(SettingsStore, StoresOfOneFileReadTheNewestValueAndTheFileGetsEveryChangeInOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.conf");
    const QString sameFile = dir.path() + "/./shared.conf";
    {
        auto first = std::make_unique<SettingsStore>(path);
        SettingsStore second(sameFile);
        // Interleaved through both stores, many times over, so the file's
        // writer is mid-write while later changes come in.
        for (int i = 0; i < 200; ++i) {
            first->setInt("counter", i);
            EXPECT_EQ(second.intValue("counter"), i);
            second.setString("group/text", QString::number(i));
            first->remove("group");
            EXPECT_FALSE(second.contains("group/text")) << i;
            second.setString("group/text", QStringLiteral("last %1").arg(i));
            EXPECT_EQ(first->string("group/text"), QStringLiteral("last %1").arg(i));
        }
        first->setBool("onlyInFirst", true);
        first.reset();  // let go without a sync: what it changed is still written
        EXPECT_TRUE(second.boolValue("onlyInFirst"));
        second.setDouble("late", 1.5);
    }
    QSettings file(path, QSettings::IniFormat);
    EXPECT_EQ(file.value("counter").toInt(), 199);
    EXPECT_EQ(file.value("group/text").toString(), QStringLiteral("last 199"));
    EXPECT_EQ(file.value("onlyInFirst").toString(), QStringLiteral("true"));
    EXPECT_EQ(file.value("late").toDouble(), 1.5);
}

TEST(SettingsStore, AStoreOpenedLaterReadsWhatAnotherProgramWroteWhileTheFileWasOpen)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("open.conf");
    SettingsStore held(path);
    held.setString("mine", "kept");
    held.sync();
    // Another program replaces the file, keeping this one's value.
    QFile other(path + ".new");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("[General]\nmine=kept\ntheirs=written\n");
    other.close();
    ASSERT_TRUE(QFile::remove(path) && QFile::rename(path + ".new", path));
    SettingsStore later(path);
    EXPECT_EQ(later.string("theirs"), QString("written"));
    EXPECT_EQ(held.string("theirs"), QString("written"));
    EXPECT_EQ(later.string("mine"), QString("kept"));
}

TEST(SettingsStore, AFileThatIsNoSettingsIsKeptAsideBeforeAnythingIsWritten)
{
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"binary", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"not UTF-8", "[General]\nkey=\xff\xfe\n"},
        {"prose", "Dear diary,\ntoday the settings were garbled.\n"},
        {"open section", "[General\nkey=value\n"},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("vellumark.conf");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        {
            SettingsStore s(path);
            s.setBool("kept", true);
            s.sync();
        }
        const QStringList aside = QDir(dir.path()).entryList({"vellumark.conf.unreadable-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1) << c.what;
        QFile kept(dir.filePath(aside[0]));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.bytes) << c.what;
        EXPECT_TRUE(SettingsStore(path).boolValue("kept")) << c.what;
    }

    // Good settings, comments and continued lines stay where they are.
    QTemporaryDir dir;
    const QString path = dir.filePath("vellumark.conf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("; a comment\n[General]\nvellumark.saveLocations=\"{\\\"a\\\":1}\"\n\n[other]\nx=1\n");
    f.close();
    {
        SettingsStore s(path);
        EXPECT_EQ(s.string("other/x"), QString("1"));
    }
    EXPECT_EQ(QDir(dir.path()).entryList({"*.unreadable-*"}, QDir::Files), QStringList());

    // A pipe or a link in its place is never opened.
    for (const char *kind : {"pipe", "link"}) {
        QTemporaryDir other;
        const QString conf = other.filePath("vellumark.conf");
        if (QByteArray(kind) == "pipe") ASSERT_EQ(::mkfifo(QFile::encodeName(conf).constData(), 0600), 0);
        else ASSERT_TRUE(QFile::link("/dev/zero", conf));
        SettingsStore s(conf);
        s.setBool("fresh", true);
        s.sync();
        EXPECT_EQ(QDir(other.path()).entryList({"vellumark.conf.unreadable-*"}, QDir::System | QDir::Files).size(), 1) << kind;
        EXPECT_TRUE(SettingsStore(conf).boolValue("fresh")) << kind;
    }
}

}  // namespace

#include "platform/Trash.h"

#include <QDir>
#include <QFile>

namespace {

TEST(Trash, MissingDataFolderIsCreatedNotReplacedByTheCurrentFolder)
{
    QTemporaryDir dir;
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    const QString oldCwd = QDir::currentPath();
    const QString dataHome = dir.filePath("home/.local/share");  // does not exist yet
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    QDir(dir.path()).mkdir("work");
    QDir::setCurrent(dir.filePath("work"));
    const QString victim = dir.filePath("shot.png");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("png");
    }
    const auto moved = trash::moveToTrash(victim);
    QDir::setCurrent(oldCwd);
    qputenv("XDG_DATA_HOME", oldData);
    if (!moved) GTEST_SKIP() << "this file system has no Trash for the temporary folder";
    EXPECT_FALSE(QFile::exists(victim));
    EXPECT_TRUE(QDir(dir.filePath("work")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty())
        << "nothing lands in the current folder";
    EXPECT_TRUE(QFile::exists(dataHome + "/Trash/files/shot.png"));
    EXPECT_TRUE(QFile::exists(dataHome + "/Trash/info/shot.png.trashinfo"));
}

}  // namespace
