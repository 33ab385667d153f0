// The real program records from its shortcut: the display picker, the
// countdown, the recording and the stop, with the files and the history on
// disk checked afterwards.
#include "app_desktop/DisplayPickerProbe.h"
#include "app_desktop/RealProcessDriver.h"
#include "app_desktop/RecordingRunSetup.h"
#include "common/SmallDisk.h"
#include "platform/SettingsStore.h"
#include "recording/Mp4Writer.h"
#include "recording/RecordingConfig.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <chrono>
#include <thread>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;
using realprocess::picturesFolder;
using realprocess::recordings;
using realprocess::pressRecordShortcut;
using realprocess::historyItems;
using realprocess::waitFor;

QStringList streamCodecs(const QString &path)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", path});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

}  // namespace

TEST(RecordingRealProcess, ShortcutRecordsOneDisplayThenBoth)
{
    realprocess::freshRecordings([](RecordingConfig &c) {
        c.systemAudioEnabled = true;
    });
    QProcess tone;
    ASSERT_TRUE(realprocess::playTone(tone, 60));

    realprocess::RecordingVellumark app;
    ASSERT_TRUE(app.start());
    realprocess::Input input;
    ASSERT_TRUE(input.ok());

    // One display: the picker's Record, the countdown, the recording.
    ASSERT_TRUE(realprocess::beginLeftMonitorRecording(app, input));
    std::this_thread::sleep_for(1500ms);  // lets time pass
    ASSERT_TRUE(realprocess::stopRecordingInto(1));
    const QJsonObject item = historyItems()[0].toObject();
    EXPECT_EQ(item.value("kind").toString(), "recording");
    const QString name = item.value("fileName").toString();
    EXPECT_TRUE(QRegularExpression("^Vellumark-\\d{4}-\\d{2}-\\d{2}-\\d{6}\\.mp4$").match(name).hasMatch()) << name.toStdString();
    EXPECT_EQ(recordings(), QStringList{name});
    EXPECT_EQ(streamCodecs(picturesFolder() + "/" + name), (QStringList{"h264", "aac"}));
    const double seconds = realprocess::videoSeconds(picturesFolder() + "/" + name);
    ASSERT_FALSE(app.stopped().empty());
    EXPECT_TRUE(realprocess::coversRecording(seconds, app.began()[0], app.stopped()[0]));
    EXPECT_NEAR(item.value("durationSeconds").toDouble(), seconds, 0.01);

    // Both displays, at once (a name taken this second gets a suffix):
    // Select all, then Enter; one file each.
    ASSERT_TRUE(realprocess::startAllMonitorsRecording(app, input));
    ASSERT_TRUE(app.waitForBegin(2)) << "a recording of both displays begins after the countdown";
    std::this_thread::sleep_for(1500ms);  // lets time pass
    ASSERT_TRUE(realprocess::stopRecordingInto(3));
    QStringList names;
    for (const QJsonValue &v : historyItems()) names << v.toObject().value("fileName").toString();
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 3);
    EXPECT_EQ(recordings().size(), 3);
    const QSet<int> widths{historyItems()[0].toObject().value("pixelWidth").toInt(),
                           historyItems()[1].toObject().value("pixelWidth").toInt()};
    EXPECT_EQ(widths, (QSet<int>{1920, 1280}));
    // Both cover the same recording.
    ASSERT_EQ(app.stopped().size(), 2u);
    for (int i : {0, 1})
        EXPECT_TRUE(realprocess::coversRecording(realprocess::videoSeconds(realprocess::historyFilePath(i)), app.began()[1],
                                                 app.stopped()[1]))
            << names[i].toStdString();
    tone.kill();
    tone.waitForFinished();
}

