// The recording flows over a recorder double: the roads a user takes from a
// record action to the history, and the faults the real recorder can't be
// made to show on demand (a start that hangs, a companion that fails).
#include "AppFixture.h"
#include "app/shell/MenuBarModel.h"
#include "app/flows/RecordingFlows.h"
#include "app/pages/RecordingControlsView.h"
#include "app/pages/WebcamPiPSettingsPanel.h"
#include "fakes/RecordingFakes.h"
#include "recording/ClickHighlightOverlayController.h"
#include "recording/KeystrokeOverlayController.h"
#include "recording/RecordingJournal.h"
#include "recording/RecordingPrepOverlayController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace {

// The X11 keysym of Escape. The letters the tests pass as plain characters fit the same parameter,
// because Latin-1 keysyms equal their character codes.
constexpr uint32_t kEscape = 0xff1b;

// Runs a real AppState and real RecordingFlows over doubles for the recorders, the input monitor,
// the camera answers and the display picker. A test sets the fields below, calls makeState, drives
// the flows and then waits with recordingRuns or idleAgain, since starting and stopping finish
// through the event loop.
class RecordingFlowTest : public AppFixture {
protected:
    // Builds a coordinator that is ready to record. The display source, the primary recorder and
    // readyTimeoutMs are copied here, so replacing one of them later has no effect on this state;
    // the other fields are read through the callbacks when the flows ask, and may change between
    // two recordings.
    std::unique_ptr<AppState> makeState(int countdown = 0)
    {
        RecordingFlowServices s;
        s.displays = displays;
        // Companions are made on demand, and each takes the first error left in the queue. With
        // one queued error the first companion fails to start and a second would start normally.
        // The shared pointer is also kept in companions so that a test can read the calls
        // afterwards.
        s.makeCompanionRecorder = [this] {
            auto r = std::make_shared<FakeScreenRecorder>();
            if (!companionStartErrors.empty()) {
                r->startError = companionStartErrors.front();
                companionStartErrors.erase(companionStartErrors.begin());
            }
            r->stopError = companionStopError;
            companions.push_back(r);
            return r;
        };
        // The caller owns the monitor; input is a bare pointer to the one made last and is good
        // only while that owner keeps it.
        s.makeInputMonitor = [this] {
            auto m = std::make_unique<FakeInputMonitor>();
            m->available = inputAvailable;
            input = m.get();
            return m;
        };
        // Copied by value, so a test that wants a short timeout has to set the field before
        // makeState.
        s.readyTimeoutMs = readyTimeoutMs;
        s.cameraAccess = [this] { return cameraGranted; };
        // Whether a camera is there; whether it opens is cameraGranted.
        s.cameraPresent = [this] { return cameraExists; };
        // Stands in for the user's choice and answers before it returns. The chosen displays keep
        // the order of the list, whatever pickIDs holds, and an empty pickIDs answers with an
        // empty choice.
        s.pickDisplays = [this](const std::vector<RecordableDisplay> &list, auto choice) {
            ++pickerShown;
            std::vector<RecordableDisplay> chosen;
            for (const auto &d : list)
                if (pickIDs.contains(d.id)) chosen.push_back(d);
            choice(chosen);
        };
        auto f = std::make_shared<RecordingFlows>(std::move(s));
        // Only an observer: the shared pointer moves into the dependencies, so flows must not be
        // used once the state it belongs to is gone.
        flows = f.get();
        AppStateDependencies d = dependencies();
        d.recordingFlows = f;
        d.screenRecorder = primary;
        auto state = std::make_unique<AppState>(std::move(d));
        AppState *raw = state.get();
        // The history loads through the event loop. Without this wait, entries arriving late could
        // change the counts that tests take before and after a recording.
        EXPECT_TRUE(pumpUntil([raw] { return raw->servicesStarted() && raw->historyFlows().isLoaded(); }));
        // The configuration is read, changed in one field and written back, so its other settings
        // stay as they were loaded. Hiding the UI is switched off separately, which leaves the
        // windows in place while a test records.
        RecordingConfig c = state->recordingConfig();
        c.countdownSeconds = countdown;
        state->setRecordingConfig(c);
        state->setHideUIWhileRecording(false);
        return state;
    }
    bool recordingRuns(AppState &s)
    {
        // The phase alone is not enough, since the flows can still be busy with the start when the
        // session already says recording. Waiting for both lets a test go on to pause, stop or
        // inspect companions. The result is false on a timeout, so callers assert it.
        return pumpUntil([&] { return s.recordingSession().phase == RecordingPhase::recording && !flows->isStarting(); });
    }
    bool idleAgain(AppState &s)
    {
        // Also waits for the flows themselves, because an idle session doesn't yet mean that their
        // work is over.
        return pumpUntil([&] { return s.recordingSession().phase == RecordingPhase::idle && !flows->isActive(); });
    }

    // Table tests replace this with a fresh double in each round, before makeState hands it to the
    // coordinator. Otherwise the calls and errors of an earlier round would still be on it.
    std::shared_ptr<FakeScreenRecorder> primary = std::make_shared<FakeScreenRecorder>();
    std::vector<std::shared_ptr<FakeScreenRecorder>> companions;
    std::vector<AnyCaptureError> companionStartErrors;
    std::optional<AnyCaptureError> companionStopError;
    RecordingFlows *flows = nullptr;
    FakeInputMonitor *input = nullptr;
    bool inputAvailable = true;
    bool cameraGranted = false;
    bool cameraExists = true;
    int readyTimeoutMs = 20000;
    QSet<uint32_t> pickIDs;
    int pickerShown = 0;
    // Declared last and therefore destroyed first, while the fields its callbacks reach through
    // the fixture still exist. Loops reset it at the top of a round, before they change those
    // fields for the next coordinator.
    std::unique_ptr<AppState> state_;  // the previous case's coordinator in table tests
};

}  // namespace

