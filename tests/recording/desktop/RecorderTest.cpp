#include "shared/WebcamPiPCompositor.h"
#include "DesktopHelpers.h"
#include "RecorderFixture.h"
#include "shared/CaptureErrors.h"
#include "platform/x11/X11Displays.h"
#include "platform/x11/X11WindowList.h"
#include "recording/Mp4Writer.h"
#include "recording/ScreenRecorder.h"
#include "support/MediaProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr double kFrame = 1.0 / 30;
// How far apart the sound and the picture may end: the sound is cut at the
// stop, and the picture's end lies on the frame grid.
constexpr double kSoundSlack = kFrame / 2 + 0.003;

// The length of the video track as it plays: its last picture stands one frame.
double videoLength(const ProbedMedia &m) { return m.frameTimes.empty() ? 0 : m.frameTimes.back() + kFrame; }

TEST_F(RecorderFixture, DisplayWithSystemAudioGivesH264AndAac)
{
    TonePlayer tone(sineTone(1000, 0.5f));
    ASSERT_TRUE(tone.ok());
    MonitorListener listener;
    ASSERT_TRUE(listener.waitForSound(0.2f));
    const DisplayInfo display = leftDisplay();
    const QString file = path("display.mp4");
    auto started = beginNow(file, display.id, std::nullopt, config30(true));
    ASSERT_TRUE(started) << captureErrorMessage(started.error()).toStdString();
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_EQ(recorder.audioPolicy(), RecordingAudioPolicy::systemOnly);
    std::this_thread::sleep_for(3s);  // lets time pass
    auto result = stopNow();
    ASSERT_TRUE(result) << captureErrorMessage(result.error()).toStdString();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(result->partialFailure);
    EXPECT_EQ(result->pixelWidth, 1920);
    EXPECT_EQ(result->pixelHeight, 1080);
    // From the moment it began to the moment it was stopped, to the frame.
    EXPECT_TRUE(spans(result->durationSeconds, span()));

    const ProbedMedia m = probeMedia(file);
    ASSERT_TRUE(m.opened);
    ASSERT_EQ(m.streams.size(), 2u);
    EXPECT_EQ(m.video()->codec, QStringLiteral("h264"));
    EXPECT_EQ(m.video()->width, 1920);
    EXPECT_EQ(m.video()->height, 1080);
    ASSERT_TRUE(m.audioStream());
    EXPECT_EQ(m.audioStream()->codec, QStringLiteral("aac"));
    EXPECT_EQ(m.audioStream()->sampleRate, 48000);
    EXPECT_EQ(m.audioStream()->channels, 2);
    EXPECT_EQ(int64_t(m.frameTimes.size()), result->framesWritten);
    EXPECT_NEAR(videoLength(m), result->durationSeconds, 0.002);
    // The sound lasts as long as the picture (to the end of its last block).
    EXPECT_NEAR(m.audioStart + m.audio.size() / 48000.0, result->durationSeconds, kSoundSlack);
    // The tone, without a hole, from where the sound server first handed it
    // over to the end.
    const std::vector<double> onsets = toneOnsets(m, 0.2f, 0.5);
    ASSERT_FALSE(onsets.empty());
    const double from = onsets.front() + 0.05, to = m.audioStart + m.audio.size() / 48000.0 - 0.05;
    ASSERT_GT(to - from, 0.5) << "the tone began " << onsets.front() << " s in";
    std::printf("the tone began %.3f s in\n", onsets.front());
    // A hole the player left in what was played is not the recording's.
    if (!tone.ranDry()) {
        EXPECT_LT(longestQuiet(m, from, to, 0.2f), 0.005);
        EXPECT_NEAR(zeroCrossingFrequency(m, from, to), 1000, 20);
    } else {
        std::printf("the tone player could not keep the sink fed: holes in what was played are allowed\n");
    }
    EXPECT_TRUE(isError(recorder.stop().error(), RecordingError::notRecording));
}

