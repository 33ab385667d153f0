/*
 * Covers the recording rules that need no capture device: stored settings, frame rate and output
 * size, session timing, audio gain, the webcam bubble's style and file names. Most tests run a
 * table of inputs through one function and compare each result with a worked value. The settings
 * tests share a fixture with a store in a temporary folder; the others build their own values.
 * RecordingConfig links several of them, since its quality sets the size cap and bit rate and its
 * webcam texts are turned into a compositor style.
 */
#include "shared/CaptureErrors.h"
#include "shared/WebcamPiPLayout.h"
#include "platform/SettingsStore.h"
#include "recording/AudioGain.h"
#include "recording/RecordingConfig.h"
#include "recording/RecordingFileName.h"
#include "recording/RecordingOutputPlan.h"
#include "recording/RecordingSession.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives each test its own settings file. The store is declared after the folder, so it is
// destroyed first, while the folder still exists.
struct StoreFixture : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> store;
    void SetUp() override { store = std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("defaults.conf"))); }
    // Replaces whatever was stored under the config key, so each table row starts from its own
    // text alone.
    RecordingConfig loadText(const QByteArray &text)
    {
        store->setData(kRecordingConfigKey, text);
        return RecordingConfig::load(*store);
    }
};

// Loading is all or nothing for known keys: one value of the wrong type or an unknown choice
// discards the whole text. Keys that are absent keep their defaults, and unknown keys are ignored.
TEST_F(StoreFixture, LoadMergesStoredKeysOverDefaultsAndResetsOnAnyBadValue)
{
    EXPECT_EQ(RecordingConfig::load(*store), RecordingConfig{});
    EXPECT_FALSE(RecordingConfig::load(*store).webcamDeviceID.has_value());

    // The bad rows carry fps 24 as a marker. If only the bad key were reset, the 24 would survive
    // and the row would differ from the defaults. Numbers are held to their type as well: 24.5 is
    // no frame rate and 1 is no boolean.
    RecordingConfig fps24;
    fps24.fps = 24;
    RecordingConfig window;
    window.mode = RecordingMode::window;
    struct Case {
        const char *stored;
        RecordingConfig expected;
    } cases[] = {
        {R"({"fps":24})", fps24},
        {R"({"fps":24,"somethingElse":true})", fps24},
        {R"({"quality":"ultra","fps":24})", RecordingConfig{}},
        {R"({"micGain":"loud","fps":24})", RecordingConfig{}},
        {R"({"fps":24.5})", RecordingConfig{}},
        {R"({"showCursor":1,"fps":24})", RecordingConfig{}},
        {R"({"webcamDeviceID":null,"mode":"window"})", window},
        {R"({"webcamDeviceID":7,"fps":24})", RecordingConfig{}},
        {R"([1,2,3])", RecordingConfig{}},
        {"not json at all", RecordingConfig{}},
    };
    for (const auto &c : cases) EXPECT_EQ(loadText(c.stored), c.expected) << c.stored;
    EXPECT_EQ(loadText(R"({"webcamDeviceID":"cam-1"})").webcamDeviceID, QStringLiteral("cam-1"));
}

TEST_F(StoreFixture, SaveWritesEveryKeyAndRoundTrips)
{
    // The extra key is dropped on load, so saving rewrites the text with known keys only.
    RecordingConfig c = loadText(R"({"fps":24,"extra":1})");
    c.save(*store);
    const QJsonObject saved = QJsonDocument::fromJson(*store->data(kRecordingConfigKey)).object();
    // An unset webcamDeviceID is left out rather than written as null, which makes 29 keys;
    // setting it gives the 30 checked at the end. A new config field changes both counts.
    EXPECT_EQ(saved.size(), 29);
    EXPECT_FALSE(saved.contains(QStringLiteral("extra")));
    EXPECT_FALSE(saved.contains(QStringLiteral("webcamDeviceID")));
    EXPECT_EQ(saved.value(QStringLiteral("quality")).toString(), QStringLiteral("balanced"));
    EXPECT_EQ(RecordingConfig::load(*store), c);

    RecordingConfig defaults;
    defaults.save(*store);
    EXPECT_EQ(RecordingConfig::load(*store), defaults);
    defaults.webcamDeviceID = QStringLiteral("x");
    EXPECT_EQ(defaults.toJson().size(), 30);
}

