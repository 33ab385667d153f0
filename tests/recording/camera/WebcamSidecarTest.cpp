// The camera movie beside a recording: its name, its timeline, and what the
// writer leaves on disk for frames from the test pattern.
#include "shared/FileOps.h"
#include "recording/Mp4Writer.h"
#include "recording/camera/CameraCapture.h"
#include "recording/camera/RecordingWebcamSidecarWriter.h"
#include "support/MediaProbe.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
constexpr int64_t kTick = WebcamSidecarTimeline::kTickNs;

TEST(WebcamSidecar, NameIsTheRecordingsStemWithWebcamMp4)
{
    const struct {
        const char *recording, *sidecar;
    } cases[] = {
        {"/r/Recording 1.mp4", "/r/Recording 1-webcam.mp4"},
        {"/r/a.b.mov", "/r/a.b-webcam.mp4"},
        {"/r/clip", "/r/clip-webcam.mp4"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RecordingWebcamSidecarWriter::sidecarURL(QString::fromUtf8(c.recording)), QString::fromUtf8(c.sidecar));
}

TEST(WebcamSidecar, EvenPixelSize)
{
    const struct {
        QSizeF wanted;
        QSize even;
    } cases[] = {{{640, 360}, {640, 360}}, {{641.4, 359.6}, {640, 360}}, {{1, 0}, {2, 2}}, {{-5, 7}, {2, 6}}};
    for (const auto &c : cases) EXPECT_EQ(RecordingWebcamSidecarWriter::evenPixelSize(c.wanted), c.even);
}

TEST(WebcamSidecar, TimelineCutsPausesDropsEarlyFramesAndKeepsTimesRising)
{
    // Each step: frame time, offset, earliest allowed, and the result.
    struct Step {
        std::optional<int64_t> time;
        int64_t offset, earliest;
        std::optional<int64_t> expected;
    };
    const Step steps[] = {
        {std::nullopt, 0, 0, std::nullopt},  // no time
        {900, 0, 1000, std::nullopt},        // before the recording's first frame
        {1000, 0, 1000, 1000},
        {1000, 0, 1000, 1000 + kTick},          // equal to the previous: one tick later
        {1500, 0, 1000, 1000 + 2 * kTick},      // earlier than the previous: one tick after it
        {5'000'000'000, 3'000'000'000, 1000, 2'000'000'000},  // a pause of 3 s cut out
    };
    WebcamSidecarTimeline timeline;
    for (const Step &s : steps) EXPECT_EQ(timeline.relativeTime(s.time, s.offset, s.earliest), s.expected);
}

struct SidecarFixture : ::testing::Test {
    QTemporaryDir dir;
    QString moviePath() const { return dir.filePath(QStringLiteral("clip-webcam.mp4")); }

    // Feeds `count` frames of the test pattern to the writer on the
    // camera's thread, at their own times; the times handed to the writer,
    // in seconds from the first, are in `fedSeconds`.
    std::vector<double> fedSeconds;
    void feedPattern(RecordingWebcamSidecarWriter &writer, int count)
    {
        fedSeconds.clear();
        auto camera = CameraCapture::forTestPattern(QStringLiteral("testsrc2"));
        ASSERT_TRUE(camera->start(std::nullopt));
        std::mutex lock;
        int fed = 0;
        WebcamSidecarTimeline timeline;
        std::optional<int64_t> first;
        camera->setOnFrame([&](const QImage &frame, int64_t t) {
            std::lock_guard lk(lock);
            if (fed >= count) return;
            if (!first) {
                first = t;
                writer.start(t);
            }
            if (auto at = timeline.relativeTime(t, 0, *first)) {
                writer.append(frame, *at);
                fedSeconds.push_back(double(*at - *first) / 1e9);
            }
            ++fed;
        });
        // Waits for the frames, however slowly a busy machine delivers them.
        const auto end = std::chrono::steady_clock::now() + 30s;
        for (;;) {
            {
                std::lock_guard lk(lock);
                if (fed >= count) break;
            }
            ASSERT_LT(std::chrono::steady_clock::now(), end);
            std::this_thread::sleep_for(10ms);
        }
        camera->stop();
    }
};

TEST_F(SidecarFixture, ThirtyFramesGiveAMarkedH264MovieOfTheWantedSize)
{
    auto writer = RecordingWebcamSidecarWriter::create(moviePath(), 30, QSizeF(640, 360));
    ASSERT_TRUE(writer);
    feedPattern(**writer, 30);
    EXPECT_EQ((*writer)->framesAppended(), 30);
    EXPECT_TRUE((*writer)->finish());

    ASSERT_TRUE(QFileInfo::exists(moviePath()));
    EXPECT_TRUE(fileops::hasCompanionMarker(moviePath()));
    const ProbedMedia m = probeMedia(moviePath());
    ASSERT_TRUE(m.opened);
    ASSERT_EQ(m.streams.size(), 1u) << "one video track, no sound";
    ASSERT_TRUE(m.video());
    EXPECT_EQ(m.video()->codec, QStringLiteral("h264"));
    // The 1280×720 pattern stretched to the movie's size.
    EXPECT_EQ(m.video()->width, 640);
    EXPECT_EQ(m.video()->height, 360);
    ASSERT_EQ(m.frameTimes.size(), 30u);
    ASSERT_EQ(fedSeconds.size(), 30u);
    // Each picture where its time put it (on the movie's frame grid), and
    // the movie as long as they last. The times are the pattern's own, on
    // its 30 frames a second, however late a busy machine delivered them
    // (a machine too busy for some gets the others, as from a camera).
    for (size_t i = 0; i < m.frameTimes.size(); ++i) {
        EXPECT_NEAR(m.frameTimes[i], fedSeconds[i], 1.0 / 60) << "frame " << i;
        EXPECT_NEAR(fedSeconds[i] * 30, std::round(fedSeconds[i] * 30), 0.03) << "frame " << i << " off the pattern's rate";
    }
    for (size_t i = 1; i < m.frameTimes.size(); ++i) EXPECT_GT(m.frameTimes[i], m.frameTimes[i - 1]);
    const auto plays = Mp4Writer::videoSeconds(moviePath());
    ASSERT_TRUE(plays);
    EXPECT_NEAR(*plays, fedSeconds.back() + 1.0 / 30, 1.0 / 60);
    EXPECT_FALSE(frameSlots(moviePath()).sharedPts());
}

TEST_F(SidecarFixture, NoFrameLeavesNoFileAndDiscardRemovesAPartialOne)
{
    {
        auto writer = RecordingWebcamSidecarWriter::create(moviePath(), 30, QSizeF(640, 360));
        ASSERT_TRUE(writer);
        (*writer)->start(1000);  // started, but no frame came
        EXPECT_FALSE((*writer)->finish());
        EXPECT_FALSE(QFileInfo::exists(moviePath()));
    }
    {
        auto writer = RecordingWebcamSidecarWriter::create(moviePath(), 30, QSizeF(640, 360));
        ASSERT_TRUE(writer);
        feedPattern(**writer, 5);
        ASSERT_TRUE(QFileInfo::exists(moviePath())) << "written while recording";
        (*writer)->discard();
        EXPECT_FALSE(QFileInfo::exists(moviePath()));
        (*writer)->append(QImage(64, 36, QImage::Format_ARGB32_Premultiplied), 5'000'000'000);
        EXPECT_FALSE(QFileInfo::exists(moviePath())) << "nothing reaches a discarded writer";
    }
    {
        // Released without finish (a cancelled recording): no file either.
        auto writer = RecordingWebcamSidecarWriter::create(moviePath(), 30, QSizeF(640, 360));
        ASSERT_TRUE(writer);
        feedPattern(**writer, 3);
        writer->reset();
        EXPECT_FALSE(QFileInfo::exists(moviePath()));
    }
}

TEST_F(SidecarFixture, CreatingReplacesAnOldFileAndFailsInAMissingFolder)
{
    QFile old(moviePath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("stale");
    old.close();
    auto writer = RecordingWebcamSidecarWriter::create(moviePath(), 30, QSizeF(640, 360));
    ASSERT_TRUE(writer);
    EXPECT_FALSE((*writer)->finish());
    EXPECT_FALSE(QFileInfo::exists(moviePath())) << "the stale file went with the empty movie";
    EXPECT_FALSE(RecordingWebcamSidecarWriter::create(dir.filePath(QStringLiteral("no/such/x-webcam.mp4")), 30,
                                                      QSizeF(640, 360)));
}

}  // namespace
