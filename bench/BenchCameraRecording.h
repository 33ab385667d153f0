#pragma once
// One recording of the 1920×1080 monitor at 1080p30 with the test camera's
// bubble, for benchmarks that weigh what the bubble costs the recorder.
#include "platform/x11/X11Displays.h"
#include "recording/ScreenRecorder.h"
#include "recording/camera/CameraCapture.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

struct CameraRecordingRun {
    RecordingStopResult result;
    double cpuSecondsPerSecond = 0;  // the whole process's, per second recorded
    QString file;
};

// Records 8 s into `dir` with the bubble drawn by `compositor`; reports why
// on `state` and gives nothing when there is no such monitor or the recording
// failed.
inline std::optional<CameraRecordingRun> recordWithCamera(benchmark::State &state, const QTemporaryDir &dir,
                                                          WebcamFrameCompositor compositor,
                                                          const std::function<void(RecordingConfig &)> &configure)
{
    std::optional<DisplayInfo> display;
    for (const DisplayInfo &d : X11Displays().displays())
        if (d.pixelFrame.size() == QSize(1920, 1080)) display = d;
    if (!display) {
        state.SkipWithError("no 1920×1080 monitor");
        return std::nullopt;
    }
    ScreenRecorder recorder;
    recorder.setWebcamFactory([] { return CameraCapture::forTestPattern(QStringLiteral("testsrc2")); });
    recorder.setWebcamCompositor(std::move(compositor));
    recorder.setWebcamPreviewAllowed(false);
    RecordingConfig config;
    config.fps = 30;
    config.quality = RecordingQuality::high;
    config.webcamEnabled = true;
    configure(config);
    const auto cpuSeconds = [](const rusage &u) {
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    const QString file = dir.filePath(QStringLiteral("bench.mp4"));
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    if (!recorder.startSession(file, display->id, std::nullopt, config, std::nullopt)) {
        state.SkipWithError("recording did not start");
        return std::nullopt;
    }
    // The recording's length is what is measured: a fixed span of it.
    std::this_thread::sleep_for(std::chrono::seconds(8));
    auto result = recorder.stop();
    getrusage(RUSAGE_SELF, &after);
    if (!result) {
        state.SkipWithError("recording did not finish");
        return std::nullopt;
    }
    const double perSecond = (cpuSeconds(after) - cpuSeconds(before)) / result->durationSeconds;
    return CameraRecordingRun{*result, perSecond, file};
}