TEST_F(RecordingFlowTest, ShortcutRecordsTheDisplayAndStopPutsItIntoTheHistory)
{
    auto state = makeState();
    state->handleHotkey(HotkeyAction::recordToggle);
    ASSERT_TRUE(recordingRuns(*state));
    EXPECT_EQ(pickerShown, 0) << "one display: no picker";
    // A start has two steps: prepare names the file and the display, and begin sets the recording
    // going. The split lets the recorder get ready during a countdown without recording anything.
    ASSERT_EQ(primary->calls().size(), 2);
    EXPECT_EQ(primary->calls()[1], QStringLiteral("begin"));
    EXPECT_TRUE(QRegularExpression("^prepare Vellumark-\\d{4}-\\d\\d-\\d\\d-\\d{6}\\.mp4 on 1$").match(primary->calls()[0]).hasMatch())
        << primary->calls()[0].toStdString();
    EXPECT_EQ(state->section(), AppSection::capture);
    EXPECT_EQ(state->recordingConfig().mode, RecordingMode::display);
    // Copied while the recording runs, because the checks after the stop compare the history entry
    // and the clip session with this path.
    const QString url = *state->recordingSession().outputURL;
    EXPECT_EQ(QFileInfo(url).path(), state->recordingsDirectory());

    // The same shortcut stops a running recording, so the test needs no second action.
    state->handleHotkey(HotkeyAction::recordToggle);
    ASSERT_TRUE(idleAgain(*state));
    // An idle session doesn't promise that the entry is stored and the clip is open, so these are
    // waited for on their own before the first item is read.
    ASSERT_TRUE(pumpUntil([&] { return state->history().items.size() == 1 && state->clipSessionSource(); }));
    const HistoryItem &item = state->history().items.front();
    EXPECT_EQ(item.kind, CaptureKind::recording);
    EXPECT_EQ(item.fileURL, url);
    EXPECT_EQ(item.durationSeconds, 2.5);
    EXPECT_EQ(item.pixelWidth, 1920);
    EXPECT_EQ(state->lastCaptureNotice(), QStringLiteral("Recording saved — ") + QFileInfo(url).fileName() +
                                              QStringLiteral(". Open it below, or use Show in Folder."));
    EXPECT_EQ(state->section(), AppSection::history);
    EXPECT_EQ(state->clipSessionSource(), url);
    EXPECT_EQ(state->clipSessionFrameRate(), 30);
    EXPECT_EQ(state->recordingTimerLabel(), QStringLiteral("00:00"));
}

