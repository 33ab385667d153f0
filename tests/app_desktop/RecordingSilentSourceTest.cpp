// A microphone that delivers no sound and no error (a pipe source nobody
// writes to, as a stalled USB or network microphone behaves): the real
// program still stops the recording when told and keeps what it recorded,
// and still ends when asked to.
#include "app_desktop/RealProcessDriver.h"
#include "app_desktop/RecordingConditions.h"
#include "app_desktop/RecordingRunSetup.h"
#include "recording/RecordingConfig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace {

using namespace std::chrono_literals;
using realprocess::historyItems;

struct RecordingSilentSource : ::testing::Test {
    void SetUp() override
    {
        realprocess::freshRecordings([](RecordingConfig &c) { c.microphoneEnabled = true; });
    }
    // The program started, recording the left monitor for a moment.
    ::testing::AssertionResult recordAMoment()
    {
        if (!microphone.ok()) return ::testing::AssertionFailure() << "the pipe source could not be made the default source";
        if (!app.start()) return ::testing::AssertionFailure() << "the program did not start";
        if (!input.ok()) return ::testing::AssertionFailure() << "no input to the display server";
        if (auto begun = realprocess::beginLeftMonitorRecording(app, input); !begun) return begun;
        std::this_thread::sleep_for(1500ms);  // lets time pass
        return ::testing::AssertionSuccess();
    }
    realprocess::SilentMicrophone microphone;
    realprocess::RecordingVellumark app;
    realprocess::Input input;
};

TEST_F(RecordingSilentSource, TheStopShortcutStopsAndKeepsThePicture)
{
    ASSERT_TRUE(recordAMoment());
    ASSERT_TRUE(realprocess::stopRecordingInto(1)) << "the stop never finished while the microphone was silent";
    ASSERT_FALSE(app.stopped().empty());
    const double seconds = realprocess::videoSeconds(realprocess::historyFilePath(0));
    EXPECT_TRUE(realprocess::coversRecording(seconds, app.began().front(), app.stopped().front()));
    EXPECT_TRUE(realprocess::waitFor([&] { return app.mainWindowShown(); })) << "the window is back after the stop";
}

TEST_F(RecordingSilentSource, TerminatingTheProgramEndsItAndKeepsTheRecording)
{
    ASSERT_TRUE(recordAMoment());
    ASSERT_EQ(::kill(pid_t(app.pid()), SIGTERM), 0);
    EXPECT_EQ(app.waitForExit(30000), 0) << "the program never ended while the microphone was silent";
    ASSERT_EQ(realprocess::recordings().size(), 1);
    EXPECT_GT(realprocess::videoSeconds(realprocess::picturesFolder() + "/" + realprocess::recordings().front()), 1.0);
}

}  // namespace