// A busy machine can get a recording ready after the countdown is over: the
// recording opens at its first picture, taken once it is ready, and spans
// from there to the stop; no picture stands in for the time before.
TEST_F(RecorderFixture, ARecordingReadyLateOpensAtItsFirstPicture)
{
    const QString file = path("late.mp4");
    ASSERT_TRUE(recorder.prepareSession(file, leftDisplay().id, QRectF(0, 0, 320, 240), config30(true), std::nullopt));
    const int64_t asked = monotonicNowNs();
    recorder.begin(asked - 1'000'000'000);  // the countdown ended a second before
    const std::optional<int64_t> opened = recorder.awaitOpening();
    ASSERT_TRUE(opened);
    EXPECT_GE(*opened, asked) << "opened at a picture taken before it was ready";
    std::this_thread::sleep_for(1500ms);  // lets time pass
    const int64_t stopped = monotonicNowNs();
    auto result = recorder.stopAt(stopped);
    ASSERT_TRUE(result) << captureErrorMessage(result.error()).toStdString();
    EXPECT_TRUE(spans(result->durationSeconds, secondsBetween(*opened, stopped)));
    const ProbedMedia m = probeMedia(file);
    ASSERT_FALSE(m.frameTimes.empty());
    EXPECT_NEAR(m.frameTimes.front(), 0.0, 0.001);
    EXPECT_NEAR(videoLength(m), result->durationSeconds, 0.002);
    EXPECT_NEAR(m.audioStart + m.audio.size() / 48000.0, result->durationSeconds, kSoundSlack);
}

TEST_F(RecorderFixture, PausedStretchLeavesTheFileAndStopWhilePausedWritesNothingAfterIt)
{
    TestWindow window(200, 200, 320, 240, true, 0x000000);
    ASSERT_TRUE(window.waitViewable());
    const QRectF area(200, 200, 320, 240);
    const DisplayInfo display = leftDisplay();

    // Recorded, paused, recorded again (each for a while): the pause is
    // left out; the first picture after it follows the last before it.
    const QString file = path("paused.mp4");
    ASSERT_TRUE(beginNow(file, display.id, area, config30()));
    std::this_thread::sleep_for(1s);  // lets time pass
    const int64_t pausedAt = monotonicNowNs();
    recorder.pause();
    recorder.pause();
    std::this_thread::sleep_for(1s);  // lets the pause last
    recorder.resume();
    recorder.resume();
    const int64_t resumedAt = monotonicNowNs();
    std::this_thread::sleep_for(1s);  // lets time pass
    auto result = stopNow();
    ASSERT_TRUE(result);
    const double recorded = span() - secondsBetween(pausedAt, resumedAt);
    EXPECT_NEAR(result->durationSeconds, recorded, 0.3);
    EXPECT_NEAR(probeMedia(file, false).durationSeconds, result->durationSeconds, kFrame);

    // Whatever shows after the pause began never reaches the file, which
    // ends where the pause began.
    const QString paused = path("stop-while-paused.mp4");
    ASSERT_TRUE(beginNow(paused, display.id, area, config30()));
    std::this_thread::sleep_for(1s);  // lets time pass
    const int64_t pauseBegan = monotonicNowNs();
    recorder.pause();
    window.fill(0xFFFFFF);
    std::this_thread::sleep_for(500ms);  // a negative wait: the white window is never recorded
    result = stopNow();
    ASSERT_TRUE(result);
    EXPECT_LE(result->durationSeconds, secondsBetween(beganNs, pauseBegan) + kFrame);
    EXPECT_GT(result->durationSeconds, 0.5);
    const ProbedMedia m = probeMedia(paused);
    ASSERT_FALSE(m.frameBrightness.empty());
    for (double b : m.frameBrightness) EXPECT_LT(b, 60);
}

TEST_F(RecorderFixture, AreaAndWindowRecordingsHaveTheirOwnSizes)
{
    const DisplayInfo display = leftDisplay();
    const QString area = path("area.mp4");
    ASSERT_TRUE(recorder.startSession(area, display.id, QRectF(10.5, 20, 801.3, 450.2), config30(), std::nullopt));
    EXPECT_FALSE(recorder.isWindowCapture());
    ASSERT_TRUE(waitForPictures(2));
    auto result = recorder.stop();
    ASSERT_TRUE(result);
    EXPECT_EQ(QSize(result->pixelWidth, result->pixelHeight), QSize(800, 450));
    ProbedMedia m = probeMedia(area, false);
    EXPECT_EQ(QSize(m.video()->width, m.video()->height), QSize(800, 450));
    EXPECT_EQ(m.streams.size(), 1u);  // no sound asked, no sound track

    TestWindow window(300, 300, 641, 401, false, 0x3366CC);
    ASSERT_TRUE(window.waitViewable());
    // Recorded once the window manager has framed it.
    std::optional<WindowInfo> info;
    ASSERT_TRUE(waitUntil([&] {
        for (const auto &w : X11WindowList().windows())
            if (w.id == window.id() && w.pixelFrame.height() > 401) info = w;
        return info.has_value();
    }));
    const QString win = path("window.mp4");
    ASSERT_TRUE(recorder.startSession(win, display.id, QRectF(0, 0, 100, 100), config30(), window.id()));
    EXPECT_TRUE(recorder.isWindowCapture());
    ASSERT_TRUE(waitForPictures(2));
    result = recorder.stop();
    ASSERT_TRUE(result);
    const QSize expected = evenPixelSize(info->pixelFrame.width(), info->pixelFrame.height());
    EXPECT_EQ(QSize(result->pixelWidth, result->pixelHeight), expected);
    m = probeMedia(win);
    EXPECT_EQ(QSize(m.video()->width, m.video()->height), expected);
    ASSERT_FALSE(m.centreColour.empty());
    const unsigned c = m.centreColour.back();
    EXPECT_NEAR(int(c & 0xFF), 0xCC, 20);  // the window's own blue
}

TEST_F(RecorderFixture, MicrophoneWinsOverSystemAudio)
{
    TonePlayer tone(sineTone(1000, 0.5f));
    const QString file = path("mic.mp4");
    ASSERT_TRUE(recorder.startSession(file, leftDisplay().id, QRectF(0, 0, 320, 240), config30(true, true), std::nullopt));
    EXPECT_EQ(recorder.audioPolicy(), RecordingAudioPolicy::microphoneOnly);
    EXPECT_TRUE(recorder.activeConfig().microphoneEnabled);
    EXPECT_FALSE(recorder.activeConfig().systemAudioEnabled);
    std::this_thread::sleep_for(3s);  // lets time pass
    ASSERT_TRUE(recorder.stop());
    const ProbedMedia m = probeMedia(file);
    ASSERT_TRUE(m.audioStream());
    // The sine source's 440 Hz, not the 1 kHz tone played into the sink.
    EXPECT_GT(rms(m, 0.5, 2.5), 0.1);
    EXPECT_NEAR(zeroCrossingFrequency(m, 0.5, 2.5), 440, 10);
}

TEST_F(RecorderFixture, SecondStartIsRefusedAndLeavesTheFirstFile)
{
    const QString first = path("first.mp4");
    const QString second = path("second.mp4");
    ASSERT_TRUE(recorder.startSession(first, leftDisplay().id, QRectF(0, 0, 320, 240), config30(), std::nullopt));
    auto again = recorder.startSession(second, leftDisplay().id, std::nullopt, config30(), std::nullopt);
    ASSERT_FALSE(again);
    EXPECT_TRUE(isError(again.error(), RecordingError::alreadyRecording));
    EXPECT_EQ(captureErrorMessage(again.error()), QStringLiteral("A recording is already running. Stop it before starting another."));
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_FALSE(QFile::exists(second));
    ASSERT_TRUE(waitForPictures(2));
    ASSERT_TRUE(recorder.stop());
    EXPECT_TRUE(hasRecordedVideo(first));
}

TEST_F(RecorderFixture, KilledWindowEndsTheRecordingOnceAndKeepsWhatWasRecorded)
{
    auto window = std::make_unique<TestWindow>(400, 300, 320, 240, false, 0xFFFFFF);
    ASSERT_TRUE(window->waitViewable());
    // Once the window manager has taken it, it is listed as a window.
    ASSERT_TRUE(waitUntil([&] {
        for (const auto &w : X11WindowList().windows())
            if (w.id == window->id() && w.pixelFrame.height() > 240) return true;
        return false;
    }));
    int calls = 0;
    std::optional<AnyCaptureError> reported;
    recorder.setOnUnexpectedStop([&](const AnyCaptureError &e) {
        ++calls;
        reported = e;
    });
    const QString file = path("killed.mp4");
    ASSERT_TRUE(beginNow(file, leftDisplay().id, std::nullopt, config30(), window->id()));
    ASSERT_TRUE(recorder.isWindowCapture());
    ASSERT_TRUE(waitForPictures(15));
    const int64_t killedAt = monotonicNowNs();
    window->kill();
    ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
    QTest::qWait(300);  // a negative wait: the end is reported once
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(reported);
    EXPECT_TRUE(captureErrorMessage(*reported).startsWith(QStringLiteral("Screen capture failed: ")));
    EXPECT_TRUE(recorder.isRecording());  // the owner decides to stop and save
    auto result = recorder.stop();
    ASSERT_TRUE(result);
    // What was recorded until the window went.
    EXPECT_LE(result->durationSeconds, secondsBetween(beganNs, killedAt) + 0.35);
    EXPECT_TRUE(hasRecordedVideo(file));
    EXPECT_GE(probeMedia(file).frameBrightness.size(), 15u);
}

TEST_F(RecorderFixture, BadInputGivesTypedErrorsAndLeavesNoFiles)
{
    const DisplayInfo display = leftDisplay();
    // A folder nobody may write to.
    const QString locked = path("locked");
    ASSERT_TRUE(QDir().mkdir(locked));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    // Permission bits do not stop the super-user: then a folder of /proc.
    const QString target = geteuid() == 0 ? QStringLiteral("/proc/self/x.mp4") : locked + QStringLiteral("/x.mp4");
    auto r = recorder.startSession(target, display.id, std::nullopt, config30(), std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_TRUE(captureErrorMessage(r.error()).startsWith(QStringLiteral("Could not finish the recording file (")));
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_TRUE(QDir(locked).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    // An area wholly off the display.
    const QString off = path("off.mp4");
    r = recorder.startSession(off, display.id, QRectF(5000, 5000, 200, 200), config30(), std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(captureErrorMessage(r.error()),
              QStringLiteral("Screen capture failed: The area to record lies outside the display."));
    EXPECT_FALSE(QFile::exists(off));

    // Stop without a recording.
    EXPECT_EQ(captureErrorMessage(recorder.stop().error()), QStringLiteral("No recording is running."));

    // An unknown display records the first display; an unknown window the display.
    const QString unknown = path("unknown.mp4");
    ASSERT_TRUE(recorder.startSession(unknown, 0xDEADBEEF, std::nullopt, config30(), 0xDEADBEEF));
    EXPECT_FALSE(recorder.isWindowCapture());
    const DisplayInfo first = X11Displays().displays().front();
    auto result = recorder.stop();
    ASSERT_TRUE(result);
    EXPECT_EQ(QSize(result->pixelWidth, result->pixelHeight),
              cappedOutputSize(1920, first.pixelFrame.width(), first.pixelFrame.height()));
}

TEST_F(RecorderFixture, WithoutTheSoundServerTheVideoIsKeptAndTheLossReported)
{
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/vellumark-pulse");
    const QString file = path("nosound.mp4");
    auto r = recorder.startSession(file, leftDisplay().id, QRectF(0, 0, 320, 240), config30(true, true), std::nullopt);
    if (saved.isEmpty())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", saved);
    ASSERT_TRUE(r);
    EXPECT_EQ(recorder.audioPolicy(), RecordingAudioPolicy::none);
    EXPECT_FALSE(recorder.activeConfig().microphoneEnabled);
    EXPECT_FALSE(recorder.activeConfig().systemAudioEnabled);
    ASSERT_TRUE(waitForPictures(2));
    auto result = recorder.stop();
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->partialFailure);
    ASSERT_TRUE(std::holds_alternative<SystemError>(*result->partialFailure));
    EXPECT_TRUE(captureErrorMessage(*result->partialFailure).startsWith(QStringLiteral("The microphone could not be recorded: ")));
    const ProbedMedia m = probeMedia(file, false);
    EXPECT_EQ(m.streams.size(), 1u);  // only the stream that runs
    EXPECT_TRUE(m.video());
}

// A sound source that fails to open, or delivers a tone with a stretch of
// lost blocks in the middle, at its own pace (a block every 10 ms).
class FakeAudio : public AudioCapture {
public:
    explicit FakeAudio(bool fail) : m_fail(fail) {}
    ~FakeAudio() override { stop(); }
    std::expected<void, AudioCaptureError> start(ChunkHandler onChunk, FailureHandler) override
    {
        if (m_fail) return std::unexpected(AudioCaptureError{AudioCaptureErrorKind::noDevice, QStringLiteral("No such entity")});
        m_thread = std::thread([this, onChunk] {
            const int64_t t0 = monotonicNowNs();
            for (int64_t block = 0; !m_stop.load(); ++block) {
                const int64_t at = t0 + block * 10'000'000;
                while (monotonicNowNs() < at + 10'000'000 && !m_stop.load()) std::this_thread::sleep_for(1ms);
                const double sec = block / 100.0;
                if (sec >= 1.3 && sec < 1.6) continue;  // lost blocks
                AudioChunk c;
                c.captureTimeNs = at;
                c.samples.assign(960, 0.0f);
                const bool loud = (sec >= 1.0 && sec < 1.1) || (sec >= 2.0 && sec < 2.1);
                for (int i = 0; i < 480 && loud; ++i) c.samples[2 * i] = c.samples[2 * i + 1] = 0.5f * float(std::sin(i * 0.3));
                if (loud && !m_firstTone) m_firstTone = at;
                onChunk(std::move(c));
                m_delivered = sec;
            }
        });
        return {};
    }
    void stop() override
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    std::atomic<int64_t> m_firstTone{0};
    std::atomic<double> m_delivered{0};  // seconds of sound handed over

private:
    bool m_fail;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST_F(RecorderFixture, LostSoundBlocksBecomeSilenceAndAFailedMicrophoneDeclaresNoTrack)
{
    std::atomic<FakeAudio *> source{nullptr};
    recorder.setAudioCaptureFactory([&](AudioSourceKind kind, const std::optional<QString> &) {
        auto audio = std::make_unique<FakeAudio>(kind == AudioSourceKind::microphone);
        source = audio.get();
        return audio;
    });
    const QString file = path("gap.mp4");
    // Begun before the source opened, as after a countdown: all its sound
    // is in the recording, until it has handed over both tones.
    const int64_t began = monotonicNowNs();
    ASSERT_TRUE(recorder.prepareSession(file, leftDisplay().id, QRectF(0, 0, 320, 240), config30(true), std::nullopt));
    recorder.begin(began);
    ASSERT_TRUE(waitUntil([&] { return source.load() && source.load()->m_delivered >= 2.3; }));
    ASSERT_TRUE(recorder.stop());
    const ProbedMedia m = probeMedia(file);
    const auto onsets = toneOnsets(m, 0.2f, 0.3);
    ASSERT_EQ(onsets.size(), 2u);
    // The tones were captured 1.0 s apart; 0.3 s of blocks in between were lost.
    EXPECT_NEAR(onsets[1] - onsets[0], 1.0, 0.012);

    const QString mic = path("mic-failed.mp4");
    ASSERT_TRUE(recorder.startSession(mic, leftDisplay().id, QRectF(0, 0, 320, 240), config30(false, true), std::nullopt));
    EXPECT_EQ(recorder.audioPolicy(), RecordingAudioPolicy::none);
    auto result = recorder.stop();
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->partialFailure);
    EXPECT_EQ(probeMedia(mic, false).streams.size(), 1u);

    // With system audio switched on too, the file holds it, and the notice says so.
    const QString fallback = path("mic-fell-back.mp4");
    ASSERT_TRUE(recorder.startSession(fallback, leftDisplay().id, QRectF(0, 0, 320, 240), config30(true, true), std::nullopt));
    EXPECT_EQ(recorder.audioPolicy(), RecordingAudioPolicy::systemOnly);
    ASSERT_TRUE(waitUntil([&] { return source.load() && source.load()->m_delivered >= 0.2; }));
    auto fellBack = recorder.stop();
    ASSERT_TRUE(fellBack);
    ASSERT_TRUE(fellBack->partialFailure);
    EXPECT_EQ(captureErrorMessage(*fellBack->partialFailure),
              QStringLiteral("The microphone could not be recorded: No such entity. System audio was recorded instead."));
    EXPECT_EQ(probeMedia(fallback, false).streams.size(), 2u);
}

// A camera that always shows solid red.
class FakeCamera : public RecordingWebcamSource {
public:
    std::expected<void, AnyCaptureError> start(const std::optional<QString> &) override { return {}; }
    void stop() override { stopped = true; }
    std::optional<QImage> copyLatestFrame() override
    {
        QImage red(64, 36, QImage::Format_ARGB32_Premultiplied);
        red.fill(Qt::red);
        return red;
    }
    bool stopped = false;
};

TEST_F(RecorderFixture, CameraHookDrawsIntoFramesAndNoCameraRecordsWithout)
{
    RecordingConfig cfg = config30();
    cfg.webcamEnabled = true;
    const QString none = path("nocamera.mp4");
    ASSERT_TRUE(recorder.startSession(none, leftDisplay().id, QRectF(0, 0, 320, 240), cfg, std::nullopt));
    EXPECT_FALSE(recorder.activeConfig().webcamEnabled);
    ASSERT_TRUE(recorder.stop());

    recorder.setWebcamFactory([] { return std::make_unique<FakeCamera>(); });
    std::atomic<int> composited = 0;
    // A compositor draws where the bubble goes, as the real one does.
    std::atomic<int> bubbleX = 0, bubbleY = 0;
    recorder.setWebcamCompositor([&](QImage &frame, const QImage &camera, const WebcamPiPCompositor::Style &style) {
        EXPECT_EQ(style.corner, WebcamPiPLayout::Corner::bottomTrailing);
        const QRect bubble = WebcamPiPCompositor::bubblePixels(style, frame.size(), camera.size());
        QPainter(&frame).drawImage(bubble, camera);
        bubbleX = bubble.center().x();
        bubbleY = bubble.center().y();
        ++composited;
    });
    const QString live = path("camera.mp4");
    ASSERT_TRUE(recorder.startSession(live, leftDisplay().id, QRectF(0, 0, 320, 240), cfg, std::nullopt));
    EXPECT_TRUE(recorder.activeConfig().webcamEnabled);
    ASSERT_TRUE(waitUntil([&] { return composited > 3; }));
    ASSERT_TRUE(recorder.stop());
    const ProbedMedia m = probeMedia(live);
    ASSERT_FALSE(m.frameTimes.empty());
    const QImage last = videoFrameAt(live, m.frameTimes.back());
    ASSERT_FALSE(last.isNull());
    const QColor inBubble = last.pixelColor(bubbleX, bubbleY);
    EXPECT_GT(inBubble.red(), 200);
    EXPECT_LT(inBubble.green(), 50);

    // Placed after recording: frames stay clean.
    cfg.webcamPlacement = QStringLiteral("afterRecording");
    composited = 0;
    ASSERT_TRUE(recorder.startSession(path("after.mp4"), leftDisplay().id, QRectF(0, 0, 320, 240), cfg, std::nullopt));
    ASSERT_TRUE(waitForPictures(4));
    ASSERT_TRUE(recorder.stop());
    EXPECT_EQ(composited, 0);
}

}  // namespace

namespace {

TEST_F(RecorderFixture, PointerIsDrawnOnlyWhenAsked)
{
    TestWindow window(600, 400, 200, 200, true, 0x000000);
    ASSERT_TRUE(window.waitViewable());
    {
        // The window manager may hold the pointer for a moment after the
        // windows of earlier tests: the pointer is moved once nobody does.
        XConnection c;
        ASSERT_TRUE(waitUntil([&] {
            XReply<xcb_grab_pointer_reply_t> g(xcb_grab_pointer_reply(
                c, xcb_grab_pointer(c, 0, c.root(), 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                                    XCB_CURRENT_TIME),
                nullptr));
            if (!g || g->status != XCB_GRAB_STATUS_SUCCESS) return false;
            xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
            return true;
        }));
        xcb_warp_pointer(c, XCB_NONE, c.root(), 0, 0, 0, 0, 700, 500);
        XReply<xcb_query_pointer_reply_t> p(xcb_query_pointer_reply(c, xcb_query_pointer(c, c.root()), nullptr));
        ASSERT_TRUE(p && p->root_x == 700 && p->root_y == 500);
    }
    const QRectF area(600, 400, 200, 200);
    int brightest[2] = {0, 0};
    for (bool cursor : {false, true}) {
        RecordingConfig cfg = config30();
        cfg.showCursor = cursor;
        const QString file = path(cursor ? "cursor.mp4" : "nocursor.mp4");
        ASSERT_TRUE(recorder.startSession(file, leftDisplay().id, area, cfg, std::nullopt));
        ASSERT_TRUE(waitForPictures(3));
        ASSERT_TRUE(recorder.stop());
        for (int b : probeMedia(file).frameMaxLuma) brightest[cursor] = std::max(brightest[cursor], b);
    }
    EXPECT_LT(brightest[0], 40);
    EXPECT_GT(brightest[1], 150);  // the pointer's light pixels
}

// Runs last: it takes a monitor away and puts it back.
TEST_F(RecorderFixture, RemovedMonitorEndsTheRecordingOnce)
{
    std::optional<DisplayInfo> right;
    for (const auto &d : X11Displays().displays())
        if (d.name == QLatin1String("VM-RIGHT")) right = d;
    if (!right) GTEST_SKIP() << "the test desktop has no second monitor";
    int calls = 0;
    recorder.setOnUnexpectedStop([&](const AnyCaptureError &) { ++calls; });
    const QString file = path("monitor.mp4");
    ASSERT_TRUE(recorder.startSession(file, right->id, QRectF(0, 0, 320, 240), config30(), std::nullopt));
    ASSERT_TRUE(waitForPictures(3));
    ASSERT_EQ(QProcess::execute(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), QStringLiteral("VM-RIGHT")}), 0);
    const bool called = waitUntil([&] { return calls > 0; });
    QProcess::execute(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), QStringLiteral("VM-RIGHT"),
                                                 QStringLiteral("1280/338x1024/271+1920+0"), QStringLiteral("none")});
    ASSERT_TRUE(called);
    QTest::qWait(200);  // a negative wait: the end is reported once
    EXPECT_EQ(calls, 1);
    auto result = recorder.stop();
    ASSERT_TRUE(result);
    EXPECT_TRUE(hasRecordedVideo(file));
}

}  // namespace

namespace {

// The disk fills up before anything playable reached it (a file-size limit
// below the size of the movie's index stands in for it): the unfinishable
// file is removed and stop reports the writer's failure. (Fragments reach the
// disk as they are recorded, so a later cut keeps what plays.)
TEST_F(RecorderFixture, WriterFailureWithoutAPlayableFileIsAnError)
{
    TestWindow window(0, 0, 640, 480, true, 0x000000);
    ASSERT_TRUE(window.waitViewable());
    const QString file = path("full.mp4");
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 512;
    ASSERT_TRUE(recorder.startSession(file, leftDisplay().id, QRectF(0, 0, 640, 480), config30(), std::nullopt));
    setrlimit(RLIMIT_FSIZE, &small);
    for (int i = 0; i < 20; ++i) {
        window.fill(i % 2 ? 0xFF8800 : 0x0088FF);  // changing pictures fill the file fast
        std::this_thread::sleep_for(50ms);         // paces the changes
    }
    auto result = recorder.stop();
    setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_FALSE(result);
    EXPECT_TRUE(captureErrorMessage(result.error()).startsWith(QStringLiteral("Could not finish the recording file (")));
    EXPECT_FALSE(QFile::exists(file));
}

}  // namespace
