// Recording faults users met in the running program, driven through the
// coordinator on the test desktop: a disk that fills up mid-recording (a
// small tmpfs under the real recorder), what the audio notice claims, the
// camera switch without a camera, the windows hidden for a recording, and
// the clip editor of a recording stopped while another clip was open.
#include "app/AppFixture.h"
#include "app/flows/RecordingFlowSupport.h"
#include "app/flows/RecordingFlows.h"
#include "app/hosts/ClipEditorSheetHost.h"
#include "app/flows/MainWindowVisibility.h"
#include "clipeditor/ClipEditorModel.h"
#include "common/SmallDisk.h"
#include "common/StateWait.h"
#include "fakes/RecordingFakes.h"
#include "platform/AudioCapture.h"
#include "platform/Platform.h"
#include "platform/x11/X11Displays.h"
#include "recording/Mp4Writer.h"
#include "recording/ScreenRecorder.h"

#include <QDialog>
#include <QDir>
#include <QMainWindow>
#include <QTest>

#include <atomic>

namespace {

// The real recorder, keeping the moment each recording began (the origin
// its pictures and sound are timed from).
class OriginKeepingRecorder : public ScreenRecorder {
public:
    void begin(int64_t originNs) override
    {
        origin = originNs;
        ScreenRecorder::begin(originNs);
    }
    // When the recorder said it had to stop: its first failed write.
    void setOnUnexpectedStop(std::function<void(const AnyCaptureError &)> callback) override
    {
        ScreenRecorder::setOnUnexpectedStop([this, callback = std::move(callback)](const AnyCaptureError &error) {
            int64_t none = 0;
            failedAt.compare_exchange_strong(none, monotonicNowNs());
            if (callback) callback(error);
        });
    }
    std::atomic<int64_t> origin{0};
    std::atomic<int64_t> failedAt{0};
};

// A recorder double that answers with the sound source it really opened.
class AudioReportingRecorder : public FakeScreenRecorder {
public:
    std::optional<RecordingAudioPolicy> recordedAudio() const override { return recorded; }
    RecordingAudioPolicy recorded = RecordingAudioPolicy::microphoneOnly;
};

class RecordingFaultsTest : public AppFixture {
protected:
    std::unique_ptr<AppState> makeState(std::shared_ptr<ScreenRecording> recorder)
    {
        auto services = RecordingFlowServices::production();
        services.displays = std::make_shared<X11Displays>();
        // The first display only: no picker in the way.
        services.pickDisplays = [](const std::vector<RecordableDisplay> &list, auto choice) { choice({list.front()}); };
        auto f = std::make_shared<RecordingFlows>(std::move(services));
        flows = f.get();
        AppStateDependencies d = dependencies();
        d.displays = std::make_shared<X11Displays>();
        d.screenRecorder = std::move(recorder);
        d.recordingFlows = f;
        auto state = std::make_unique<AppState>(std::move(d));
        AppState *raw = state.get();
        EXPECT_TRUE(pumpUntil([raw] { return raw->servicesStarted() && raw->historyFlows().isLoaded(); }));
        state->setHideUIWhileRecording(false);
        RecordingConfig c = state->recordingConfig();
        c.countdownSeconds = 0;
        c.fps = 30;
        state->setRecordingConfig(c);
        return state;
    }
    bool recordingRuns(AppState &s)
    {
        return pumpUntil([&] { return s.recordingSession().phase == RecordingPhase::recording && !flows->isStarting(); });
    }
    bool idleAgain(AppState &s)
    {
        return pumpUntil([&] { return s.recordingSession().phase == RecordingPhase::idle && !flows->isActive(); });
    }
    RecordingFlows *flows = nullptr;
};

// A short movie the clip editor can open.
QString makeClip(const QString &path)
{
    Mp4WriterSettings s;
    s.path = path;
    s.width = 160;
    s.height = 120;
    s.fps = 30;
    s.bitRate = 100000;
    auto writer = Mp4Writer::create(s);
    if (!writer) return {};
    QImage picture(160, 120, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < 60; ++i) {
        picture.fill(QColor::fromHsv(i * 5, 200, 200));
        if (!(*writer)->writeVideo(picture, i * 33'333LL)) return {};
    }
    return (*writer)->finish() ? path : QString();
}

}  // namespace

TEST_F(RecordingFaultsTest, AFullDiskStopsTheRecordingSavesWhatPlaysAndSaysSo)
{
    auto recorder = std::make_shared<OriginKeepingRecorder>();
    auto state = makeState(recorder);
    SmallDisk disk(state->recordingsDirectory(), 3 * 1024 * 1024);
    ASSERT_TRUE(disk.mounted()) << disk.skipReason().toStdString();
    RecordingConfig c = state->recordingConfig();
    c.microphoneEnabled = true;
    c.systemAudioEnabled = true;
    state->setRecordingConfig(c);

    // Filled once something plays; the user comes back much later, but the
    // recording has stopped by itself.
    state->handleHotkey(HotkeyAction::recordToggle);
    ASSERT_TRUE(recordingRuns(*state)) << state->lastCaptureError().value_or("").toStdString();
    const auto playable = [&] {
        const QStringList movies = QDir(state->recordingsDirectory()).entryList({QStringLiteral("*.mp4")}, QDir::Files);
        return movies.size() == 1 && hasRecordedVideo(state->recordingsDirectory() + "/" + movies[0]);
    };
    ASSERT_TRUE(pumpUntil(playable)) << "no picture reached the disk";
    ASSERT_TRUE(disk.fill());
    ASSERT_TRUE(pumpUntil([&] { return state->history().items.size() == 1; }))
        << "the recording went on after the disk filled";
    ASSERT_TRUE(idleAgain(*state));
    const HistoryItem item = state->history().items.front();
    ASSERT_TRUE(item.fileURL && item.durationSeconds);
    const auto seconds = Mp4Writer::playingSeconds(*item.fileURL);
    ASSERT_TRUE(seconds) << "what was recorded plays";
    EXPECT_TRUE(hasRecordedVideo(*item.fileURL));
    EXPECT_NEAR(*item.durationSeconds, *seconds, 0.01) << "the history lists the length of the file, sound included";
    EXPECT_GE(*seconds + 0.001, Mp4Writer::videoSeconds(*item.fileURL).value_or(1e9)) << "the picture ends within it";
    // No more than was recorded until the first write failed, by the
    // recording's own clock: a busy machine's writer may reach the full disk
    // well after it filled, and what it had until then is kept.
    ASSERT_GT(recorder->origin.load(), 0);
    ASSERT_GT(recorder->failedAt.load(), 0) << "the recorder never said it had to stop";
    EXPECT_LE(*seconds, (recorder->failedAt.load() - recorder->origin.load()) / 1e9 + 0.2)
        << "no more than was recorded before a write failed";
    const int whole = int(*seconds);
    EXPECT_EQ(state->lastCaptureNotice(),
              QStringLiteral("The disk is full — recording stopped at 0:%1; what was recorded is saved.")
                  .arg(whole, 2, 10, QLatin1Char('0')));
    EXPECT_FALSE(state->lastCaptureError().value_or(QString()).contains(QStringLiteral("Microphone")));

    // With the disk still full, the next recording keeps nothing and says
    // so, with no advice about the sound sources.
    c.microphoneEnabled = c.systemAudioEnabled = false;
    state->setRecordingConfig(c);
    state->setLastCaptureNotice(std::nullopt);
    state->handleHotkey(HotkeyAction::recordToggle);
    ASSERT_TRUE(pumpUntil([&] { return state->lastCaptureError().has_value(); }));
    ASSERT_TRUE(idleAgain(*state));
    EXPECT_EQ(state->lastCaptureError(), diskFullNothingSavedText());
    EXPECT_EQ(state->history().items.size(), 1u);
    EXPECT_EQ(QDir(state->recordingsDirectory()).entryList({QStringLiteral("*.mp4")}, QDir::Files).size(), 1);
}

TEST_F(RecordingFaultsTest, BothSoundSourcesNoticeSaysWhatTheRecorderRecords)
{
    const struct {
        RecordingAudioPolicy recorded;
        const char *says;
    } cases[] = {
        {RecordingAudioPolicy::microphoneOnly, "recording microphone"},
        {RecordingAudioPolicy::systemOnly, "system audio is recorded instead"},
        {RecordingAudioPolicy::none, "recording without sound"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.says);
        auto recorder = std::make_shared<AudioReportingRecorder>();
        recorder->recorded = c.recorded;
        auto state = makeState(recorder);
        RecordingConfig config = state->recordingConfig();
        config.microphoneEnabled = config.systemAudioEnabled = true;
        state->setRecordingConfig(config);
        flows->startRecording();
        ASSERT_TRUE(recordingRuns(*state));
        EXPECT_TRUE(state->lastCaptureNotice().value_or(QString()).contains(QLatin1String(c.says)))
            << state->lastCaptureNotice().value_or(QString()).toStdString();
        flows->stopRecording();
        ASSERT_TRUE(idleAgain(*state));
    }
}

TEST_F(RecordingFaultsTest, AMicrophoneThatWontOpenLeavesSystemAudioAndTheNoticeSaysSo)
{
    // The real recorder and sound server; only the microphone refuses.
    auto recorder = std::make_shared<ScreenRecorder>();
    recorder->setAudioCaptureFactory([](AudioSourceKind kind, const std::optional<QString> &device) {
        return kind == AudioSourceKind::microphone ? nullptr : platform::makeAudioCapture(kind, device);
    });
    auto state = makeState(recorder);
    RecordingConfig config = state->recordingConfig();
    config.microphoneEnabled = config.systemAudioEnabled = true;
    state->setRecordingConfig(config);
    flows->startRecording();
    ASSERT_TRUE(recordingRuns(*state)) << state->lastCaptureError().value_or("").toStdString();
    EXPECT_EQ(recorder->audioPolicy(), RecordingAudioPolicy::systemOnly);
    EXPECT_EQ(state->lastCaptureNotice(), bothAudioSourcesNotice(RecordingAudioPolicy::systemOnly));
    EXPECT_FALSE(state->lastCaptureNotice().value_or(QString()).contains(QStringLiteral("recording microphone")));
    flows->stopRecording();
    ASSERT_TRUE(idleAgain(*state));
}

TEST_F(RecordingFaultsTest, CameraSwitchWithoutAnyCameraSaysNoneWasFound)
{
    if (!QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files).isEmpty())
        GTEST_SKIP() << "this machine has a camera device";
    auto state = makeState(std::make_shared<FakeScreenRecorder>());
    state->setLastCaptureError(std::nullopt);
    flows->requestCameraForWebcam();
    ASSERT_TRUE(pumpUntil([&] { return state->lastCaptureError().has_value(); }));
    EXPECT_EQ(state->lastCaptureError(), QStringLiteral("No camera found. Connect a camera to use Webcam PiP."));
    EXPECT_FALSE(state->recordingConfig().webcamEnabled);
}

TEST_F(RecordingFaultsTest, HidingForARecordingLeavesDialogsAsTheyAre)
{
    QMainWindow main;
    main.setGeometry(100, 100, 900, 640);
    main.show();
    QDialog dialog(&main);
    dialog.setWindowTitle(QStringLiteral("A dialog"));
    dialog.resize(400, 260);
    dialog.show();
    QDialog sheet(&main);
    sheet.setWindowTitle(QStringLiteral("A sheet"));
    sheet.setWindowModality(Qt::WindowModal);
    sheet.resize(300, 200);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, statewait::untilItHolds()) &&
                QTest::qWaitForWindowExposed(&sheet, statewait::untilItHolds()));
    // Measured once the window manager has framed and placed them.
    ASSERT_TRUE(pumpUntil([&] { return dialog.frameGeometry() != dialog.geometry() && sheet.frameGeometry() != sheet.geometry(); }));
    const QRect dialogFrame = dialog.geometry(), sheetFrame = sheet.geometry();

    MainWindowVisibility::hide();
    EXPECT_FALSE(main.isVisible());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(MainWindowVisibility::savedWindows().size(), 1u);
    MainWindowVisibility::restore();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&main, statewait::untilItHolds()));
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(main.size(), QSize(900, 640));
    EXPECT_TRUE(dialog.isVisible() && sheet.isVisible());
    EXPECT_EQ(dialog.geometry(), dialogFrame) << "not moved nor enlarged";
    EXPECT_EQ(sheet.geometry(), sheetFrame) << "not moved nor enlarged";
}

