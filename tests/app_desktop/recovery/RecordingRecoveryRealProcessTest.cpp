// The real program killed with SIGKILL ten seconds into a recording: the
// file plays as it is, and the next start finishes it and lists it; a start
// that can't finish it (FFmpeg unreadable) keeps it for the next one that
// can, and an interrupted recording with nothing in it is removed.
#include "app_desktop/DisplayPickerProbe.h"
#include "app_desktop/RealProcessDriver.h"
#include "app_desktop/RecordingRunSetup.h"
#include "common/UnreadableFile.h"
#include "platform/SettingsStore.h"
#include "recording/Mp4Writer.h"
#include "recording/RecordingConfig.h"
#include "recording/RecordingJournal.h"

#include <QDir>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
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
// -> last packet's end.
QMap<QString, double> streamSeconds(const QString &path)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-show_entries", "packet=codec_type,pts_time,duration_time", "-of", "csv=p=0", path});
    p.waitForFinished(30000);
    QMap<QString, double> end;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(',');
        if (f.size() < 3) continue;
        end[f[0]] = std::max(end.value(f[0]), f[1].toDouble() + f[2].toDouble());
    }
    return end;
}

// Every processor kept busy while it lives, as other programs keep a
// user's machine busy.
class BusyMachine {
public:
    BusyMachine()
    {
        for (int i = 0; i < std::max(2, QThread::idealThreadCount()); ++i) {
            auto *loop = new QProcess;
            loop->setStandardOutputFile(QProcess::nullDevice());
            loop->start(QStringLiteral("yes"), QStringList{});
            m_loops.emplace_back(loop);
        }
    }
    ~BusyMachine()
    {
        for (auto &loop : m_loops) {
            loop->kill();
            loop->waitForFinished(5000);
        }
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_loops;
};

}  // namespace

TEST(RecordingRecoveryRealProcess, KilledTenSecondsInTheRecordingPlaysAndTheNextStartFinishesAndListsIt)
{
    QDir(picturesFolder()).removeRecursively();
    QDir(dataFolder()).removeRecursively();
    {
        SettingsStore settings;
        RecordingConfig config;
        config.countdownSeconds = 1;
        config.systemAudioEnabled = true;
        config.save(settings);
    }
    QProcess tone;
    ASSERT_TRUE(realprocess::playTone(tone, 40));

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
        BusyMachine busy;
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(app.began().front())) +
                                      10s);  // lets time pass
        recorded = (monotonicNowNs() - app.began().front()) / 1e9;
        ASSERT_EQ(::kill(pid_t(app.pid()), SIGKILL), 0);
        EXPECT_EQ(app.waitForExit(), -1) << "killed";
    }
    tone.kill();
    tone.waitForFinished();

    // What the kill left plays: about what was recorded until the kill.
    ASSERT_TRUE(Mp4Writer::isFragmented(path));
    const QMap<QString, double> killed = streamSeconds(path);
    std::fprintf(stderr, "recovery: %.3f s of video and %.3f s of sound of %.3f s recorded\n", killed.value("video"),
                 killed.value("audio"), recorded);
    // At most the last second is lost, busy machine or not.
    EXPECT_GE(killed.value("video"), recorded - 1.0) << "of " << recorded << " s recorded";
    EXPECT_LT(killed.value("video"), recorded + 0.1) << "of " << recorded << " s recorded";
    EXPECT_GE(killed.value("audio"), recorded - 1.0) << "of " << recorded << " s recorded";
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

TEST(RecordingRecoveryRealProcess, AStartWithoutFfmpegKeepsACutOffRecordingForTheNextStartThatCanFinishIt)
{
    QDir(picturesFolder()).removeRecursively();
    QDir(dataFolder()).removeRecursively();
    {
        SettingsStore settings;
        RecordingConfig config;
        config.countdownSeconds = 1;
        config.save(settings);
    }
    const RecordingJournal journal(RecordingJournal::folderIn(dataFolder()));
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
