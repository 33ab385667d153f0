#include "recording/Mp4Writer.h"
#include "support/MediaProbe.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Mp4Writer, WritesH264AndAacThatDecodeBack)
{
    QTemporaryDir dir;
    for (bool withAudio : {true, false}) {
        Mp4WriterSettings s;
        s.path = dir.filePath(withAudio ? QStringLiteral("av.mp4") : QStringLiteral("v.mp4"));
        s.width = 320;
        s.height = 240;
        s.fps = 30;
        s.bitRate = 320 * 240 * 4;
        s.withAudio = withAudio;
        auto writer = Mp4Writer::create(s);
        ASSERT_TRUE(writer) << captureErrorMessage(writer.error()).toStdString();
        QImage frame(333, 250, QImage::Format_ARGB32_Premultiplied);  // scaled to the output size
        std::vector<float> tone(48000 * 2);
        for (int i = 0; i < 48000; ++i) tone[2 * i] = tone[2 * i + 1] = 0.5f * std::sin(2 * M_PI * 440 * i / 48000.0);
        for (int i = 0; i < 60; ++i) {
            frame.fill(i < 30 ? Qt::black : Qt::white);
            ASSERT_TRUE((*writer)->writeVideo(frame, i * 33'333));
        }
        if (withAudio) {
            ASSERT_TRUE((*writer)->writeAudio(tone.data(), 48000));
            ASSERT_TRUE((*writer)->writeAudio(tone.data(), 48000));
        } else {
            EXPECT_FALSE((*writer)->writeAudio(tone.data(), 480));
        }
        ASSERT_TRUE((*writer)->finish());

        const ProbedMedia m = probeMedia(s.path);
        ASSERT_TRUE(m.opened);
        ASSERT_EQ(m.streams.size(), withAudio ? 2u : 1u);
        ASSERT_TRUE(m.video());
        EXPECT_EQ(m.video()->codec, QStringLiteral("h264"));
        EXPECT_EQ(m.video()->width, 320);
        EXPECT_EQ(m.video()->height, 240);
        EXPECT_EQ(m.frameBrightness.size(), 60u);
        EXPECT_LT(m.frameBrightness.front(), 40);
        EXPECT_GT(m.frameBrightness.back(), 200);
        EXPECT_TRUE(hasRecordedVideo(s.path));
        if (withAudio) {
            EXPECT_EQ(m.audioStream()->codec, QStringLiteral("aac"));
            EXPECT_EQ(m.audioStream()->sampleRate, 48000);
            EXPECT_EQ(m.audioStream()->channels, 2);
            EXPECT_NEAR(zeroCrossingFrequency(m, 0.5, 1.5), 440, 5);
        }
    }
}

TEST(Mp4Writer, UnwritableFolderIsAMediaError)
{
    Mp4WriterSettings s;
    s.path = QStringLiteral("/proc/vellumark-no-such/x.mp4");
    s.width = 64;
    s.height = 64;
    s.bitRate = 10000;
    auto writer = Mp4Writer::create(s);
    ASSERT_FALSE(writer);
    ASSERT_TRUE(std::holds_alternative<SystemError>(writer.error()));
    EXPECT_TRUE(captureErrorMessage(writer.error()).startsWith(QStringLiteral("Could not finish the recording file (")));
    EXPECT_FALSE(hasRecordedVideo(s.path));
}

}  // namespace
