// Global hot keys: how long a key press takes to reach the action callback,
// and how long one registration pass of the default bindings takes.
// Runs inside the test desktop (scripts/bench.sh bench_hotkeys).
#include "hotkeys/GlobalHotkeyMonitor.h"
#include "hotkeys/SystemHotkeyCenter.h"
#include "platform/x11/X11KeyGrabber.h"
#include "BenchKeyboard.h"
#include "platform/x11/X11Keymap.h"
#include "platform/x11/XConnection.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

// Works on its own copy, so the caller's order stays as measured. The rank is p times (n - 1),
// rounded to the nearest index: with 1000 samples, 0.5 picks index 500 and 0.99 picks index 989.
double percentile(std::vector<double> v, double p)
{
    // Without this, size() - 1 would wrap around for an empty vector and the index would be out of
    // range.
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

void BM_PressToCallback(benchmark::State &state)
{
    Keyboard kb;
    if (!kb.ok()) {
        state.SkipWithError("needs the test desktop and libxcb-xtest");
        return;
    }
    SystemHotkeyCenter center(std::make_unique<X11KeyGrabber>());
    GlobalHotkeyMonitor monitor(center);
    int fired = 0;
    monitor.onAction = [&](HotkeyAction) { ++fired; };
    monitor.start();

    const xcb_keycode_t ctrl = kb.code(XKB_KEY_Control_L), alt = kb.code(XKB_KEY_Alt_L), c = kb.code(XKB_KEY_c);
    // Ctrl and Alt stay down for the whole loop, so an iteration times the press of C alone.
    kb.key(ctrl, true);
    kb.key(alt, true);
    // Handles what the modifier presses caused before the first clock reading.
    kb.sync();
    QCoreApplication::processEvents();

    std::vector<double> latencies;
    for (auto _ : state) {
        // Taken before the press, so the wait below ends on the callback of this press and not an
        // earlier one.
        const int before = fired;
        const auto t0 = std::chrono::steady_clock::now();
        kb.key(c, true);
        while (fired == before) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const auto t1 = std::chrono::steady_clock::now();
        const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
        latencies.push_back(us);
        // Google Benchmark expects seconds here, hence the division of the microseconds.
        state.SetIterationTime(us / 1e6);
        // The release comes after the second clock reading, so it isn't timed, and it makes the
        // next key-down a fresh press.
        kb.key(c, false);
        kb.sync();
        QCoreApplication::processEvents();
    }
    // The modifiers would otherwise stay pressed on the desktop after the benchmark.
    kb.key(alt, false);
    kb.key(ctrl, false);
    kb.sync();
    state.counters["median_us"] = percentile(latencies, 0.5);
    state.counters["p99_us"] = percentile(latencies, 0.99);
}
BENCHMARK(BM_PressToCallback)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_RegistrationPassOfTheDefaults(benchmark::State &state)
{
    SystemHotkeyCenter center(std::make_unique<X11KeyGrabber>());
    if (!center.grabber().isAvailable()) {
        state.SkipWithError("needs the test desktop");
        return;
    }
    GlobalHotkeyMonitor monitor(center);
    // One untimed pass first, so every timed pass repeats a registration that has already run.
    monitor.registerAll();
    for (auto _ : state) {
        monitor.registerAll();
        if (monitor.registeredIDs().size() != 41 || !monitor.unavailableBindingIDs().isEmpty())
            state.SkipWithError("the defaults didn't all register");
    }
    state.counters["registered"] = static_cast<double>(monitor.registeredIDs().size());
}
BENCHMARK(BM_RegistrationPassOfTheDefaults)->Unit(benchmark::kMillisecond);

}  // namespace