TEST_F(RecordingFaultsTest, ARecordingStoppedWhileAnotherClipIsOpenOpensItsOwnEditor)
{
    auto state = makeState(std::make_shared<FakeScreenRecorder>());
    QWidget window;
    window.resize(1000, 760);
    window.show();
    ClipEditorSheetHost host(
        *state, [&](const HistoryItem &item) { state->historyFlows().addHistoryItem(item); }, &window);
    const QString first = makeClip(path("first.mp4")), second = makeClip(path("second.mp4")),
                  third = makeClip(path("third.mp4"));
    ASSERT_FALSE(first.isEmpty() || second.isEmpty() || third.isEmpty());
    auto showing = [&](const QString &clip) {
        return host.sheet() && host.model() && host.model()->session().sourceURL == clip && host.sheet()->isVisible();
    };

    state->editors().openClipEditor(first, 30, 2.0);
    ASSERT_TRUE(pumpUntil([&] { return showing(first); }));

    // The recording's editor replaces the open one, as a new clip session
    // always does.
    state->editors().openClipEditor(second, 30, 2.0);
    ASSERT_TRUE(pumpUntil([&] { return showing(second); })) << "the recording's editor never opened";
    EXPECT_EQ(state->clipSessionSource(), second);

    // An export under way is not cut short: the next clip waits for it.
    host.model()->setExporting(true, 0.3);
    state->editors().openClipEditor(third, 30, 2.0);
    QTest::qWait(300);  // a negative wait: the export's editor stays
    EXPECT_TRUE(showing(second)) << "the export's editor was closed under it";
    host.model()->setExporting(false);
    ASSERT_TRUE(pumpUntil([&] { return showing(third); })) << "the waiting clip never opened";
    state->setClipSessionSource(std::nullopt);
    pumpUntil([&] { return !host.sheet(); });
}