TEST(RecordingSizes, FrameRateAndOutputSizeRules)
{
    // A frame rate of zero or less falls back to the one of the quality, 15 for economy and 60 for
    // high. A positive one is kept whatever the quality, but never above 60, so 120 with economy
    // gives 60 and not 15.
    struct Fps {
        int64_t fps;
        RecordingQuality q;
        int64_t expected;
    } fpsCases[] = {{0, RecordingQuality::economy, 15}, {-3, RecordingQuality::economy, 15}, {0, RecordingQuality::high, 60},
                    {1, RecordingQuality::balanced, 1},  {24, RecordingQuality::high, 24},    {120, RecordingQuality::economy, 60}};
    for (const auto &c : fpsCases) {
        RecordingConfig cfg;
        cfg.fps = c.fps;
        cfg.quality = c.q;
        EXPECT_EQ(cfg.effectiveFPS(), c.expected) << c.fps;
    }
    // The cap only shrinks: 1000 x 800 stays as it is under 1920. Both sides scale alike and end
    // on even numbers: 3024 x 1964 under 1280 gives a height of about 831.3, which becomes 830.
    struct Size {
        std::optional<int> cap;
        double w, h;
        QSize expected;
    } sizes[] = {{1920, 2880, 1800, QSize(1920, 1200)}, {1280, 1920, 1080, QSize(1280, 720)},
                 {std::nullopt, 3024, 1964, QSize(3024, 1964)}, {1920, 1000, 800, QSize(1000, 800)},
                 {1280, 3024, 1964, QSize(1280, 830)}, {1920, 3024, 1964, QSize(1920, 1246)},
                 {1920, 5120, 2880, QSize(1920, 1080)}};
    for (const auto &c : sizes) EXPECT_EQ(cappedOutputSize(c.cap, c.w, c.h), c.expected) << c.w << "x" << c.h;
    // Sides are rounded to whole pixels first and then taken down to an even number, with 2 as the
    // least: 3.5 becomes 4, 2.5 ends at 2, 1081 at 1080 and 0.2 at 2.
    EXPECT_EQ(evenPixelSize(3.5, 2.5), QSize(4, 2));
    EXPECT_EQ(evenPixelSize(1, 0.2), QSize(2, 2));
    EXPECT_EQ(evenPixelSize(1081, 721), QSize(1080, 720));
}

// Builds a display from its pixel rectangle, with the frame in points as pixels divided by scale.
// The scale must not be zero. The frame's y is fixed at 0, which fits the displays used here
// because they all start at pixel row 0.
DisplayInfo display(uint32_t id, QRect px, double scale)
{
    DisplayInfo d;
    d.id = id;
    d.pixelFrame = px;
    d.scale = scale;
    d.frame = QRectF(px.x() / scale, 0, px.width() / scale, px.height() / scale);
    return d;
}

