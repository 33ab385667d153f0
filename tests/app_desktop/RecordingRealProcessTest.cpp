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
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using realprocess::picturesFolder;
using realprocess::recordings;
using realprocess::pressRecordShortcut;
using realprocess::historyItems;
using realprocess::waitFor;

QStringList streamCodecs(const QString &path)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", path});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// The program started and its display picker's Record button located.
struct PickerRun {
    realprocess::RealVellumark app;
    realprocess::Input input;
    std::optional<QPoint> confirm;
    bool start()
    {
        if (!app.start() || !realprocess::waitForRecordShortcut()) return false;
        confirm = realprocess::displayPickerButton("displayPickerConfirm", false);
        return input.ok() && confirm.has_value();
    }
    // The shortcut, then Record for the display the picker offers.
    void recordOneDisplay()
    {
        pressRecordShortcut();
        QThread::msleep(800);
        input.click(*confirm);
    }
};

}  // namespace

TEST(RecordingRealProcess, ShortcutRecordsOneDisplayThenBoth)
{
    realprocess::freshRecordings([](RecordingConfig &c) {
        c.systemAudioEnabled = true;
    });
    QProcess tone;
    ASSERT_TRUE(realprocess::playTone(tone, 60));

    PickerRun run;
    ASSERT_TRUE(run.start());
    auto &input = run.input;

    // One display: the picker's Record, the countdown, the recording.
    run.recordOneDisplay();
    ASSERT_TRUE(waitFor([] { return recordings().size() == 1; }, 20000)) << "a recording starts after the countdown";
    QThread::msleep(1500);
    pressRecordShortcut();
    ASSERT_TRUE(waitFor([] { return historyItems().size() == 1; }, 20000));
    const QJsonObject item = historyItems()[0].toObject();
    EXPECT_EQ(item.value("kind").toString(), "recording");
    const QString name = item.value("fileName").toString();
    EXPECT_TRUE(QRegularExpression("^Vellumark-\\d{4}-\\d{2}-\\d{2}-\\d{6}\\.mp4$").match(name).hasMatch()) << name.toStdString();
    EXPECT_EQ(recordings(), QStringList{name});
    EXPECT_EQ(streamCodecs(picturesFolder() + "/" + name), (QStringList{"h264", "aac"}));
    EXPECT_GT(item.value("durationSeconds").toDouble(), 0.5);

    // Both displays: Select all, then Record; one file each.
    QThread::msleep(1200);  // a new file name needs a new second
    pressRecordShortcut();
    QThread::msleep(800);
    const auto all = realprocess::displayPickerButton("displayPickerSelectAll", false);
    ASSERT_TRUE(all);
    input.click(*all);
    QThread::msleep(300);
    const auto confirmAll = realprocess::displayPickerButton("displayPickerConfirm", true);
    ASSERT_TRUE(confirmAll);
    input.click(*confirmAll);
    ASSERT_TRUE(waitFor([] { return recordings().size() == 3; }, 30000));
    QThread::msleep(1500);
    pressRecordShortcut();
    ASSERT_TRUE(waitFor([] { return historyItems().size() == 3; }, 30000));
    QStringList names;
    for (const QJsonValue &v : historyItems()) names << v.toObject().value("fileName").toString();
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 3);
    const QSet<int> widths{historyItems()[0].toObject().value("pixelWidth").toInt(),
                           historyItems()[1].toObject().value("pixelWidth").toInt()};
    EXPECT_EQ(widths, (QSet<int>{1920, 1280}));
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
    PickerRun run;
    ASSERT_TRUE(run.start());
    run.recordOneDisplay();
    ASSERT_TRUE(waitFor([] { return recordings().size() == 1; }, 20000)) << "the recording never started";
    QThread::msleep(2500);
    ASSERT_TRUE(disk.fill());
    // Nobody presses stop: the full disk ends the recording, and what was
    // kept enters the history with the length it plays.
    ASSERT_TRUE(waitFor([] { return historyItems().size() == 1; }, 15000)) << "the recording went on on a full disk";
    const QJsonObject item = historyItems()[0].toObject();
    const QString file = picturesFolder() + "/" + item.value("fileName").toString();
    EXPECT_TRUE(hasRecordedVideo(file));
    const auto seconds = Mp4Writer::videoSeconds(file);
    ASSERT_TRUE(seconds);
    EXPECT_NEAR(item.value("durationSeconds").toDouble(), *seconds, 0.01);
    EXPECT_GT(*seconds, 0.5);
    EXPECT_LT(*seconds, 3.5);

    // With room again, a recording is finished as usual, and like every
    // other file of the user's it gets the mode the umask leaves.
    disk.release();
    QThread::msleep(1200);  // a new file name needs a new second
    run.recordOneDisplay();
    ASSERT_TRUE(waitFor([] { return recordings().size() == 2; }, 20000));
    QThread::msleep(1500);
    pressRecordShortcut();
    ASSERT_TRUE(waitFor([] { return historyItems().size() == 2; }, 20000));
    const QString second = picturesFolder() + "/" + historyItems()[0].toObject().value("fileName").toString();
    ASSERT_NE(second, file);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(second).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "a recording is no more private than a screenshot";
}
