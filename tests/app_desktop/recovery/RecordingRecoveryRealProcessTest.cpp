// The real program killed with SIGKILL ten seconds into a recording, with
// the machine busy: the file plays as it is, and the next start finishes it
// and lists it; with sound playing, and with a microphone that delivers
// nothing. A start that can't finish it (FFmpeg unreadable) keeps it for the
// next one that can, and an interrupted recording with nothing in it is
// removed.
#include "app_desktop/RealProcessDriver.h"
#include "app_desktop/RecordingConditions.h"
#include "app_desktop/RecordingRunSetup.h"
#include "app_desktop/recovery/KilledRecording.h"
#include "common/UnreadableFile.h"
#include "platform/SettingsStore.h"
#include "recording/Mp4Writer.h"
#include "recording/RecordingConfig.h"
#include "recording/RecordingJournal.h"
#include "recording/SoundArrivals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>

namespace {

using namespace std::chrono_literals;
using realprocess::picturesFolder;
using realprocess::recordings;
using realprocess::historyItems;
using realprocess::waitFor;

// Records the left monitor with `config` until ten seconds after the program
// says the recording began, the machine busy meanwhile, kills the program,
// then starts it again: what the kill left plays, up to at most the last
// second, and the next start finishes it and lists it. The sound goes as
// far, less what the source had not handed over yet (`soundHeldBack`
// seconds, for a source that hands over seconds at once).
void killTenSecondsInThenStartAgain(const RecordingConfig &config, double soundHeldBack = 0)
{
    realprocess::KilledRecording cut;
    ASSERT_TRUE(realprocess::recordThenKill(config, 10s, true, cut));
    const QString &path = cut.path;
    const double recorded = cut.recorded;

    // What the kill left plays: about what was recorded until the kill.
    ASSERT_TRUE(Mp4Writer::isFragmented(path));
    const QMap<QString, double> killed = realprocess::streamSeconds(path);
    std::fprintf(stderr, "recovery: %.3f s of video and %.3f s of sound of %.3f s recorded\n", killed.value("video"),
                 killed.value("audio"), recorded);
    // At most the last second is lost, busy machine or not.
    EXPECT_GE(killed.value("video"), recorded - 1.0) << "of " << recorded << " s recorded";
    EXPECT_LT(killed.value("video"), recorded + 0.1) << "of " << recorded << " s recorded";
    EXPECT_GE(killed.value("audio"), recorded - 1.0 - soundHeldBack) << "of " << recorded << " s recorded";
    EXPECT_LT(killed.value("audio"), recorded + 0.1) << "of " << recorded << " s recorded";
    const RecordingJournal journal(RecordingJournal::folderIn(realprocess::dataFolder()));
    ASSERT_EQ(journal.entries().size(), 1u);
    EXPECT_EQ(journal.entries().front().path, path);
    EXPECT_TRUE(historyItems().isEmpty());

    // The next start finishes it with its index first and lists it.
    realprocess::RealVellumark again;
    ASSERT_TRUE(again.start());
    ASSERT_TRUE(waitFor([] { return historyItems().size() == 1; }));
    const QJsonObject item = historyItems()[0].toObject();
    EXPECT_EQ(item.value("kind").toString(), "recording");
    EXPECT_EQ(item.value("fileName").toString(), QFileInfo(path).fileName());
    // Listed with the length it plays: to its last picture, or its last sound
    // where the kill took pictures the encoder still held (the last picture
    // stands over it).
    EXPECT_GE(item.value("durationSeconds").toDouble(), killed.value("video") - 0.5);
    EXPECT_LE(item.value("durationSeconds").toDouble(), std::max(killed.value("video"), killed.value("audio")) + 0.5);
    EXPECT_EQ(item.value("pixelWidth").toInt(), 1920);
    EXPECT_FALSE(Mp4Writer::isFragmented(path));
    const QMap<QString, double> finished = realprocess::streamSeconds(path);
    EXPECT_NEAR(finished.value("video"), killed.value("video"), 0.1);
    EXPECT_GE(finished.value("video"), recorded - 1.0) << "recovered of " << recorded << " s recorded";
    EXPECT_NEAR(finished.value("audio"), killed.value("audio"), 0.1);
    EXPECT_TRUE(waitFor([&] { return journal.entries().empty(); }));
    EXPECT_EQ(recordings(), QStringList{QFileInfo(path).fileName()}) << "nothing else is left beside it";
}

}  // namespace

TEST(RecordingRecoveryRealProcess, KilledTenSecondsInTheRecordingPlaysAndTheNextStartFinishesAndListsIt)
{
    QProcess tone;
    ASSERT_TRUE(realprocess::playTone(tone, 40));
    RecordingConfig config;
    config.countdownSeconds = 1;
    config.systemAudioEnabled = true;
    killTenSecondsInThenStartAgain(config);
    tone.kill();
    tone.waitForFinished();
}

