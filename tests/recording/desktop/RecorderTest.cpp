#include "DesktopHelpers.h"
#include "RecorderFixture.h"
#include "capture/CaptureErrors.h"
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

TEST_F(RecorderFixture, DisplayWithSystemAudioGivesH264AndAac)
{
    TonePlayer tone(sineTone(1000, 0.5f));
    ASSERT_TRUE(tone.ok());
    const DisplayInfo display = leftDisplay();
    const QString file = path("display.mp4");
    // The recording may begin before the start call returns (the sound source
    // opens after the first frame) and end when stop returns: its length lies
    // between the time slept and the whole span around the two calls.
    const auto beforeStart = std::chrono::steady_clock::now();
    auto started = recorder.startSession(file, display.id, std::nullopt, config30(true), std::nullopt);
    ASSERT_TRUE(started) << captureErrorMessage(started.error()).toStdString();
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_EQ(recorder.audioPolicy(), RecordingAudioPolicy::systemOnly);
    const double recorded = nap(3s);
    auto result = recorder.stop();
    const double span = std::chrono::duration<double>(std::chrono::steady_clock::now() - beforeStart).count();
    ASSERT_TRUE(result) << captureErrorMessage(result.error()).toStdString();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(result->partialFailure);
    EXPECT_EQ(result->pixelWidth, 1920);
    EXPECT_EQ(result->pixelHeight, 1080);
    EXPECT_GE(result->durationSeconds, recorded - 0.3);
    EXPECT_LE(result->durationSeconds, span + 0.3);
    EXPECT_GT(result->framesWritten, 60);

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
    EXPECT_GE(m.durationSeconds, recorded - 0.3);
    EXPECT_LE(m.durationSeconds, span + 0.3);
    EXPECT_NEAR(zeroCrossingFrequency(m, 2.0, 2.9), 1000, 20);
    EXPECT_TRUE(isError(recorder.stop().error(), RecordingError::notRecording));
}

TEST_F(RecorderFixture, PausedStretchLeavesTheFileAndStopWhilePausedWritesNothingAfterIt)
{
    TestWindow window(200, 200, 320, 240, true, 0x000000);
    ASSERT_TRUE(window.waitViewable());
    const QRectF area(200, 200, 320, 240);
    const DisplayInfo display = leftDisplay();

    // One second recorded, one second paused, one more recorded.
    const QString file = path("paused.mp4");
    ASSERT_TRUE(recorder.startSession(file, display.id, area, config30(), std::nullopt));
    double recorded = nap(1s);
    recorder.pause();
    recorder.pause();
    std::this_thread::sleep_for(1s);
    recorder.resume();
    recorder.resume();
    recorded += nap(1s);
    auto result = recorder.stop();
    ASSERT_TRUE(result);
    EXPECT_NEAR(result->durationSeconds, recorded, 0.3);
    EXPECT_NEAR(probeMedia(file, false).durationSeconds, recorded, 0.3);

    // Whatever shows after the pause began never reaches the file.
    const QString paused = path("stop-while-paused.mp4");
    ASSERT_TRUE(recorder.startSession(paused, display.id, area, config30(), std::nullopt));
    recorded = nap(1s);
    recorder.pause();
    window.fill(0xFFFFFF);
    std::this_thread::sleep_for(500ms);
    result = recorder.stop();
    ASSERT_TRUE(result);
    EXPECT_NEAR(result->durationSeconds, recorded, 0.2);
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
    std::this_thread::sleep_for(500ms);
    auto result = recorder.stop();
    ASSERT_TRUE(result);
    EXPECT_EQ(QSize(result->pixelWidth, result->pixelHeight), QSize(800, 450));
    ProbedMedia m = probeMedia(area, false);
    EXPECT_EQ(QSize(m.video()->width, m.video()->height), QSize(800, 450));
    EXPECT_EQ(m.streams.size(), 1u);  // no sound asked, no sound track

    TestWindow window(300, 300, 641, 401, false, 0x3366CC);
    ASSERT_TRUE(window.waitViewable());
    std::optional<WindowInfo> info;
    for (int i = 0; i < 100 && !info; ++i) {
        for (const auto &w : X11WindowList().windows())
            if (w.id == window.id()) info = w;
        if (!info) std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(info);
    const QString win = path("window.mp4");
    ASSERT_TRUE(recorder.startSession(win, display.id, QRectF(0, 0, 100, 100), config30(), window.id()));
    EXPECT_TRUE(recorder.isWindowCapture());
    std::this_thread::sleep_for(500ms);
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
    std::this_thread::sleep_for(3s);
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
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(recorder.stop());
    EXPECT_TRUE(hasRecordedVideo(first));
}

TEST_F(RecorderFixture, KilledWindowEndsTheRecordingOnceAndKeepsWhatWasRecorded)
{
    auto window = std::make_unique<TestWindow>(400, 300, 320, 240, false, 0xFFFFFF);
    ASSERT_TRUE(window->waitViewable());
    std::this_thread::sleep_for(300ms);  // let the window manager take it
    int calls = 0;
    std::optional<AnyCaptureError> reported;
    recorder.setOnUnexpectedStop([&](const AnyCaptureError &e) {
        ++calls;
        reported = e;
    });
    const QString file = path("killed.mp4");
    ASSERT_TRUE(recorder.startSession(file, leftDisplay().id, std::nullopt, config30(), window->id()));
    ASSERT_TRUE(recorder.isWindowCapture());
    const double recorded = nap(1s);
    window->kill();
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 3000));
    QTest::qWait(300);
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(reported);
    EXPECT_TRUE(captureErrorMessage(*reported).startsWith(QStringLiteral("Screen capture failed: ")));
    EXPECT_TRUE(recorder.isRecording());  // the owner decides to stop and save
    auto result = recorder.stop();
    ASSERT_TRUE(result);
    EXPECT_NEAR(result->durationSeconds, recorded, 0.35);
    EXPECT_TRUE(hasRecordedVideo(file));
    EXPECT_GT(probeMedia(file).frameBrightness.size(), 15u);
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
    std::this_thread::sleep_for(500ms);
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
// lost blocks in the middle.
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