// The size comes from the crop if it is usable and otherwise from the whole display; the cap of
// the quality and the rounding to even sides follow.
TEST(RecordingSizes, OutputPlanFollowsTheWorkedValues)
{
    struct Case {
        QRect px;
        double scale;
        RecordingQuality q;
        std::optional<QRectF> crop;
        QSize expected;
    } cases[] = {
        {QRect(0, 0, 3024, 1964), 2.0, RecordingQuality::economy, std::nullopt, QSize(1280, 830)},
        {QRect(0, 0, 3024, 1964), 2.0, RecordingQuality::balanced, std::nullopt, QSize(1920, 1246)},
        {QRect(0, 0, 3024, 1964), 2.0, RecordingQuality::high, std::nullopt, QSize(3024, 1964)},
        {QRect(0, 0, 1920, 1080), 1.0, RecordingQuality::economy, std::nullopt, QSize(1280, 720)},
        {QRect(0, 0, 1920, 1080), 1.0, RecordingQuality::high, std::nullopt, QSize(1920, 1080)},
        {QRect(0, 0, 5120, 2880), 2.0, RecordingQuality::balanced, std::nullopt, QSize(1920, 1080)},
        {QRect(0, 0, 3024, 1964), 2.0, RecordingQuality::balanced, QRectF(10, 10, 801.3, 450.2), QSize(1602, 900)},
        {QRect(0, 0, 3024, 1964), 2.0, RecordingQuality::high, QRectF(10, 10, 801.3, 450.2), QSize(1602, 900)},
        {QRect(0, 0, 1920, 1080), 1.0, RecordingQuality::balanced, QRectF(5, 5, 2.5, 3), QSize(2, 2)},
        {QRect(0, 0, 1920, 1080), 1.0, RecordingQuality::balanced, QRectF(5, 5, 2, 300), QSize(1920, 1080)},
    };
    for (const auto &c : cases) {
        const DisplayInfo d = display(7, c.px, c.scale);
        RecordingConfig cfg;
        cfg.quality = c.q;
        const auto plan = planRecordingOutput({d}, d, 7, c.crop, std::nullopt, cfg);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->outputSize, c.expected) << c.px.width() << " " << int(c.q);
        // The bit rate follows the final size, not the display's. Balanced has the factor 1, so
        // 1920 x 1246 gives 2,392,320 pixels times 4, or 9,569,280.
        EXPECT_EQ(plan->bitRate, static_cast<int64_t>(c.expected.width() * double(c.expected.height()) * 4.0 *
                                                      RecordingQualityInfo::bitrateFactor(c.q)));
        EXPECT_EQ(plan->sourceRect.has_value(), isUsableCrop(c.crop));
    }
    // A crop keeps its points; its pixels sit inside the display.
    const DisplayInfo right = display(9, QRect(1920, 0, 1280, 1024), 1.0);
    RecordingConfig cfg;
    auto plan = planRecordingOutput({right}, right, 9, QRectF(100, 50, 400, 300), std::nullopt, cfg);
    ASSERT_TRUE(plan);
    // The crop is relative to the display, so its x of 100 is added to the display's 1920. Its y
    // counts from the top: turned over, it would be 1024 - 350 = 674 instead of 50.
    EXPECT_EQ(plan->sourcePixels, QRect(2020, 50, 400, 300));
    EXPECT_EQ(plan->bitRate, 400 * 300 * 4);
    // A crop wholly outside the display records nothing.
    EXPECT_FALSE(planRecordingOutput({right}, right, 9, QRectF(5000, 50, 400, 300), std::nullopt, cfg));
    // An unknown display number still records, at scale 1.
    plan = planRecordingOutput({right}, right, 12345, std::nullopt, std::nullopt, cfg);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->outputSize, QSize(1280, 1024));
    // A window ignores the crop and takes its own size.
    WindowInfo w;
    w.id = 42;
    w.frame = QRectF(1930, 0, 641, 481);
    plan = planRecordingOutput({right}, right, 9, QRectF(0, 0, 100, 100), w, cfg);
    ASSERT_TRUE(plan);
    EXPECT_TRUE(plan->isWindowCapture);
    // 641 x 481 goes down to even sides, and the crop passed along leaves no sourceRect behind.
    EXPECT_EQ(plan->outputSize, QSize(640, 480));
    EXPECT_FALSE(plan->sourceRect);
}

