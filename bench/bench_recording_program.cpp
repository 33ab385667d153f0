// The real program recording the left monitor (1080p) with the microphone
// on, the microphone saying nothing (a pipe source nobody writes to) or
// speaking (the test desktop's sine source, which hands over two seconds at
// once).
//
// BM_KeptAfterKill: how much of a recording a kill keeps. The program is
// killed with SIGKILL ten seconds after it says the recording began, the
// machine left as it is or kept busy by one `yes` loop per processor (at
// least eight) from the recording's beginning; the file as the kill left it
// is read back with ffprobe. The peer is the time recorded until the kill:
// each run reports the seconds of picture and of sound kept.
//
// BM_StopToHistory: how long the stop takes as a user meets it: from the
// stop shortcut, five seconds into the recording, until the recording is in
// the history. The peer is the speaking microphone.
// Run: scripts/bench.sh bench_recording_program
#include "app_desktop/RecordingConditions.h"
#include "app_desktop/RecordingRunSetup.h"
#include "app_desktop/recovery/KilledRecording.h"
#include "recording/RecordingConfig.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

void BM_KeptAfterKill(benchmark::State &state)
{
    const bool quietMicrophone = state.range(0) != 0;
    const bool busy = state.range(1) != 0;
    std::optional<realprocess::SilentMicrophone> silent;
    if (quietMicrophone && !silent.emplace().ok()) {
        state.SkipWithError("the pipe source could not be made the default source");
        return;
    }
    RecordingConfig config;
    config.countdownSeconds = 1;
    config.microphoneEnabled = true;
    double video = 0, sound = 0, recorded = 0;
    for (auto _ : state) {
        realprocess::KilledRecording cut;
        if (const auto killed = realprocess::recordThenKill(config, 10s, busy, cut); !killed) {
            state.SkipWithError(killed.message());
            return;
        }
        const QMap<QString, double> kept = realprocess::streamSeconds(cut.path);
        video = kept.value(QStringLiteral("video"));
        sound = kept.value(QStringLiteral("audio"));
        recorded = cut.recorded;
        std::printf("microphone %s, machine %s: %.3f s of picture and %.3f s of sound kept of %.3f s recorded\n",
                    quietMicrophone ? "saying nothing" : "speaking", busy ? "busy" : "as it is", video, sound, recorded);
    }
    state.counters["video_s"] = video;
    state.counters["sound_s"] = sound;
    state.counters["recorded_s"] = recorded;
}

void BM_StopToHistory(benchmark::State &state)
{
    const bool quietMicrophone = state.range(0) != 0;
    std::optional<realprocess::SilentMicrophone> silent;
    if (quietMicrophone && !silent.emplace().ok()) {
        state.SkipWithError("the pipe source could not be made the default source");
        return;
    }
    std::vector<double> stops;
    for (auto _ : state) {
        realprocess::freshRecordings([](RecordingConfig &c) {
            c.countdownSeconds = 1;
            c.microphoneEnabled = true;
        });
        realprocess::RecordingVellumark app;
        realprocess::Input input;
        if (!app.start() || !input.ok()) {
            state.SkipWithError("the program did not start");
            return;
        }
        if (const auto begun = realprocess::beginLeftMonitorRecording(app, input); !begun) {
            state.SkipWithError(begun.message());
            return;
        }
        std::this_thread::sleep_for(5s);  // lets time pass
        const auto t0 = std::chrono::steady_clock::now();
        if (const auto stopped = realprocess::stopRecordingInto(1); !stopped) {
            state.SkipWithError(stopped.message());
            return;
        }
        stops.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(stops.begin(), stops.end());
    const double median = stops.empty() ? 0 : stops[stops.size() / 2];
    state.counters["stop_ms"] = median;
    std::printf("stop to history with the microphone %s: median %.0f ms over %zu\n",
                quietMicrophone ? "saying nothing" : "speaking", median, stops.size());
}

}  // namespace

BENCHMARK(BM_StopToHistory)->ArgName("quiet_mic")->Arg(1)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_KeptAfterKill)
    ->ArgNames({"quiet_mic", "busy"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