TEST_F(RecordingFlowTest, EscapeDuringTheCountdownCancelsAndOtherKeysDoNot)
{
    auto state = makeState(3);
    flows->startRecording();
    // The preparation is pending as soon as startRecording returns, with no event loop in between.
    // The window count is asserted because the next lines index into the list.
    ASSERT_TRUE(flows->isRecordingPrepPending());
    ASSERT_EQ(flows->prepOverlay().windows().size(), 1u);
    EXPECT_TRUE(flows->prepOverlay().windows()[0]->message().startsWith(QStringLiteral("Recording ")));
    EXPECT_TRUE(flows->prepOverlay().windows()[0]->message().contains(QStringLiteral("LEFT")));
    EXPECT_EQ(flows->prepOverlay().windows()[0]->remaining(), 3);
    // Starting again while the countdown is up does nothing.
    flows->startRecording();
    EXPECT_EQ(flows->prepOverlay().windows().size(), 1u);

    // An ordinary key must leave the countdown alone. Events are processed first, so that a
    // cancellation queued by the key would have happened before the check.
    input->key('a', QStringLiteral("a"), QStringLiteral("a"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(flows->isRecordingPrepPending());
    QPointer<RecordingPrepOverlayView> countdown = flows->prepOverlay().windows()[0];
    input->key(kEscape, QStringLiteral("Escape"));
    // The key only asks for the cancellation, which takes effect through the event loop, so the
    // notice and the closed windows are checked after this wait.
    ASSERT_TRUE(pumpUntil([&] { return !flows->isRecordingPrepPending(); }));
    EXPECT_EQ(state->lastCaptureNotice(), QStringLiteral("Recording cancelled."));
    EXPECT_TRUE(flows->prepOverlay().windows().empty());
    // Got ready during the countdown, never begun, and undone.
    ASSERT_TRUE(pumpUntil([&] { return primary->calls().contains(QStringLiteral("cancel")); }));
    EXPECT_FALSE(primary->calls().contains(QStringLiteral("begin")));
    EXPECT_FALSE(QFile::exists(state->recordingsDirectory() + "/" + primary->calls()[0].section(' ', 1, 1)));
    EXPECT_EQ(state->recordingSession().phase, RecordingPhase::idle);
}

TEST_F(RecordingFlowTest, CountdownCountsOncePerSecondThenStarts)
{
    auto state = makeState(1);
    flows->startRecording();
    ASSERT_EQ(flows->prepOverlay().windows().size(), 1u);
    // The count of 1 lasts a second, so 600 ms lies well inside it and leaves 400 ms for a slow
    // machine.
    QTest::qWait(600);  // a negative wait: nothing may begin within the count
    EXPECT_FALSE(primary->calls().contains(QStringLiteral("begin"))) << "nothing records before the count is over";
    ASSERT_TRUE(recordingRuns(*state));
    // value gives an empty string when the index is out of range, so a missing call fails the
    // comparison instead of stopping the test run.
    EXPECT_EQ(primary->calls().value(1), QStringLiteral("begin"));
    EXPECT_TRUE(flows->prepOverlay().windows().empty());
}

// Without a screen to count down on, the recording begins at once and the
// recorder may still be getting ready.
TEST_F(RecordingFlowTest, StopPressedWhileTheRecorderStartsIsCarriedOut)
{
    // Emptied before makeState and before the start, so there is no screen for a countdown window.
    displays->list.clear();
    auto state = makeState();
    // Keeps the recorder in its prepare step until releaseStart, which makes the moment between
    // start and recording last as long as the test needs.
    primary->holdStart = true;
    flows->startRecording();
    // One logged call means that prepare was asked for and has not been followed by begin. With no
    // preparation pending, the stop below meets a recording that counts as started.
    ASSERT_TRUE(pumpUntil([&] { return primary->calls().size() == 1 && !flows->isRecordingPrepPending(); }));
    bool done = false;
    // The stop has to wait for the start to finish: its callback must not run before releaseStart.
    // The recording is then stopped and kept, unlike a stop during the countdown, which cancels
    // and leaves no entry.
    flows->stopRecording([&] { done = true; });
    EXPECT_FALSE(done);
    primary->releaseStart();
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_EQ(primary->calls().last(), QStringLiteral("stop"));
    EXPECT_FALSE(primary->isRecording());
    EXPECT_EQ(state->recordingSession().phase, RecordingPhase::idle);
    ASSERT_TRUE(pumpUntil([&] { return state->history().items.size() == 1; }));
}

TEST_F(RecordingFlowTest, ARecorderThatNeverGetsReadyEndsTheStartWithAMessage)
{
    // Must come before makeState, which copies it. The recorder is held below, so these 200 ms are
    // sure to run out.
    readyTimeoutMs = 200;
    auto state = makeState();
    primary->holdStart = true;
    flows->startRecording();
    // The error appears while the recorder is still held, so it comes from the timeout and not
    // from an answer of the recorder.
    ASSERT_TRUE(pumpUntil([&] { return state->lastCaptureError().has_value(); }));
    EXPECT_EQ(state->lastCaptureError(), QStringLiteral("Screen capture failed: The recorder did not get ready to record."));
    ASSERT_TRUE(idleAgain(*state));
    EXPECT_EQ(state->section(), AppSection::capture);
    // When it answers at last, what it got ready is undone.
    primary->releaseStart();
    ASSERT_TRUE(pumpUntil([&] { return primary->calls().contains(QStringLiteral("cancel")); }));
    EXPECT_FALSE(primary->calls().contains(QStringLiteral("begin")));
    EXPECT_FALSE(primary->isRecording());
}

TEST_F(RecordingFlowTest, FailedStartReportsAndLeavesNothingRunning)
{
    auto state = makeState();
    primary->startError = AnyCaptureError(RecordingError::writerFailed);
    flows->startRecording();
    // The error and the return to idle are waited for separately, so the test doesn't rely on
    // which of them comes first.
    ASSERT_TRUE(pumpUntil([&] { return state->lastCaptureError().has_value(); }));
    ASSERT_TRUE(idleAgain(*state));
    EXPECT_EQ(state->lastCaptureError(), captureErrorMessage(RecordingError::writerFailed));
    EXPECT_EQ(state->section(), AppSection::capture);
    EXPECT_TRUE(state->history().items.isEmpty());
    // A failed start must not leave an overlay behind, since no stop will follow to take it down.
    EXPECT_FALSE(flows->clickHighlights().isStarted());
}

TEST_F(RecordingFlowTest, TwoDisplaysRecordIntoTwoFilesAndTwoEntries)
{
    // The second display lies directly to the right of the first, starting at x = 1920. Having two
    // displays is what brings up the picker; pickIDs then chooses both.
    displays->list.push_back({2, QStringLiteral("RIGHT"), QRect(1920, 0, 1920, 1080), QRectF(1920, 0, 1920, 1080), 1.0, false});
    pickIDs = {1, 2};
    auto state = makeState();
    flows->startRecording();
    ASSERT_TRUE(recordingRuns(*state));
    EXPECT_EQ(pickerShown, 1);
    // The primary recorder takes one display and a companion the other, so two displays need
    // exactly one companion.
    ASSERT_EQ(companions.size(), 1u);
    EXPECT_TRUE(companions[0]->calls().value(0).endsWith(QStringLiteral("on 2")));
    flows->pauseRecording();
    EXPECT_EQ(state->recordingSession().phase, RecordingPhase::paused);
    flows->resumeRecording();
    // Skips the prepare call at index 0. Pause and resume must reach the companion as well, or the
    // two files would drift apart in length.
    EXPECT_EQ(companions[0]->calls().mid(1, 3), (QStringList{"begin", "pause", "resume"}));
    flows->stopRecording();
    ASSERT_TRUE(pumpUntil([&] { return state->history().items.size() == 2; }));
    EXPECT_EQ(state->lastCaptureNotice(), QStringLiteral("Saved 2 recordings (one per display)."));
    EXPECT_FALSE(state->lastCaptureError().has_value());
}

TEST_F(RecordingFlowTest, JournalNamesEveryFileOnlyWhileItsRecorderHasIt)
{
    displays->list.push_back({2, QStringLiteral("RIGHT"), QRect(1920, 0, 1920, 1080), QRectF(1920, 0, 1920, 1080), 1.0, false});
    pickIDs = {1, 2};
    auto state = makeState();
    // A second journal object on the same folder, so the test reads what was written there and not
    // the state the flows hold in memory.
    const RecordingJournal journal(RecordingJournal::folderIn(state->libraryRoot()));
    // Gives the bare file names in sorted order, because the order of the entries is not part of
    // the check. It also expects the writer of every entry it meets to be running.
    auto journalFiles = [&] {
        QStringList files;
        for (const auto &e : journal.entries()) {
            EXPECT_TRUE(e.writerIsRunning());
            files << QFileInfo(e.path).fileName();
        }
        files.sort();
        return files;
    };
    flows->startRecording();
    ASSERT_TRUE(recordingRuns(*state));
    ASSERT_EQ(companions.size(), 1u);
    // The two names come from different places: the session holds the path of the primary's file,
    // while the companion's is cut out of its prepare call.
    QStringList recording{QFileInfo(*state->recordingSession().outputURL).fileName(),
                          companions[0]->calls()[0].section(' ', 1, 1)};
    recording.sort();
    EXPECT_EQ(journalFiles(), recording);
    flows->stopRecording();
    ASSERT_TRUE(pumpUntil([&] { return state->history().items.size() == 2; }));
    // Both entries must be gone once the files are in the history; one left behind would name a
    // file that no recorder has.
    EXPECT_TRUE(journalFiles().isEmpty());

    // A start that fails leaves no entry either.
    pickIDs = {1};
    // The coordinator shares this recorder and asks the picker anew, so both changes count for the
    // second recording without another makeState.
    primary->startError = AnyCaptureError(RecordingError::writerFailed);
    flows->startRecording();
    ASSERT_TRUE(pumpUntil([&] { return state->lastCaptureError().has_value(); }));
    ASSERT_TRUE(idleAgain(*state));
    EXPECT_TRUE(journalFiles().isEmpty());
}

TEST_F(RecordingFlowTest, CompanionThatFailsToStartStaysReportedByName)
{
    displays->list.push_back({2, QStringLiteral("RIGHT"), QRect(1920, 0, 1920, 1080), QRectF(1920, 0, 1920, 1080), 1.0, false});
    pickIDs = {1, 2};
    // One queued error for the one companion. It is taken from the queue when the flows create
    // that recorder, so it has to be there before the start.
    companionStartErrors = {AnyCaptureError(RecordingError::noDisplay)};
    auto state = makeState();
    flows->startRecording();
    // The failure of a companion doesn't end the recording: the primary goes on, and the message
    // names the display that is missing.
    ASSERT_TRUE(recordingRuns(*state));
    ASSERT_TRUE(state->lastCaptureError().has_value()) << "the primary's success must not clear it";
    EXPECT_TRUE(state->lastCaptureError()->contains(QStringLiteral("RIGHT")));
    EXPECT_TRUE(state->lastCaptureError()->contains(captureErrorMessage(RecordingError::noDisplay)));
}

TEST_F(RecordingFlowTest, CompanionThatFailsToStopKeepsItsFile)
{
    displays->list.push_back({2, QStringLiteral("RIGHT"), QRect(1920, 0, 1920, 1080), QRectF(1920, 0, 1920, 1080), 1.0, false});
    pickIDs = {1, 2};
    companionStopError = AnyCaptureError(RecordingError::writerFailed);
    // Both rounds fail the companion's stop and differ in the file it leaves. A playable one gets
    // an entry beside the primary's, which makes 2; junk gets none, which leaves 1.
    struct Case {
        bool playable;
        size_t entries;
    };
    for (const Case c : {Case{true, 2}, Case{false, 1}}) {
        SCOPED_TRACE(c.playable ? "playable" : "unplayable");
        state_.reset();
        // Cleared so that the size check below counts this round's companion only. The old
        // coordinator is released first.
        companions.clear();
        auto state = makeState();
        flows->startRecording();
        ASSERT_TRUE(recordingRuns(*state));
        ASSERT_EQ(companions.size(), 1u);
        const QString file = companions[0]->calls()[0].section(' ', 1, 1);
        const QString path = state->recordingsDirectory() + "/" + file;
        if (c.playable) {
            // Puts a real one-second clip at the companion's path, since whether the file can be
            // played decides the outcome. This needs ffmpeg with libx264 on the search path; -y
            // overwrites a file without asking.
            ASSERT_EQ(QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                                    "testsrc=size=320x240:rate=10", "-t", "1", "-c:v", "libx264", path}),
                      0);
        } else {
            QFile junk(path);
            ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
            junk.write("not a video");
        }
        // The entries are counted as a difference, so whatever the history already held, such as
        // recordings of the earlier round, doesn't matter.
        const auto before = size_t(state->history().items.size());
        flows->stopRecording();
        // The stop is over once its entries are in the history.
        ASSERT_TRUE(pumpUntil([&] { return !flows->isActive() && state->lastCaptureError().has_value(); }));
        EXPECT_EQ(size_t(state->history().items.size()) - before, c.entries);
        EXPECT_TRUE(QFile::exists(path)) << "the file is never deleted";
        EXPECT_TRUE(state->lastCaptureError()->contains(QStringLiteral("RIGHT")));
        state_ = std::move(state);
    }
}