private:
    bool m_fail;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST_F(RecorderFixture, LostSoundBlocksBecomeSilenceAndAFailedMicrophoneDeclaresNoTrack)
{
    recorder.setAudioCaptureFactory([](AudioSourceKind kind, const std::optional<QString> &) {
        return std::make_unique<FakeAudio>(kind == AudioSourceKind::microphone);
    });
    const QString file = path("gap.mp4");
    ASSERT_TRUE(recorder.startSession(file, leftDisplay().id, QRectF(0, 0, 320, 240), config30(true), std::nullopt));
    std::this_thread::sleep_for(2600ms);
    ASSERT_TRUE(recorder.stop());
    const ProbedMedia m = probeMedia(file);
    const auto onsets = toneOnsets(m, 0.2f, 0.3);
    ASSERT_EQ(onsets.size(), 2u);
    // The tones were captured 1.0 s apart; 0.3 s of blocks in between were lost.
    EXPECT_NEAR(onsets[1] - onsets[0], 1.0, 0.012);

    const QString mic = path("mic-failed.mp4");
    ASSERT_TRUE(recorder.startSession(mic, leftDisplay().id, QRectF(0, 0, 320, 240), config30(false, true), std::nullopt));
    EXPECT_EQ(recorder.audioPolicy(), RecordingAudioPolicy::none);
    std::this_thread::sleep_for(300ms);
    auto result = recorder.stop();
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->partialFailure);
    EXPECT_EQ(probeMedia(mic, false).streams.size(), 1u);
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
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(recorder.stop());

    recorder.setWebcamFactory([] { return std::make_unique<FakeCamera>(); });
    int composited = 0;
    recorder.setWebcamCompositor([&](QImage &frame, const QImage &camera, const WebcamPiPCompositor::Style &style) {
        EXPECT_EQ(style.corner, WebcamPiPLayout::Corner::bottomTrailing);
        QPainter(&frame).drawImage(frame.rect(), camera);
        ++composited;
    });
    const QString live = path("camera.mp4");
    ASSERT_TRUE(recorder.startSession(live, leftDisplay().id, QRectF(0, 0, 320, 240), cfg, std::nullopt));
    EXPECT_TRUE(recorder.activeConfig().webcamEnabled);
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(recorder.stop());
    EXPECT_GT(composited, 3);
    const ProbedMedia m = probeMedia(live);
    ASSERT_FALSE(m.centreColour.empty());
    EXPECT_GT(int(m.centreColour.back() >> 16 & 0xFF), 200);
    EXPECT_LT(int(m.centreColour.back() >> 8 & 0xFF), 50);

    // Placed after recording: frames stay clean.
    cfg.webcamPlacement = QStringLiteral("afterRecording");
    composited = 0;
    ASSERT_TRUE(recorder.startSession(path("after.mp4"), leftDisplay().id, QRectF(0, 0, 320, 240), cfg, std::nullopt));
    std::this_thread::sleep_for(200ms);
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
        // windows of earlier tests: warp until the pointer is there.
        XConnection c;
        bool there = false;
        for (int i = 0; i < 50 && !there; ++i) {
            xcb_warp_pointer(c, XCB_NONE, c.root(), 0, 0, 0, 0, 700, 500);
            XReply<xcb_query_pointer_reply_t> p(xcb_query_pointer_reply(c, xcb_query_pointer(c, c.root()), nullptr));
            there = p && p->root_x == 700 && p->root_y == 500;
            if (!there) std::this_thread::sleep_for(20ms);
        }
        ASSERT_TRUE(there);
    }
    const QRectF area(600, 400, 200, 200);
    int brightest[2] = {0, 0};
    for (bool cursor : {false, true}) {
        RecordingConfig cfg = config30();
        cfg.showCursor = cursor;
        const QString file = path(cursor ? "cursor.mp4" : "nocursor.mp4");
        ASSERT_TRUE(recorder.startSession(file, leftDisplay().id, area, cfg, std::nullopt));
        std::this_thread::sleep_for(300ms);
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
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(QProcess::execute(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), QStringLiteral("VM-RIGHT")}), 0);
    const bool called = QTest::qWaitFor([&] { return calls > 0; }, 3000);
    QProcess::execute(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), QStringLiteral("VM-RIGHT"),
                                                 QStringLiteral("1280/338x1024/271+1920+0"), QStringLiteral("none")});
    ASSERT_TRUE(called);
    QTest::qWait(200);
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
        std::this_thread::sleep_for(50ms);
    }
    auto result = recorder.stop();
    setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_FALSE(result);
    EXPECT_TRUE(captureErrorMessage(result.error()).startsWith(QStringLiteral("Could not finish the recording file (")));
    EXPECT_FALSE(QFile::exists(file));
}

}  // namespace
