// The real program killed with SIGKILL ten seconds into a recording, with
// the machine busy: the file plays as it is, and the next start finishes it
// and lists it; with sound playing, and with a microphone that delivers
// nothing.
#include "app_desktop/DisplayPickerProbe.h"
#include "app_desktop/RealProcessDriver.h"
#include "app_desktop/RecordingConditions.h"
#include "app_desktop/RecordingRunSetup.h"
#include "platform/SettingsStore.h"
#include "recording/Mp4Writer.h"
#include "recording/RecordingConfig.h"
#include "recording/RecordingJournal.h"

#include <QDir>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>
#include <thread>

namespace {

using namespace std::chrono_literals;
using realprocess::picturesFolder;
using realprocess::recordings;
using realprocess::historyItems;
using realprocess::waitFor;

QString dataFolder() { return QFileInfo(realprocess::historyFile()).path(); }

// Seconds of each stream as ffprobe reads them from the packets: codec type
// -> the last packet's time and one packet more. A packet's own length is
// not always in the file (a fragmented movie leaves it out, and a finished
// one guesses the last from a gap that dropped pictures left): the step
// between most packets is.
QMap<QString, double> streamSeconds(const QString &path)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-show_entries", "packet=codec_type,pts_time", "-of", "csv=p=0", path});
    p.waitForFinished(30000);
    QMap<QString, std::vector<double>> times;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(',');
        if (f.size() >= 2) times[f[0]].push_back(f[1].toDouble());
    }
    QMap<QString, double> end;
    for (auto it = times.begin(); it != times.end(); ++it) {
        std::vector<double> &t = it.value();
        std::sort(t.begin(), t.end());
        std::vector<double> steps;
        for (size_t i = 1; i < t.size(); ++i) steps.push_back(t[i] - t[i - 1]);
        std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
        end[it.key()] = t.back() + (steps.empty() ? 0.0 : steps[steps.size() / 2]);
    }
    return end;
}

// Records the left monitor with `config` until ten seconds after the program
// says the recording began, kills the program, then starts it again: what
// the kill left plays, up to at most the last second, and the next start
// finishes it and lists it. The sound goes as far, less what the source had
// not handed over yet (`soundHeldBack` seconds, for a source that hands
// over seconds at once).
void killTenSecondsInThenStartAgain(const RecordingConfig &config, double soundHeldBack = 0)
{
    QDir(picturesFolder()).removeRecursively();
    QDir(dataFolder()).removeRecursively();
    {
        SettingsStore settings;
        config.save(settings);
    }

    QString path;
    double recorded = 0;  // from the recording's beginning to the kill
    {
        realprocess::RecordingVellumark app;
        ASSERT_TRUE(app.start());
        realprocess::Input input;
        ASSERT_TRUE(input.ok());
        ASSERT_TRUE(realprocess::beginLeftMonitorRecording(app, input));
        ASSERT_EQ(recordings().size(), 1);
        path = picturesFolder() + "/" + recordings().front();
        // Ten seconds of the recording, counted from the moment the program
        // says it began, with the machine busy meanwhile.
        realprocess::BusyMachine busy;
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(app.began().front())) +
                                      10s);  // lets time pass
        recorded = (monotonicNowNs() - app.began().front()) / 1e9;
        ASSERT_EQ(::kill(pid_t(app.pid()), SIGKILL), 0);
        EXPECT_EQ(app.waitForExit(), -1) << "killed";
    }

    // What the kill left plays: about what was recorded until the kill.
    ASSERT_TRUE(Mp4Writer::isFragmented(path));
    const QMap<QString, double> killed = streamSeconds(path);
    std::fprintf(stderr, "recovery: %.3f s of video and %.3f s of sound of %.3f s recorded\n", killed.value("video"),
                 killed.value("audio"), recorded);
    // At most the last second is lost, busy machine or not.
    EXPECT_GE(killed.value("video"), recorded - 1.0) << "of " << recorded << " s recorded";
    EXPECT_LT(killed.value("video"), recorded + 0.1) << "of " << recorded << " s recorded";
    EXPECT_GE(killed.value("audio"), recorded - 1.0 - soundHeldBack) << "of " << recorded << " s recorded";
    EXPECT_LT(killed.value("audio"), recorded + 0.1) << "of " << recorded << " s recorded";
    const RecordingJournal journal(RecordingJournal::folderIn(dataFolder()));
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
    EXPECT_NEAR(item.value("durationSeconds").toDouble(), killed.value("video"), 0.5);
    EXPECT_EQ(item.value("pixelWidth").toInt(), 1920);
    EXPECT_FALSE(Mp4Writer::isFragmented(path));
    const QMap<QString, double> finished = streamSeconds(path);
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
    killTenSecondsInThenStartAgain(config);
}