TEST_F(RecordingFlowTest, UnexpectedEndSaysSavedOnlyWhenSomethingWasSaved)
{
    // Built from the same message function the app uses, with the promise about saving added. The
    // test turns on that second sentence, which may appear only if the stop gave a file.
    const QString interrupted = captureErrorMessage(RecordingError::interrupted) +
                                QStringLiteral(" What was recorded so far has been saved.");
    for (bool stopFails : {false, true}) {
        SCOPED_TRACE(stopFails ? "stop fails" : "stop works");
        state_.reset();
        primary = std::make_shared<FakeScreenRecorder>();
        primary->stopError = stopFails ? std::optional(AnyCaptureError(RecordingError::writerFailed)) : std::nullopt;
        auto state = makeState();
        flows->startRecording();
        ASSERT_TRUE(recordingRuns(*state));
        // The flows install this callback on the recorder. It is asserted because calling an empty
        // function object would throw.
        ASSERT_TRUE(primary->onUnexpectedStop);
        const auto before = state->history().items.size();
        // Plays a recorder that ends by itself. The flows must still run their stop, and its
        // result decides between the notice with an entry and the writer's error without one.
        primary->onUnexpectedStop(AnyCaptureError(SystemError{"x", 1, "gone", "gone"}));
        ASSERT_TRUE(idleAgain(*state));
        if (stopFails) {
            EXPECT_NE(state->lastCaptureNotice(), interrupted);
            EXPECT_EQ(state->lastCaptureError(), captureErrorMessage(RecordingError::writerFailed));
            EXPECT_EQ(state->history().items.size(), before);
        } else {
            EXPECT_EQ(state->lastCaptureNotice(), interrupted);
            EXPECT_EQ(state->history().items.size(), before + 1);
        }
        state_ = std::move(state);
    }
}

TEST_F(RecordingFlowTest, AreaAndWindowRecordTheirRectangles)
{
    auto state = makeState();
    flows->recordArea();
    ASSERT_TRUE(overlay->onComplete);
    // Plays the user finishing the selection: recordArea only opens the overlay and waits, and the
    // recording starts from this callback.
    overlay->onComplete(QRectF(100, 50, 400, 300), 1, 1.0);
    ASSERT_TRUE(recordingRuns(*state));
    EXPECT_EQ(state->recordingSession().cropRect, QRectF(100, 50, 400, 300));
    EXPECT_EQ(state->recordingConfig().mode, RecordingMode::area);
    flows->stopRecording();
    ASSERT_TRUE(idleAgain(*state));

    // The chooser's rectangle is measured from the bottom of the display. Its top edge is at 600 +
    // 400 = 1000, so on a display 1080 high it starts 1080 - 1000 = 80 below the top, which is the
    // crop expected below. x and the size stay the same.
    chooser->windows = {{7, QStringLiteral("Editor — notes"), QRectF(200, 600, 800, 400)}};
    flows->recordWindow();
    ASSERT_TRUE(recordingRuns(*state));
    EXPECT_EQ(chooser->presentedTitle, QStringLiteral("Record Window"));
    // Bottom-left bounds become a rectangle from the display's top-left.
    EXPECT_EQ(state->recordingSession().cropRect, QRectF(200, 80, 800, 400));
    // The window's number is kept beside the crop, so the session knows the window as well as its
    // rectangle.
    EXPECT_EQ(state->recordingSession().windowID, 7u);
    flows->stopRecording();
    ASSERT_TRUE(idleAgain(*state));

    // With nothing to choose from, recordWindow reports an error instead of starting.
    chooser->windows.clear();
    flows->recordWindow();
    ASSERT_TRUE(pumpUntil([&] { return state->lastCaptureError().has_value(); }));
    EXPECT_EQ(state->lastCaptureError(), QStringLiteral("No recordable windows found. Open a window, then try again."));
}