// The microphone on, whatever it gives: the recording reaches the disk as it
// goes. The test desktop's own microphone (a sine source) hands over two
// seconds of sound at once; a microphone that gives nothing, not even an
// error, leaves a silent sound track.
TEST(RecordingRecoveryRealProcess, KilledWithTheMicrophoneOnKeepsAllButTheLastSecond)
{
    RecordingConfig config;
    config.countdownSeconds = 1;
    config.microphoneEnabled = true;
    killTenSecondsInThenStartAgain(config, 2.0);
}

TEST(RecordingRecoveryRealProcess, KilledWithAMicrophoneThatGivesNothingKeepsAllButTheLastSecond)
{
    realprocess::SilentMicrophone microphone;
    ASSERT_TRUE(microphone.ok()) << "the pipe source could not be made the default source";
    RecordingConfig config;
    config.countdownSeconds = 1;
    config.microphoneEnabled = true;
    // Its silence is laid only once it has said nothing for a while.
    killTenSecondsInThenStartAgain(config, SoundArrivals::kQuietMinNs / 1e9);
}

TEST(RecordingRecoveryRealProcess, AStartWithoutFfmpegKeepsACutOffRecordingForTheNextStartThatCanFinishIt)
{
    QDir(picturesFolder()).removeRecursively();
    QDir(realprocess::dataFolder()).removeRecursively();
    {
        SettingsStore settings;
        RecordingConfig config;
        config.countdownSeconds = 1;
        config.save(settings);
    }
    const RecordingJournal journal(RecordingJournal::folderIn(realprocess::dataFolder()));
    QString path;
    double killedSeconds = 0;
    {
        realprocess::RecordingVellumark app;
        ASSERT_TRUE(app.start());
        realprocess::Input input;
        ASSERT_TRUE(input.ok());
        ASSERT_TRUE(realprocess::beginLeftMonitorRecording(app, input));
        ASSERT_EQ(recordings().size(), 1);
        path = picturesFolder() + "/" + recordings().front();
        // Killed once two seconds of pictures are on disk.
        ASSERT_TRUE(waitFor([&] { return Mp4Writer::videoSeconds(path).value_or(0) >= 2.0; }));
        ASSERT_EQ(::kill(pid_t(app.pid()), SIGKILL), 0);
        EXPECT_EQ(app.waitForExit(), -1) << "killed";
        killedSeconds = Mp4Writer::videoSeconds(path).value_or(0);
    }
    ASSERT_EQ(journal.entries().size(), 1u);
    // Beside it, a recording of the same run cut off before anything of it
    // reached the disk: an empty file.
    const QString empty = picturesFolder() + QStringLiteral("/Vellumark-empty.mp4");
    {
        QFile file(empty);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        RecordingJournalEntry entry = journal.entries().front();
        entry.path = empty;
        ASSERT_TRUE(journal.add(entry));
    }

    // A start where FFmpeg can't be read: the movie can't be finished now,
    // so it stays as it is and its entry stays; the empty one goes.
    {
        UnreadableFile avformat(QStringLiteral(VMTEST_LIBAVFORMAT));
        ASSERT_TRUE(avformat.hidden()) << avformat.skipReason().toStdString();
        realprocess::RecordingVellumark app;
        ASSERT_TRUE(app.start());
        ASSERT_TRUE(waitFor([&] { return app.logged(QStringLiteral("an interrupted recording is left for a later start")); }));
        EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(empty); })) << "the empty recording is still there";
        ASSERT_EQ(::kill(pid_t(app.pid()), SIGTERM), 0);
        EXPECT_EQ(app.waitForExit(30000), 0);
    }
    EXPECT_TRUE(historyItems().isEmpty()) << "listed unfinished";
    ASSERT_EQ(journal.entries().size(), 1u);
    EXPECT_EQ(journal.entries().front().path, path);
    EXPECT_TRUE(Mp4Writer::isFragmented(path));

    // With FFmpeg back, the next start finishes it, lists it and says so.
    realprocess::RecordingVellumark again;
    ASSERT_TRUE(again.start());
    ASSERT_TRUE(waitFor([] { return historyItems().size() == 1; }));
    EXPECT_EQ(historyItems()[0].toObject().value("fileName").toString(), QFileInfo(path).fileName());
    EXPECT_TRUE(waitFor([&] { return again.logged(QStringLiteral("recovered 1 interrupted recording")); }));
    EXPECT_FALSE(Mp4Writer::isFragmented(path));
    EXPECT_NEAR(Mp4Writer::videoSeconds(path).value_or(0), killedSeconds, 0.1);
    EXPECT_TRUE(waitFor([&] { return journal.entries().empty(); }));
    EXPECT_EQ(recordings(), QStringList{QFileInfo(path).fileName()}) << "nothing else is left beside it";
}