TEST(RecordingRealProcess, AFullDiskStopsTheRecordingAndTheHistoryListsWhatPlays)
{
    QDir(picturesFolder()).removeRecursively();
    QFile::remove(realprocess::historyFile());
    SmallDisk disk(picturesFolder(), 3 * 1024 * 1024);
    ASSERT_TRUE(disk.mounted()) << disk.skipReason().toStdString();
    {
        SettingsStore settings;
        RecordingConfig config;
        config.countdownSeconds = 0;
        config.systemAudioEnabled = true;
        config.microphoneEnabled = true;
        config.save(settings);
    }
    realprocess::RecordingVellumark app;
    ASSERT_TRUE(app.start());
    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    ASSERT_TRUE(realprocess::beginLeftMonitorRecording(app, input));
    // Something that plays is on the disk before it fills.
    ASSERT_TRUE(waitFor([] { return recordings().size() == 1 && hasRecordedVideo(picturesFolder() + "/" + recordings()[0]); },
                        60000))
        << "no picture reached the disk";
    ASSERT_TRUE(disk.fill());
    const int64_t filledAt = monotonicNowNs();
    // Nobody presses stop: the full disk ends the recording, and what was
    // kept enters the history with the length it plays.
    ASSERT_TRUE(waitFor([] { return historyItems().size() == 1; })) << "the recording went on on a full disk";
    const QJsonObject item = historyItems()[0].toObject();
    const QString file = picturesFolder() + "/" + item.value("fileName").toString();
    EXPECT_TRUE(hasRecordedVideo(file));
    const auto seconds = Mp4Writer::videoSeconds(file);
    ASSERT_TRUE(seconds);
    // Listed with what it plays: the last whole fragment can hold sound past
    // its last picture, which stands over it.
    const auto playing = Mp4Writer::playingSeconds(file);
    ASSERT_TRUE(playing);
    EXPECT_NEAR(item.value("durationSeconds").toDouble(), *playing, 0.01);
    EXPECT_GE(*playing, *seconds - 0.01);
    // At least the fragment that was waited for above (a quarter second);
    // how much more depends on how fast the machine wrote before the fill.
    EXPECT_GE(*seconds, 0.25);
    EXPECT_LE(*seconds, (filledAt - app.began()[0]) / 1e9 + 0.2) << "no more than was recorded before the disk filled";

    // With room again, a recording is finished as usual (a name taken this
    // second gets a suffix), and like every other file of the user's it gets
    // the mode the umask leaves.
    disk.release();
    ASSERT_TRUE(realprocess::beginLeftMonitorRecording(app, input));
    std::this_thread::sleep_for(1500ms);  // lets time pass
    ASSERT_TRUE(realprocess::stopRecordingInto(2));
    const QString second = realprocess::historyFilePath(0);
    ASSERT_NE(second, file);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(second).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "a recording is no more private than a screenshot";
}

// A recording that can't start (here its folder is a file) ends in a
// message, with the main window back, and leaves nothing behind; the next
// one, with its folder back, records.
TEST(RecordingRealProcess, ARecordingThatCannotStartSaysWhyWithTheWindowBack)
{
    realprocess::freshRecordings([](RecordingConfig &c) { c.countdownSeconds = 0; });
    QDir().mkpath(QFileInfo(picturesFolder()).path());
    {
        QFile blocker(picturesFolder());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    realprocess::RecordingVellumark app;
    ASSERT_TRUE(app.start());
    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    ASSERT_TRUE(realprocess::startLeftMonitorRecording(app, input));
    ASSERT_TRUE(waitFor([&] { return !app.startFailures().isEmpty(); })) << "the failed start was never told";
    EXPECT_TRUE(app.startFailures().front().startsWith(QStringLiteral("Could not finish the recording file (")))
        << app.startFailures().front().toStdString();
    EXPECT_TRUE(waitFor([&] { return app.mainWindowShown(); })) << "the main window is back";
    EXPECT_TRUE(app.began().empty());
    EXPECT_TRUE(historyItems().isEmpty());

    QFile::remove(picturesFolder());
    ASSERT_TRUE(realprocess::beginLeftMonitorRecording(app, input));
    ASSERT_TRUE(realprocess::stopRecordingInto(1));
    EXPECT_EQ(recordings().size(), 1);
}