TEST_F(RecordingFlowTest, OverlaysFollowTheSettingsAndSayWhatTheyShow)
{
    // The notice depends on the keystroke settings and on whether global input exists. Missing
    // input takes precedence over the hint about combos, as the third row shows: modifiersOnly is
    // on there, but the text is about the desktop session.
    struct Case {
        bool clicks, keys, modifiersOnly, inputAvailable;
        std::optional<QString> notice;
    };
    const QString combos = QStringLiteral("Keystrokes: showing shortcut combos only (Ctrl/Alt/Shift/Super + key). Turn off "
                                          "“Modifiers only” to show every key.");
    const Case cases[] = {
        {true, true, true, true, combos},
        {false, true, false, true, std::nullopt},
        {false, true, true, false, QStringLiteral("Keystroke overlay needs global key events, which this desktop session "
                                                  "does not offer.")},
        {true, false, true, true, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.clicks << c.keys << c.modifiersOnly << c.inputAvailable);
        state_.reset();
        // Set before the recording starts, because the monitor copies it when it is made.
        inputAvailable = c.inputAvailable;
        auto state = makeState();
        RecordingConfig config = state->recordingConfig();
        config.highlightClicks = c.clicks;
        config.showKeystrokes = c.keys;
        config.keystrokesModifiersOnly = c.modifiersOnly;
        state->setRecordingConfig(config);
        // Clears what the setup may have left, so that a row without a notice really checks that
        // the start wrote none.
        state->setLastCaptureNotice(std::nullopt);
        flows->startRecording();
        ASSERT_TRUE(recordingRuns(*state));
        EXPECT_EQ(flows->clickHighlights().isStarted(), c.clicks);
        // The window follows the setting even when key events are not available; in the third row
        // it opens and the notice explains why it stays empty.
        EXPECT_EQ(flows->keystrokes().window() != nullptr, c.keys);
        EXPECT_EQ(state->lastCaptureNotice(), c.notice);
        if (c.keys && c.inputAvailable) {
            // The command modifier is written as Super and the letter in capitals, so c with
            // command gives the single chip "Super+C".
            input->key('c', QStringLiteral("c"), QStringLiteral("c"), InputModifier::command);
            ASSERT_EQ(flows->keystrokes().model().chips().size(), 1u);
            EXPECT_EQ(flows->keystrokes().model().chips()[0].label, QStringLiteral("Super+C"));
        }
        flows->stopRecording();
        ASSERT_TRUE(idleAgain(*state));
        EXPECT_FALSE(flows->clickHighlights().isStarted());
        EXPECT_EQ(flows->keystrokes().window(), nullptr);
        // The monitor still exists after the stop and must be idle by then, whichever overlays
        // were on.
        EXPECT_FALSE(input->isRunning()) << "global input is watched only while needed";
        state_ = std::move(state);
    }
}

TEST_F(RecordingFlowTest, ElapsedLabelAndPause)
{
    auto state = makeState();
    flows->startRecording();
    ASSERT_TRUE(recordingRuns(*state));
    // Minutes are not turned into hours: 6000 seconds are 100 minutes and read "100:00". The list
    // ends with 0 to show that the label also goes back.
    for (const auto &[seconds, label] : std::vector<std::pair<int, QString>>{{65, "01:05"}, {6000, "100:00"}, {0, "00:00"}}) {
        RecordingSession s = state->recordingSession();
        // The start is moved back by the wanted seconds plus 400 ms. For 65 that is 65.4 seconds,
        // which reads as 01:05 and still does if the next lines take up to about 600 ms.
        s.startedAt = QDateTime::currentDateTimeUtc().addMSecs(-seconds * 1000 - 400);
        state->setRecordingSession(s);
        flows->refreshTimerLabel();
        EXPECT_EQ(state->recordingTimerLabel(), label);
    }
    flows->pauseRecording();
    EXPECT_EQ(state->recordingSession().phase, RecordingPhase::paused);
    EXPECT_EQ(primary->calls().last(), QStringLiteral("pause"));
    flows->pauseRecording();  // outside recording: nothing
    // The second pause is ignored because the session is already paused; passed on, it would show
    // up as another call on the recorder.
    EXPECT_EQ(primary->calls().count(QStringLiteral("pause")), 1);
    flows->resumeRecording();
    EXPECT_EQ(state->recordingSession().phase, RecordingPhase::recording);
    EXPECT_EQ(primary->calls().last(), QStringLiteral("resume"));
}

TEST_F(RecordingFlowTest, CameraSwitchAsksForTheCamera)
{
    for (bool granted : {true, false}) {
        SCOPED_TRACE(granted);
        state_.reset();
        cameraGranted = granted;
        auto state = makeState();
        // Switched off explicitly because the configuration is stored: the granted round leaves it
        // on, and in the next round the click would then turn the camera off.
        RecordingConfig off = state->recordingConfig();
        off.webcamEnabled = false;
        state->setRecordingConfig(off);
        RecordingControlsView page(*state);
        auto *toggle = page.findChild<QCheckBox *>("recordingWebcamToggle");
        auto *card = page.findChild<QWidget *>("recordingWebcamSettings");
        ASSERT_TRUE(toggle && card);
        toggle->click();
        // The click doesn't stay. The box goes back to unchecked at once and follows the
        // configuration, which changes only when access is granted.
        EXPECT_FALSE(toggle->isChecked()) << "off until the camera answers";
        // Removes an error from before, so the one awaited in the denied round must be the
        // camera's answer. That answer comes through the event loop, after this line.
        state->setLastCaptureError(std::nullopt);
        ASSERT_TRUE(pumpUntil([&] { return granted ? state->recordingConfig().webcamEnabled : state->lastCaptureError().has_value(); }));
        EXPECT_EQ(state->recordingConfig().webcamEnabled, granted);
        EXPECT_EQ(toggle->isChecked(), granted);
        // The page is never shown, so isVisible would be false throughout. isVisibleTo asks
        // whether the card would appear if the page did.
        EXPECT_EQ(card->isVisibleTo(&page), granted);
        EXPECT_EQ(state->permissions().status(PermissionKind::camera),
                  granted ? PermissionStatus::granted : PermissionStatus::denied);
        if (granted)
            EXPECT_EQ(state->lastCaptureNotice(), QStringLiteral("Webcam PiP on — configure placement below, then record."));
        else
            EXPECT_TRUE(state->lastCaptureError()->startsWith(QStringLiteral("Camera access is required for Webcam PiP.")));
        state_ = std::move(state);
    }
}