// Moments are passed in, so each step is exact. One session goes through two pauses, a stop and a
// finish, and accumulatedPause adds up along the way, so the order of the blocks matters.
TEST(RecordingSessionModel, PauseResumeStopAndElapsedTime)
{
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    RecordingSession s;
    s.phase = RecordingPhase::recording;
    s.startedAt = t0;
    RecordingSession unchanged = s;
    // Resuming counts only in the paused phase with a pause time set; anything else must leave
    // every field as it was.
    s.resume(t0.addSecs(3));
    EXPECT_EQ(s, unchanged);
    s.phase = RecordingPhase::paused;
    unchanged = s;
    s.resume(t0.addSecs(3));  // paused without a pause time
    EXPECT_EQ(s, unchanged);

    s.pausedAt = t0.addSecs(10);
    s.resume(t0.addSecs(15));
    EXPECT_EQ(s.phase, RecordingPhase::recording);
    EXPECT_DOUBLE_EQ(s.accumulatedPause, 5);
    EXPECT_FALSE(s.pausedAt);

    s.phase = RecordingPhase::paused;
    s.pausedAt = t0.addSecs(20);
    // Stopping during a pause closes it as well: the 2 s from 20 to 22 join the 5 s of the first
    // pause.
    s.markStopping(t0.addSecs(22));
    EXPECT_EQ(s.phase, RecordingPhase::stopping);
    EXPECT_DOUBLE_EQ(s.accumulatedPause, 7);
    s.phase = RecordingPhase::finished;
    unchanged = s;
    // A finished session can't go back to stopping.
    s.markStopping(t0.addSecs(30));
    EXPECT_EQ(s, unchanged);

    RecordingSession fresh;
    // A session that never started takes the finish time as its start; one that has a start keeps
    // it, as s does below.
    fresh.markFinished(QStringLiteral("/tmp/a.mp4"), t0);
    EXPECT_EQ(fresh.phase, RecordingPhase::finished);
    EXPECT_EQ(fresh.startedAt, t0);
    s.markFinished(QStringLiteral("/tmp/b.mp4"), t0.addSecs(99));
    EXPECT_EQ(s.startedAt, t0);
    EXPECT_EQ(s.outputURL, QStringLiteral("/tmp/b.mp4"));

    RecordingSession timer;
    timer.phase = RecordingPhase::recording;
    timer.startedAt = t0;
    timer.accumulatedPause = 10;
    // 75.9 s less 10 s of pause leaves 65.9 s. The label cuts the fraction off, so it reads 01:05
    // and not 01:06. A pause longer than the whole time shows 00:00 instead of a negative time.
    EXPECT_NEAR(timer.elapsedSeconds(t0.addMSecs(75'900)), 65.9, 1e-9);
    EXPECT_EQ(timer.timerLabel(t0.addMSecs(75'900)), QStringLiteral("01:05"));
    timer.accumulatedPause = 100;
    EXPECT_EQ(timer.timerLabel(t0.addMSecs(75'900)), QStringLiteral("00:00"));

    EXPECT_EQ(recordingPhaseFromRaw(QStringLiteral("stopping")), RecordingPhase::stopping);
    EXPECT_FALSE(recordingPhaseFromRaw(QStringLiteral("Stopping")));
    EXPECT_TRUE(isActive(RecordingPhase::countdown));
    EXPECT_FALSE(isActive(RecordingPhase::finished));
}

TEST(RecordingAudioGain, FloatAndSixteenBitRules)
{
    // A gain within a hair of 1 leaves the sample untouched, so 1.0005 changes nothing while 0.998
    // is applied. Gains are held between 0 and 4, hence 0.1 x 5 gives 0.4 and -1 gives silence.
    // Results are held within -1 and 1.
    struct F {
        float in;
        double gain;
        float out;
    } floats[] = {{0.3f, 1.0, 0.3f}, {0.3f, 1.0005, 0.3f}, {0.5f, 0.998, 0.5f * 0.998f}, {0.3f, 4, 1.0f},
                  {-0.3f, 4, -1.0f},  {0.1f, 5, 0.4f},      {0.5f, -1, 0.0f}};
    for (const auto &c : floats) {
        float v = c.in;
        applyGainToPCMBuffer(&v, 1, c.gain);
        EXPECT_FLOAT_EQ(v, c.out) << c.in << " x " << c.gain;
        float raw = c.in;
        // This entry point takes the length in bytes, where the one above takes 1 for the single
        // sample.
        applyLPCMGain(&raw, sizeof raw, LPCMSampleFormat::float32, c.gain);
        EXPECT_FLOAT_EQ(raw, c.out);
    }
    // The 16-bit limits are symmetric: 16384 x 2 would be 32768 and stops at 32767, and the lowest
    // value stops at -32767, not -32768.
    struct I {
        int16_t in;
        double gain;
        int16_t out;
    } ints[] = {{16384, 1.5, 24576}, {16384, 2, 32767}, {-32768, 2, -32767}, {1000, 1.0, 1000}};
    for (const auto &c : ints) {
        int16_t v = c.in;
        applyLPCMGain(&v, sizeof v, LPCMSampleFormat::int16, c.gain);
        EXPECT_EQ(v, c.out) << c.in << " x " << c.gain;
    }
    // 24-bit samples are passed through unchanged, even with a gain of 2.
    unsigned char wide[3] = {1, 2, 3};
    applyLPCMGain(wide, 3, LPCMSampleFormat::int24, 2);
    EXPECT_EQ(wide[0], 1);
    EXPECT_EQ(wide[2], 3);
}

TEST(RecordingPiPStyle, EnumsSizesStyleAndColours)
{
    using namespace WebcamPiPLayout;
    // Medium takes 0.26 of the canvas height, here 280.8, and the width follows from the aspect:
    // 280.8 x 16 / 9 = 499.2. With a canvas of 0 x 0 the height counts as 1, so the size never
    // becomes zero.
    EXPECT_EQ(bubbleSize(SizePreset::medium, 1920, 1080, 16.0 / 9.0).height(), 1080 * 0.26);
    EXPECT_NEAR(bubbleSize(SizePreset::medium, 1920, 1080, 16.0 / 9.0).width(), 499.2, 1e-9);
    EXPECT_DOUBLE_EQ(bubbleSize(SizePreset::medium, 0, 0, 1).height(), 0.26);
    EXPECT_DOUBLE_EQ(bubbleSize(SizePreset::large, 1000, 1000, 0.25).width(), 180);
    EXPECT_EQ(pipFromRaw<Corner>(QStringLiteral("custom")), Corner::custom);
    EXPECT_FALSE(pipFromRaw<Corner>(QStringLiteral("Custom")));
    EXPECT_EQ(pipFromRaw<WebcamPiPPlacement>(QStringLiteral("afterRecording")), WebcamPiPPlacement::afterRecording);
    EXPECT_EQ(rawValue(WebcamPiPBackground::personOnly), QStringLiteral("personOnly"));

    const auto defaults = WebcamPiPCompositor::Style::fromRecordingConfig(RecordingConfig{});
    EXPECT_EQ(defaults, WebcamPiPCompositor::Style{});
    // Every text but the last is unknown, "Custom" because of its capital letter. Each falls back
    // by itself, unlike loading, where one bad value resets everything: the valid "blur" survives,
    // and the negative numbers become 0.
    RecordingConfig odd;
    odd.webcamCorner = QStringLiteral("Custom");
    odd.webcamSize = QStringLiteral("huge");
    odd.webcamShape = QStringLiteral("triangle");
    odd.webcamBorderWidth = -3;
    odd.webcamMargin = -1;
    odd.webcamBackground = QStringLiteral("blur");
    const auto style = WebcamPiPCompositor::Style::fromRecordingConfig(odd);
    EXPECT_EQ(style.corner, Corner::bottomTrailing);
    EXPECT_EQ(style.size, SizePreset::medium);
    EXPECT_EQ(style.shape, WebcamPiPShape::roundedRect);
    EXPECT_EQ(style.borderWidth, 0);
    EXPECT_EQ(style.margin, 0);
    EXPECT_EQ(style.background, WebcamPiPBackground::blur);
    EXPECT_EQ(style.borderColorHex, QStringLiteral("FFFFFF"));

    const QColor slate = QColor::fromRgbF(0.12f, 0.14f, 0.18f, 1.0f);
    // Spaces around the text, the leading # and lower case are all accepted: 1f, 29 and 37 are 31,
    // 41 and 55.
    EXPECT_EQ(WebcamPiPCompositor::colorFromHex(QStringLiteral("  #1f2937 ")), QColor(31, 41, 55));
    // Text that isn't exactly six hex digits after at most one # gives the slate colour. "+12345"
    // has the right length, but a sign is not a digit.
    for (const char *bad : {"#123", "##1F2937", "1F29G7", "", "+12345"})
        EXPECT_EQ(WebcamPiPCompositor::colorFromHex(QString::fromLatin1(bad)), slate) << bad;
}

// An image ending is replaced by .mp4, but a dot in the pattern is not taken for an ending:
// take.03.04 keeps its 04. A slash becomes a dash so that the name can't reach into another
// folder.
TEST(RecordingFileNames, AlwaysEndInMp4)
{
    const QDateTime moment(QDate(2026, 3, 4), QTime(5, 6, 7));
    struct Case {
        const char *pattern;
        const char *expected;
    } cases[] = {
        {"Vellumark-{yyyy}-{MM}-{dd}-{HHmmss}.mp4", "Vellumark-2026-03-04-050607.mp4"},
        {"Vellumark-{yyyy}-{MM}-{dd}-{HHmmss}.png", "Vellumark-2026-03-04-050607.mp4"},
        {"Clip {yyyy}", "Clip 2026.mp4"},
        {"take.{MM}.{dd}", "take.03.04.mp4"},
        {"a/b", "a-b.mp4"},
    };
    for (const auto &c : cases) EXPECT_EQ(recordingFileName(QString::fromUtf8(c.pattern), moment), QString::fromUtf8(c.expected));
    QTemporaryDir dir;
    QFile taken(dir.filePath(QStringLiteral("Clip 2026.mp4")));
    // Opening for writing creates the file, which makes the name taken and brings in the -2.
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    EXPECT_TRUE(recordingOutputPath(dir.path(), QStringLiteral("Clip {yyyy}"), moment).endsWith(QStringLiteral("Clip 2026-2.mp4")));
}

}  // namespace
