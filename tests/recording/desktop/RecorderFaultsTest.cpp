// The recorder on the test desktop against what users met: timestamps that
// stopped increasing, a disk that filled up mid-recording, and recordings
// that were private while screenshots were not.
#include "RecorderFixture.h"
#include "common/SmallDisk.h"
#include "recording/Mp4Writer.h"
#include "support/MediaProbe.h"

#include <QCoreApplication>
#include <atomic>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

// Until the condition holds, with the event loop turning (the recorder reports through it).
bool pumpUntil(const std::function<bool()> &condition)
{
    while (!condition()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return true;
}

TEST_F(RecorderFixture, RecordingWithAPauseDecodesWithRisingTimestampsAndFollowsTheUmask)
{
    const mode_t before = ::umask(022);
    const QString file = path("paused.mp4");
    auto started = beginNow(file, leftDisplay().id, std::nullopt, config30(true));
    ::umask(before);
    ASSERT_TRUE(started) << captureErrorMessage(started.error()).toStdString();
    ASSERT_TRUE(waitForPictures(20));
    const int64_t pausedAt = monotonicNowNs();
    recorder.pause();
    std::this_thread::sleep_for(400ms);  // lets the pause last
    recorder.resume();
    const int64_t resumedAt = monotonicNowNs();
    ASSERT_TRUE(waitForPictures(20));
    auto result = stopNow();
    ASSERT_TRUE(result) << captureErrorMessage(result.error()).toStdString();

    const FrameSlots timing = frameSlots(file);
    EXPECT_EQ(timing.frameRate, 30);
    ASSERT_EQ(int64_t(timing.dts.size()), result->framesWritten);
    ASSERT_GE(timing.dts.size(), 40u);
    EXPECT_EQ(timing.repeatedDts(), 0) << "frames whose decoding time does not increase";
    EXPECT_FALSE(timing.sharedPts()) << "two pictures at one time";
    const ProbedMedia m = probeMedia(file);
    ASSERT_TRUE(m.opened && m.video() && m.audioStream());
    EXPECT_NEAR(m.durationSeconds, span() - secondsBetween(pausedAt, resumedAt), 0.3) << "the pause left the file";

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(int(st.st_mode & 0777), 0644) << "made under the umask, as screenshots are";
}

TEST_F(RecorderFixture, AFullDiskStopsTheRecordingAtItsFirstFailedWriteAndKeepsWhatPlays)
{
    const QString folder = path("small");
    SmallDisk disk(folder, 3 * 1024 * 1024);
    ASSERT_TRUE(disk.mounted()) << disk.skipReason().toStdString();
    std::optional<AnyCaptureError> reported;
    std::atomic<int64_t> reportedAt{0};
    recorder.setOnUnexpectedStop([&](const AnyCaptureError &e) {
        reported = e;
        reportedAt = monotonicNowNs();
    });
    const QString file = folder + QStringLiteral("/full.mp4");
    auto started = beginNow(file, leftDisplay().id, std::nullopt, config30(true));
    ASSERT_TRUE(started) << captureErrorMessage(started.error()).toStdString();
    // Something that plays is on the disk before it fills.
    ASSERT_TRUE(pumpUntil([&] { return hasRecordedVideo(file); })) << "no picture reached the disk";
    ASSERT_TRUE(disk.fill());
    // The next fragment can't be written: the owner hears of it.
    ASSERT_TRUE(pumpUntil([&] { return reported.has_value(); })) << "the full disk was never reported";
    EXPECT_TRUE(isDiskFullError(*reported));
    EXPECT_TRUE(recorder.isRecording()) << "the owner stops it, as after an interruption";
    // Nothing more is captured once the disk is full (a negative wait).
    const int64_t captured = recorder.counters().captured;
    std::this_thread::sleep_for(1s);
    EXPECT_LE(recorder.counters().captured, captured + 1);
    std::this_thread::sleep_for(2s);  // the user comes back later than that

    auto result = recorder.stop();
    ASSERT_TRUE(result) << captureErrorMessage(result.error()).toStdString();
    EXPECT_TRUE(result->diskFull);
    EXPECT_TRUE(hasRecordedVideo(file));
    // The length that plays, sound included: sound that came in late may
    // end a little after the last picture.
    const auto seconds = Mp4Writer::playingSeconds(file);
    ASSERT_TRUE(seconds);
    EXPECT_NEAR(result->durationSeconds, *seconds, 0.01) << "the length listed is what plays";
    EXPECT_GE(*seconds + 0.001, Mp4Writer::videoSeconds(file).value_or(1e9)) << "the picture ends within it";
    // At most what was captured before the writer met the full disk (what
    // the encoder still held then may fit in the room a filled disk keeps),
    // not the whole time until the stop; at least the fragment waited for
    // above (a quarter second), however little more a busy machine wrote.
    EXPECT_GE(*seconds, 0.25);
    EXPECT_LE(*seconds, secondsBetween(beganNs, reportedAt.load()) + 0.2);
    const ProbedMedia m = probeMedia(file);
    ASSERT_TRUE(m.opened && m.video());
    ASSERT_GT(m.frameTimes.size(), 5u);
    // Pictures and sound reach the file as they come, so a write cut short
    // can leave up to the writer's share of sound (0.7 s) past the last
    // picture: the length is what plays, sound included.
    const double pictures = m.frameTimes.back() - m.frameTimes.front() + 1.0 / 30;
    EXPECT_LE(pictures, *seconds + 0.05) << "pictures decode within that length";
    EXPECT_GE(pictures, *seconds - 0.75) << "pictures decode to near the end of that length";
}

TEST_F(RecorderFixture, ADiskFullBeforeTheFirstFragmentKeepsNothingAndSaysSo)
{
    const QString folder = path("tiny");
    SmallDisk disk(folder, 700 * 1024);
    ASSERT_TRUE(disk.mounted()) << disk.skipReason().toStdString();
    ASSERT_TRUE(disk.fill());
    std::optional<AnyCaptureError> reported;
    recorder.setOnUnexpectedStop([&](const AnyCaptureError &e) { reported = e; });
    const QString file = folder + QStringLiteral("/none.mp4");
    auto started = recorder.startSession(file, leftDisplay().id, std::nullopt, config30(), std::nullopt);
    std::optional<AnyCaptureError> failure;
    if (!started) {
        failure = started.error();
    } else {
        ASSERT_TRUE(pumpUntil([&] { return reported.has_value(); })) << "the full disk was never reported";
        auto result = recorder.stop();
        ASSERT_FALSE(result) << "nothing could be written, yet the stop reports a recording";
        failure = result.error();
    }
    EXPECT_TRUE(isDiskFullError(*failure)) << captureErrorMessage(*failure).toStdString();
    EXPECT_FALSE(QFileInfo::exists(file));
}

}  // namespace