// Turning the camera switch on without a camera (or without access) says
// why right under the switch, scrolled into view on a page too long for its
// window; an error from before the switch is not taken for the answer, and
// turning the switch again puts the message away until the next answer.
TEST_F(RecordingFlowTest, TheCameraSwitchSaysWhyUnderTheSwitch)
{
    struct Case {
        bool exists;
        QString message;
    };
    for (const Case &c : {Case{false, QStringLiteral("No camera found. Connect a camera to use Webcam PiP.")},
                          Case{true, QStringLiteral("Camera access is required for Webcam PiP.")}}) {
        SCOPED_TRACE(c.message.toStdString());
        state_.reset();
        // Access is refused in both rounds. When no camera exists either, the message about the
        // missing camera wins, since asking for access would not help.
        cameraGranted = false;
        cameraExists = c.exists;
        auto state = makeState();
        // This error is there before the page is built and must not appear under the switch.
        state->setLastCaptureError(QStringLiteral("An older failure"));
        QScrollArea scroll;
        scroll.setWidgetResizable(true);
        // The scroll area takes ownership in setWidget, hence the plain new. The page refers to
        // the coordinator, which outlives it: at the end of the round only the pointer moves into
        // state_, not the object.
        auto *page = new RecordingControlsView(*state);
        scroll.setWidget(page);
        scroll.resize(640, 220);
        scroll.show();
        auto *toggle = page->findChild<QCheckBox *>("recordingWebcamToggle");
        auto *message = page->findChild<QLabel *>("recordingWebcamMessage");
        ASSERT_TRUE(toggle && message);
        EXPECT_FALSE(message->isVisibleTo(page));
        // Brings the switch just into sight with no margin, so that a message below it can easily
        // lie outside the 220 pixel high view unless the page scrolls.
        scroll.ensureWidgetVisible(toggle, 0, 0);
        toggle->click();
        ASSERT_TRUE(pumpUntil([&] { return message->isVisibleTo(page); })) << "the answer never showed under the switch";
        EXPECT_TRUE(message->text().startsWith(c.message)) << message->text().toStdString();
        EXPECT_FALSE(toggle->isChecked());
        // In sight: the message lies within the scrolled view, top to bottom.
        ASSERT_TRUE(pumpUntil([&] {
            // The position is taken relative to the viewport, so it changes as the page scrolls.
            // Both edges have to be inside: top not above 0, and top plus height not below the
            // viewport's height.
            const int top = message->mapTo(scroll.viewport(), QPoint(0, 0)).y();
            return top >= 0 && top + message->height() <= scroll.viewport()->height();
        })) << "the message stays out of sight: at " << message->mapTo(scroll.viewport(), QPoint(0, 0)).y() << ", "
             << message->height() << " high, in a view " << scroll.viewport()->height() << " high";

        // On again: the old message goes until the camera answers anew.
        toggle->click();
        EXPECT_FALSE(message->isVisibleTo(page));
        EXPECT_TRUE(pumpUntil([&] { return message->isVisibleTo(page); }));
        state_ = std::move(state);
    }
}

TEST_F(RecordingFlowTest, CapturePageControlsFollowTheRecording)
{
    // Five seconds leave ample time to press cancel while the countdown is still up.
    auto state = makeState(5);
    RecordingControlsView page(*state);
    // Looks the widget up by object name on each call and treats one that doesn't exist as not
    // shown, so the page may either hide a control or leave it out.
    auto shown = [&](const char *name) {
        auto *w = page.findChild<QWidget *>(name);
        return w && w->isVisibleTo(&page);
    };
    EXPECT_TRUE(shown("recordDisplayButton") && shown("recordAreaButton") && shown("recordWindowButton"));
    EXPECT_FALSE(shown("recordDisplayCountHint"));
    page.findChild<QPushButton *>("recordDisplayButton")->click();
    EXPECT_TRUE(shown("recordingPrepCancel") && shown("recordingStarting"));
    EXPECT_FALSE(shown("recordDisplayButton"));
    page.findChild<QPushButton *>("recordingPrepCancel")->click();
    EXPECT_EQ(state->lastCaptureNotice(), QStringLiteral("Recording cancelled."));

    // The first start was cancelled in its countdown; with the count at 0 the second one goes
    // straight through to recording.
    RecordingConfig c = state->recordingConfig();
    c.countdownSeconds = 0;
    state->setRecordingConfig(c);
    page.findChild<QPushButton *>("recordDisplayButton")->click();
    ASSERT_TRUE(recordingRuns(*state));
    EXPECT_TRUE(shown("recordingTimer") && shown("recordingPause") && shown("recordingStop"));
    EXPECT_FALSE(shown("recordingResume") || shown("recordingQualityPicker"));
    page.findChild<QPushButton *>("recordingPause")->click();
    EXPECT_TRUE(shown("recordingResume") && !shown("recordingPause"));
    // The stopping phase normally passes too quickly to look at, so it is set on the session by
    // hand. The recorder is not told, and the phase goes back to paused before the real stop so
    // that session and recorder agree again.
    RecordingSession stopping = state->recordingSession();
    stopping.phase = RecordingPhase::stopping;
    state->setRecordingSession(stopping);
    EXPECT_TRUE(shown("recordingStop") && !shown("recordingPause") && !shown("recordingResume"));
    stopping.phase = RecordingPhase::paused;
    state->setRecordingSession(stopping);
    page.findChild<QPushButton *>("recordingStop")->click();
    ASSERT_TRUE(idleAgain(*state));
    EXPECT_TRUE(shown("recordDisplayButton") && shown("recordingQualityPicker"));
}

