#pragma once
// What the recorder's desktop tests share: the left monitor, plain settings,
// a fixture with a temporary folder and a recorder that is stopped at the
// end, and recordings begun and stopped at known moments, as the program
// makes them: what a recording must span comes from those moments, never
// from how long a test slept.
#include "shared/CaptureErrors.h"
#include "platform/AudioCapture.h"
#include "platform/x11/X11Displays.h"
#include "recording/ScreenRecorder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

inline bool isError(const AnyCaptureError &e, RecordingError expected)
{
    const auto *r = std::get_if<RecordingError>(&e);
    return r && *r == expected;
}

inline DisplayInfo leftDisplay()
{
    for (const auto &d : X11Displays().displays())
        if (d.name == QLatin1String("VM-LEFT")) return d;
    return X11Displays().displays().front();
}

inline RecordingConfig config30(bool systemAudio = false, bool microphone = false)
{
    RecordingConfig c;
    c.fps = 30;
    c.systemAudioEnabled = systemAudio;
    c.microphoneEnabled = microphone;
    c.showCursor = true;
    return c;
}

// Waits for a state the recorder or the desktop reaches by itself, turning
// the event loop (an unexpected stop is reported through it). The wait is
// long because it ends as soon as the state holds.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline double secondsBetween(int64_t fromNs, int64_t toNs) { return (toNs - fromNs) / 1e9; }

// A recording of `seconds` at `fps` spans `wanted` seconds: its pictures
// land on the frame grid, each at the slot nearest its time and lasting one
// frame, so its end lies within half a frame before the stop and a frame
// and a half after it.
inline ::testing::AssertionResult spans(double seconds, double wanted, int fps = 30)
{
    const double frame = 1.0 / fps;
    if (seconds >= wanted - frame / 2 - 0.002 && seconds <= wanted + 1.5 * frame + 0.002)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << seconds << " s recorded for a span of " << wanted << " s";
}

struct RecorderFixture : ::testing::Test {
    QTemporaryDir dir;
    ScreenRecorder recorder;
    // The moments the running recording began and was stopped (monotonic).
    int64_t beganNs = 0, stoppedNs = 0;

    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    void TearDown() override
    {
        if (qEnvironmentVariableIsSet("VM_KEEP"))
            for (const auto &f : QDir(dir.path()).entryList(QDir::Files)) QFile::copy(dir.filePath(f), QStringLiteral("/tmp/vm_keep_") + f);
        if (recorder.isRecording()) (void)recorder.stop();
    }
    // Gets a recording ready and begins it now; it began at its first
    // picture, a moment later.
    std::expected<void, AnyCaptureError> beginNow(const QString &file, uint32_t displayID, const std::optional<QRectF> &crop,
                                                  const RecordingConfig &config,
                                                  const std::optional<uint32_t> &window = std::nullopt)
    {
        auto prepared = recorder.prepareSession(file, displayID, crop, config, window);
        if (!prepared) return prepared;
        beganNs = monotonicNowNs();
        recorder.begin(beganNs);
        beganNs = recorder.awaitOpening().value_or(beganNs);
        return {};
    }
    std::expected<RecordingStopResult, AnyCaptureError> stopNow()
    {
        stoppedNs = monotonicNowNs();
        return recorder.stopAt(stoppedNs);
    }
    // How long the recording must last: from its beginning to its stop.
    double span() const { return secondsBetween(beganNs, stoppedNs); }
    // Waits until the recorder has handed `more` pictures to its writer
    // beyond those it had.
    bool waitForPictures(int64_t more)
    {
        const int64_t target = recorder.counters().captured + more;
        return waitUntil([&] { return recorder.counters().captured >= target; });
    }
};
