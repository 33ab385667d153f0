// How much of a recording a kill keeps: the real program records the left
// monitor (1080p) with the microphone on and is killed with SIGKILL ten
// seconds after it says the recording began; the file as the kill left it
// is read back with ffprobe. The microphone says nothing (a pipe source
// nobody writes to) or speaks (the test desktop's sine source, which hands
// over two seconds at once); the machine is left as it is or kept busy by
// one `yes` loop per processor (at least eight) from the recording's
// beginning. The peer is the time recorded until the kill: each run reports
// the seconds of picture and of sound kept, and what was recorded.
// Run: scripts/bench.sh bench_recording_kill
#include "app_desktop/RecordingConditions.h"
#include "app_desktop/RecordingRunSetup.h"
#include "app_desktop/recovery/KilledRecording.h"
#include "recording/RecordingConfig.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <optional>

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

}  // namespace

BENCHMARK(BM_KeptAfterKill)
    ->ArgNames({"quiet_mic", "busy"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