TEST_F(RecordingFlowTest, CapturePageOptionsWriteTheSettings)
{
    // Only the number of displays matters here, so their sizes are arbitrary.
    displays->list.push_back({2, "B", QRect(1920, 0, 10, 10), QRectF(1920, 0, 10, 10), 1.0, false});
    displays->list.push_back({3, "C", QRect(1930, 0, 10, 10), QRectF(1930, 0, 10, 10), 1.0, false});
    auto state = makeState();
    RecordingControlsView page(*state);
    EXPECT_TRUE(page.findChild<QLabel *>("recordDisplayCountHint")->text().startsWith("3 displays"));
    // The quality buttons set the frame rate as well: economy gives 15 and high gives 60. Loading
    // from the store shows that the change was written and not just held in memory.
    page.findChild<QPushButton *>("recordingQuality-economy")->click();
    EXPECT_EQ(state->recordingConfig().quality, RecordingQuality::economy);
    EXPECT_EQ(state->recordingConfig().fps, 15);
    EXPECT_EQ(RecordingConfig::load(*defaults).fps, 15) << "stored";
    page.findChild<QPushButton *>("recordingQuality-high")->click();
    EXPECT_EQ(state->recordingConfig().fps, 60);

    auto *keys = page.findChild<QCheckBox *>("recordingKeystrokesToggle");
    auto *modifiersOnly = page.findChild<QCheckBox *>("recordingKeystrokesModifiersOnlyToggle");
    EXPECT_TRUE(keys->toolTip().contains("every key you type"));
    // Keystrokes go on, which reveals the modifiers box; that box is switched off; then keystrokes
    // go off and on again. The box must come back unchecked, so hiding it may not reset its
    // setting.
    keys->click();
    ASSERT_TRUE(modifiersOnly->isVisibleTo(&page));
    modifiersOnly->click();
    keys->click();
    EXPECT_FALSE(modifiersOnly->isVisibleTo(&page));
    keys->click();
    EXPECT_FALSE(modifiersOnly->isChecked()) << "its stored value is kept while hidden";

    auto *stepper = page.findChild<QSpinBox *>("recordingCountdownStepper");
    // The count is held between 0 and 10, so 12 is stored as 10 and -1 as 0.
    stepper->setValue(12);
    EXPECT_EQ(state->recordingConfig().countdownSeconds, 10);
    stepper->setValue(-1);
    EXPECT_EQ(state->recordingConfig().countdownSeconds, 0);

    auto *hide = page.findChild<QCheckBox *>("recordingHideUIToggle");
    EXPECT_TRUE(hide->toolTip().contains("Ctrl+Shift+Super+R")) << hide->toolTip().toStdString();
    // The registry is copied, changed and set as a whole. Clearing the key equivalent leaves the
    // action bound to no key, so the help text must stop naming the shortcut as a way back.
    HotkeyRegistry none = state->hotkeys();
    HotkeyBinding unbound = *none.binding(HotkeyAction::recordToggle);
    unbound.keyEquivalent.clear();
    none.upsert(unbound);
    state->setHotkeys(none);
    // Without a key, only what this desktop has left to bring the window back.
    EXPECT_EQ(hide->toolTip(), RecordingControlsView::hideWhileRecordingHelp({}, QSystemTrayIcon::isSystemTrayAvailable()));
    EXPECT_FALSE(hide->toolTip().contains("Ctrl"));
}

TEST_F(RecordingFlowTest, CameraPanelRowsFollowPlacementAndBackground)
{
    auto state = makeState();
    RecordingConfig c = state->recordingConfig();
    // Values the panel doesn't know. The pickers fall back to Medium and Camera as-is for display,
    // while the stored words stay untouched until the user picks something.
    c.webcamSize = "huge";
    c.webcamBackground = "plaid";
    state->setRecordingConfig(c);
    WebcamPiPSettingsPanel panel(*state);
    auto shown = [&](const char *name) { return panel.findChild<QWidget *>(name)->isVisibleTo(&panel); };
    EXPECT_EQ(panel.findChild<QComboBox *>("recordingWebcamSize")->currentText(), "Medium");
    EXPECT_EQ(panel.findChild<QComboBox *>("recordingWebcamBackground")->currentText(), "Camera as-is");
    EXPECT_EQ(state->recordingConfig().webcamSize, "huge") << "not rewritten until picked";

    // Picks as a user would: setCurrentIndex alone doesn't emit activated, which Qt reserves for a
    // choice made by the user, so the signal is sent by hand afterwards.
    auto pick = [&](const char *name, const QString &title) {
        auto *box = panel.findChild<QComboBox *>(name);
        const int i = box->findText(title);
        box->setCurrentIndex(i);
        emit box->activated(i);
    };
    pick("recordingWebcamPlacement", "Place in editor after");
    EXPECT_EQ(state->recordingConfig().webcamPlacement, "afterRecording");
    EXPECT_TRUE(shown("recordingWebcamDeferHint"));
    EXPECT_FALSE(shown("recordingWebcamCorner"));
    pick("recordingWebcamPlacement", "Place while recording");
    EXPECT_TRUE(shown("recordingWebcamCorner") && !shown("recordingWebcamDeferHint"));

    pick("recordingWebcamBackground", "Solid background");
    EXPECT_TRUE(shown("recordingWebcamBgColor") && !shown("recordingWebcamBlur"));
    pick("recordingWebcamBackground", "Blur background");
    EXPECT_TRUE(!shown("recordingWebcamBgColor") && shown("recordingWebcamBlur"));
    auto *colour = panel.findChild<QLineEdit *>("recordingWebcamBgColor");
    // The field is emptied first and then typed into key by key, so the setting has to survive the
    // unfinished colours on the way and end with the full one.
    colour->clear();
    QTest::keyClicks(colour, "#a1b2c3");
    EXPECT_EQ(state->recordingConfig().webcamBackgroundColorHex, "#a1b2c3");
}

// Without the segmentation models the treatments are shown but not offered,
// and the panel says why, once the background picker is used. In a process
// of its own: whether the treatments can run is found out once per process.
TEST_F(RecordingFlowTest, CameraPanelSaysWhyTheTreatmentsCantRun)
{
    // In this style the child process runs the test binary again and repeats this test up to the
    // exit check, with the fixture set up anew. It doesn't inherit a copy of the running process,
    // whose threads would be missing.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child, so the changed environment and the once-per-process finding
    // stay out of the other tests. Its verdict travels as the exit code, 0 when every condition
    // held, and the panel's text goes to stderr for the log.
    EXPECT_EXIT(
        {
            QTemporaryDir empty;
            qputenv("VELLUMARK_MODEL_DIR", empty.path().toUtf8());
            auto state = makeState();
            WebcamPiPSettingsPanel panel(*state);
            auto *why = panel.findChild<QLabel *>("recordingWebcamBackgroundUnavailable");
            auto *box = panel.findChild<QComboBox *>("recordingWebcamBackground");
            const bool quietBefore = why && !why->isVisibleTo(&panel);
            const int blur = box->findText("Blur background");
            box->setCurrentIndex(blur);
            emit box->activated(blur);
            const bool said = QTest::qWaitFor([&] { return why->isVisibleTo(&panel); }, 60000);
            auto *items = qobject_cast<QStandardItemModel *>(box->model());
            const bool ok = quietBefore && said && why->text().contains(QStringLiteral("isn’t installed")) &&
                            why->text().contains(QStringLiteral("the camera picture is used as it is")) && items &&
                            !items->item(blur)->isEnabled() && items->item(0)->isEnabled() &&
                            state->recordingConfig().webcamBackground == QLatin1String("blur");
            std::fprintf(stderr, "%s\n", qPrintable(why->text()));
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(RecordingFlowTest, TrayPausesAndResumes)
{
    auto state = makeState();
    flows->startRecording();
    ASSERT_TRUE(recordingRuns(*state));
    // The menu is built anew on each call because its entries depend on the phase. The entry is
    // returned as a copy, so its action can be called after the list is gone.
    auto trayItem = [&](const QString &id) -> std::optional<MenuEntry> {
        for (const MenuEntry &e : MenuBarModel::trayMenu(*state, TrayMenuActions{}))
            if (e.identifier == id) return e;
        return std::nullopt;
    };
    ASSERT_TRUE(trayItem("menuPauseRecording"));
    EXPECT_FALSE(trayItem("menuResumeRecording"));
    trayItem("menuPauseRecording")->action();
    EXPECT_EQ(state->recordingSession().phase, RecordingPhase::paused);
    ASSERT_TRUE(trayItem("menuResumeRecording"));
    trayItem("menuResumeRecording")->action();
    EXPECT_EQ(state->recordingSession().phase, RecordingPhase::recording);
    // Index 0 is prepare. The tray's actions reach the recorder through the same calls as the
    // buttons, once each.
    EXPECT_EQ(primary->calls().mid(1), (QStringList{"begin", "pause", "resume"}));
    trayItem("menuStopRecording")->action();
    ASSERT_TRUE(idleAgain(*state));
}

// The count is over before the recorder is ready: the countdown says so and
// stays until it is, and only then the recording begins.
TEST_F(RecordingFlowTest, TheCountdownSaysStartingUntilTheRecorderIsReady)
{
    auto state = makeState(1);
    // Held before the start, so the count of one second runs out while the recorder is still
    // getting ready.
    primary->holdStart = true;
    flows->startRecording();
    ASSERT_EQ(flows->prepOverlay().windows().size(), 1u);
    // A guarded pointer, because the view can be deleted while events are processed; the wait then
    // sees null instead of touching a dead window.
    QPointer<RecordingPrepOverlayView> countdown = flows->prepOverlay().windows()[0];
    ASSERT_TRUE(pumpUntil([&] { return countdown && countdown->isStarting(); }));
    EXPECT_EQ(countdown->remaining(), 0);
    EXPECT_TRUE(flows->isRecordingPrepPending());
    // The session stays idle through the whole wait, since nothing is being recorded yet.
    EXPECT_EQ(state->recordingSession().phase, RecordingPhase::idle);
    EXPECT_FALSE(primary->calls().contains(QStringLiteral("begin")));

    primary->releaseStart();
    ASSERT_TRUE(recordingRuns(*state));
    EXPECT_EQ(primary->calls().value(1), QStringLiteral("begin"));
    EXPECT_TRUE(flows->prepOverlay().windows().empty());
}

// Escape, or the stop, while the countdown waits for the recorder: nothing
// began, so the recording is cancelled and what was got ready is undone.
TEST_F(RecordingFlowTest, StoppedWhileStartingIsCancelled)
{
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "the stop");
        state_.reset();
        primary = std::make_shared<FakeScreenRecorder>();
        // With the recorder held and a count of 0, the window goes straight to its starting state.
        // The double is new in each round, or the cancel logged in the first would satisfy the
        // wait in the second.
        primary->holdStart = true;
        auto state = makeState();
        flows->startRecording();
        ASSERT_EQ(flows->prepOverlay().windows().size(), 1u);
        QPointer<RecordingPrepOverlayView> countdown = flows->prepOverlay().windows()[0];
        ASSERT_TRUE(pumpUntil([&] { return countdown && countdown->isStarting(); }));
        bool done = false;
        if (escape) input->key(kEscape, QStringLiteral("Escape"));
        else flows->stopRecording([&] { done = true; });
        ASSERT_TRUE(pumpUntil([&] { return !flows->isRecordingPrepPending(); }));
        // Only the stop has a callback, and it must have run by the time the preparation is over.
        // In the Escape round there is nothing to report to.
        EXPECT_TRUE(done || escape);
        EXPECT_EQ(state->lastCaptureNotice(), QStringLiteral("Recording cancelled."));
        EXPECT_TRUE(flows->prepOverlay().windows().empty());
        // The preparation can be undone only after the recorder has answered, so cancel is
        // expected after this release, although the user was told of the cancellation earlier.
        primary->releaseStart();
        ASSERT_TRUE(pumpUntil([&] { return primary->calls().contains(QStringLiteral("cancel")); }));
        EXPECT_FALSE(primary->calls().contains(QStringLiteral("begin")));
        EXPECT_TRUE(idleAgain(*state));
        EXPECT_TRUE(state->history().items.isEmpty());
        state_ = std::move(state);
    }
}

// What became of the camera is told where the recording ends, beside the
// saved recording.
TEST_F(RecordingFlowTest, ARecordingWithoutItsCameraSaysWhy)
{
    // The two flags come with a successful stop, so the recording is saved in every row and the
    // camera's fate is reported as an error next to it. A camera lost midway and one that gave
    // nothing have different texts.
    struct Case {
        const char *name;
        bool lost, gaveNothing;
        std::optional<QString> error;
    } cases[] = {
        {"the camera ran throughout", false, false, std::nullopt},
        {"the camera stopped", true, false,
         QStringLiteral("The camera stopped during the recording; the screen was recorded to the end without it.")},
        {"the camera gave no picture", false, true,
         QStringLiteral("The camera gave no picture during the recording; the screen was recorded without it.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        state_.reset();
        primary = std::make_shared<FakeScreenRecorder>();
        // Set on the double before the recording starts; the flows learn of it from the result of
        // the stop.
        primary->stopResult.cameraLost = c.lost;
        primary->stopResult.cameraGaveNothing = c.gaveNothing;
        auto state = makeState();
        flows->startRecording();
        ASSERT_TRUE(recordingRuns(*state));
        const auto before = state->history().items.size();
        flows->stopRecording();
        // Waits for the new entry and for the flows to finish, so a missing error in the first row
        // means that none was reported, not that it is still to come.
        ASSERT_TRUE(pumpUntil([&] { return state->history().items.size() == before + 1 && !flows->isActive(); }));
        EXPECT_EQ(state->lastCaptureError(), c.error);
        state_ = std::move(state);
    }
}
