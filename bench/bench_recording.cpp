// Our recorder against `ffmpeg -f x11grab` doing the same work on the same
// X server: the same encoder and settings as the recorder's writer (libx264
// preset veryfast, `bframes=0:rc-lookahead=0:sync-lookahead=0`, as many
// encoder threads, the recorder's bit rate, a key frame every 2 s, yuv420p,
// the pointer drawn), grabbing the same monitor at the same rate. Run
// inside the test desktop with a screen large enough for 4K, pinned as the
// figures are quoted:
//   VELLUMARK_SCREEN=3840x2160 scripts/test-desktop.sh taskset -c 0,1 build/bench/bench_recording
//
// Two scenes: full motion (bars sliding over the whole screen) and an
// ordinary desktop (a terminal scrolling text in one corner, the rest of the
// screen still).
//
// BM_FullMotion (1080p at 30 and 60 fps) and BM_Recording (the ordinary
// desktop at 1080p, full motion at 4K): ours and ffmpeg taking turns
// (VELLUMARK_BENCH_ROUNDS rounds, 3 by default, the one going first
// alternating), so both see the same load. Frames kept are counted from
// each file's own video timestamps (ffprobe; ffmpeg writes each grabbed
// frame once, `-fps_mode passthrough`), and of them those at least half a
// frame's time after the one before (ffmpeg's grabber, when late, grabs the
// missed ticks back to back); CPU from each process's own usage,
// per frame kept and per second of wall time, as both spread their work
// over threads. Each figure is the ratio ours / ffmpeg per round, printed as
// min / median / max with the load. VELLUMARK_BENCH_CPUS=0-3 pins both to
// those cores.
//
// BM_PausedRecording: the recorder's CPU while paused, against running.
//
// BM_GettingReady: how long getting a 1080p recording with system audio
// ready takes (what the countdown covers), and how long after the recording
// is told to begin its first picture is handed to the writer (the recording
// opens at that picture; this is how late it was taken).
//
// BM_StopWithQuietMicrophone: how long the stop of a 1080p recording with
// the microphone on takes when the microphone says nothing (a pipe source
// nobody writes to), against one that speaks (the test desktop's sine
// source): a quiet source holds the stop up no longer.
//
// BM_ShortcutToFirstFrame: the coordinator with its real recording flows and
// hot keys; the record shortcut is pressed through XTest and timed until the
// recorder has its first frame of the 1080p monitor (countdown 0), then the
// shortcut again until the recording is in the history.
#include "app/coordinator/AppState.h"
#include "app/flows/RecordingFlows.h"
#include "app_desktop/RealProcessDriver.h"
#include "app_desktop/RecordingConditions.h"
#include "capture/StillCaptureService.h"
#include "platform/AudioCapture.h"
#include "platform/x11/X11Displays.h"
#include "platform/x11/XConnection.h"
#include "recording/ScreenRecorder.h"

#include "BenchPeer.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr int kSeconds = 20;

using benchpeer::cpuSeconds;

// A child that keeps the screen changing: coloured bars sliding across a
// full-screen window, 60 times a second.
pid_t startAnimator(int w, int h)
{
    const pid_t pid = fork();
    if (pid != 0) return pid;
    XConnection c;
    if (!c.ok()) _exit(1);
    const xcb_window_t win = xcb_generate_id(c);
    const uint32_t values[] = {0, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, win, c.root(), 0, 0, static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, c.screen()->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, win);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, win, 0, nullptr);
    for (int frame = 0;; ++frame) {
        for (int i = 0; i < 16; ++i) {
            const uint32_t colour = (static_cast<uint32_t>(frame * 7 + i * 40) & 0xFF) << 16 | ((i * 90) & 0xFF) << 8 | ((frame * 3) & 0xFF);
            xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &colour);
            const xcb_rectangle_t r{static_cast<int16_t>((frame * 8 + i * w / 16) % w), 0, static_cast<uint16_t>(w / 16), static_cast<uint16_t>(h)};
            xcb_poly_fill_rectangle(c, win, gc, 1, &r);
        }
        xcb_flush(c);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
}

// A terminal in the lower right of the recorded screen printing a listing
// line by line, about a hundred lines a second.
pid_t startTerminal()
{
    const pid_t pid = fork();
    if (pid != 0) return pid;
    setpgid(0, 0);
    execlp("xterm", "xterm", "-geometry", "100x30+1100+560", "-e", "sh", "-c",
           "while :; do ls -l /usr/lib /usr/share | while read -r l; do echo \"$l\"; sleep 0.01; done; done",
           static_cast<char *>(nullptr));
    _exit(127);
}

void stopChild(pid_t pid)
{
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

enum Scene { fullMotion, terminalCorner };

std::optional<DisplayInfo> displaySized(int w, int h)
{
    for (const auto &d : X11Displays().displays())
        if (d.pixelFrame.width() == w && d.pixelFrame.height() == h && d.pixelFrame.topLeft() == QPoint(0, 0)) return d;
    return std::nullopt;
}

// The video frames of a movie: those with distinct timestamps (what a player
// shows), and of those the ones at least half a frame's time after the one
// before. A grabber that falls behind and then grabs tick after tick at once
// to catch up writes pictures only milliseconds apart: kept, but not at
// their own time.
struct FileFrames {
    int64_t distinct = 0, spaced = 0;
};

FileFrames framesInFile(const QString &path, int fps)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                            QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("packet=pts_time"),
                                            QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    if (!probe.waitForFinished(60000)) return {};
    std::set<double> stamps;
    for (const QByteArray &line : probe.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty()) stamps.insert(line.trimmed().toDouble());
    FileFrames frames{static_cast<int64_t>(stamps.size()), 0};
    std::optional<double> last;
    for (const double t : stamps) {
        if (!last || t - *last >= 0.5 / fps) ++frames.spaced;
        last = t;
    }
    return frames;
}

// The cores both recorders are held to, from VELLUMARK_BENCH_CPUS ("0-3"
// or "0,2,4"); empty: the ones the benchmark was started on (taskset).
QByteArray benchCpus() { return qgetenv("VELLUMARK_BENCH_CPUS"); }

const cpu_set_t &startingCpus()
{
    static const cpu_set_t set = [] {
        cpu_set_t s;
        CPU_ZERO(&s);
        sched_getaffinity(0, sizeof s, &s);
        return s;
    }();
    return set;
}

bool pinCallingThread(const QByteArray &cpus)
{
    cpu_set_t set = startingCpus();
    if (!cpus.isEmpty()) {
        CPU_ZERO(&set);
        for (const QByteArray &part : cpus.split(',')) {
            const QList<QByteArray> ends = part.split('-');
            const int from = ends.front().toInt(), to = ends.back().toInt();
            for (int i = from; i <= to && i < CPU_SETSIZE; ++i) CPU_SET(i, &set);
        }
    }
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

// The encoder threads the recorder's writer gives libx264, which the peer is
// given too.
int encoderThreads() { return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 8u)); }

struct Take {
    int64_t written = 0, spaced = 0;
    double cpuSeconds = 0, wallSeconds = 0;
    ScreenRecorder::Counters counters;
};

Take recordOurs(const DisplayInfo &display, int fps, const QString &path)
{
    Take take;
    // The recorder's threads start from this one and keep its cores.
    pinCallingThread(benchCpus());
    {
        ScreenRecorder recorder;
        RecordingConfig config;
        config.fps = fps;
        config.quality = RecordingQuality::high;  // native size
        config.showCursor = true;
        const double cpu0 = benchpeer::selfCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        if (recorder.startSession(path, display.id, std::nullopt, config, std::nullopt)) {
            std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
            take.counters = recorder.counters();
            (void)recorder.stop();
            take.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            take.cpuSeconds = benchpeer::selfCpuSeconds() - cpu0;
        }
    }
    pinCallingThread({});
    const FileFrames frames = framesInFile(path, fps);
    take.written = frames.distinct;
    take.spaced = frames.spaced;
    return take;
}

Take recordFfmpeg(int width, int height, int fps, const QString &path)
{
    Take take;
    const int64_t bitRate = static_cast<int64_t>(width) * height * 4 * 2;  // the "high" preset
    const QByteArray cpus = benchCpus();
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!cpus.isEmpty()) pinCallingThread(cpus);
        const QByteArray size = QStringLiteral("%1x%2").arg(width).arg(height).toUtf8();
        const QByteArray rate = QByteArray::number(fps), rateGop = QByteArray::number(fps * 2);
        const QByteArray br = QByteArray::number(static_cast<qlonglong>(bitRate));
        const QByteArray input = qgetenv("DISPLAY") + "+0,0";
        const QByteArray out = path.toUtf8(), seconds = QByteArray::number(kSeconds);
        const QByteArray threads = QByteArray::number(encoderThreads());
        freopen("/dev/null", "w", stderr);
        execlp("ffmpeg", "ffmpeg", "-hide_banner", "-nostdin", "-y", "-f", "x11grab", "-draw_mouse", "1", "-framerate",
               rate.constData(), "-video_size", size.constData(), "-i", input.constData(), "-t", seconds.constData(),
               "-c:v", "libx264", "-preset", "veryfast", "-x264-params", "bframes=0:rc-lookahead=0:sync-lookahead=0",
               "-threads", threads.constData(), "-b:v", br.constData(), "-g", rateGop.constData(), "-pix_fmt", "yuv420p",
               "-fps_mode", "passthrough", "-f", "mp4", out.constData(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    take.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    take.cpuSeconds = benchpeer::cpuSeconds(usage);
    const FileFrames frames = framesInFile(path, fps);
    take.written = frames.distinct;
    take.spaced = frames.spaced;
    return take;
}

double msPerFrame(const Take &t) { return t.written > 0 ? t.cpuSeconds * 1000 / t.written : 0; }
double cpuPerWall(const Take &t) { return t.wallSeconds > 0 ? t.cpuSeconds / t.wallSeconds : 0; }

// Ours and ffmpeg recording the same scene in turns (VELLUMARK_BENCH_ROUNDS
// rounds, 3 by default, the one going first alternating), so both see the
// same load; each figure is printed as the ratio ours / ffmpeg per round.
void recordAgainstFfmpeg(benchmark::State &state, int width, int height, int fps, Scene scene)
{
    const auto display = displaySized(width, height);
    if (!display) {
        state.SkipWithError("no monitor of that size at the origin (VELLUMARK_SCREEN=3840x2160 for 4K)");
        for (auto _ : state) {
        }
        return;
    }
    const int rounds = qEnvironmentVariableIntValue("VELLUMARK_BENCH_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("VELLUMARK_BENCH_ROUNDS")
                           : 3;
    // The allocator as the app sets it up: blocks of a megabyte and more
    // mapped on their own.
    limitFrameMemoryRetention();
    QTemporaryDir dir;
    std::vector<Take> ours, theirs;
    const double load0 = benchpeer::load1();
    const char *sceneName = scene == fullMotion ? "full motion" : "ordinary desktop";
    std::printf("%s %dx%d@%d, %d s, of %d frames (cores: %s, %d encoder threads each)\n", sceneName, width, height, fps,
                kSeconds, fps * kSeconds, benchCpus().isEmpty() ? "as started" : benchCpus().constData(), encoderThreads());
    for (auto _ : state) {
        const pid_t child = scene == fullMotion ? startAnimator(width, height) : startTerminal();
        std::this_thread::sleep_for(std::chrono::milliseconds(scene == fullMotion ? 500 : 1500));
        for (int round = 0; round < rounds; ++round) {
            auto runOurs = [&] {
                ours.push_back(recordOurs(*display, fps, dir.filePath(QStringLiteral("ours-%1.mp4").arg(round))));
                const Take &t = ours.back();
                std::printf("  round %d ours:   written %lld (%lld spaced), %.1f ms CPU/frame, %.2f CPU s/s (behind: capture %lld, writer %lld ticks)\n",
                            round, static_cast<long long>(t.written), static_cast<long long>(t.spaced), msPerFrame(t), cpuPerWall(t),
                            static_cast<long long>(t.counters.captureBehind), static_cast<long long>(t.counters.writerBehind));
            };
            auto runTheirs = [&] {
                theirs.push_back(recordFfmpeg(width, height, fps, dir.filePath(QStringLiteral("ffmpeg-%1.mp4").arg(round))));
                const Take &t = theirs.back();
                std::printf("  round %d ffmpeg: written %lld (%lld spaced), %.1f ms CPU/frame, %.2f CPU s/s\n", round,
                            static_cast<long long>(t.written), static_cast<long long>(t.spaced), msPerFrame(t), cpuPerWall(t));
            };
            if (round % 2 == 0) {
                runOurs();
                runTheirs();
            } else {
                runTheirs();
                runOurs();
            }
            std::fflush(stdout);
        }
        if (scene == terminalCorner) kill(-child, SIGTERM);
        stopChild(child);
    }
    std::vector<double> kept, spaced, perFrame, perWall, oursKept;
    for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i) {
        oursKept.push_back(static_cast<double>(ours[i].written));
        if (theirs[i].written > 0) kept.push_back(static_cast<double>(ours[i].written) / static_cast<double>(theirs[i].written));
        if (theirs[i].spaced > 0) spaced.push_back(static_cast<double>(ours[i].spaced) / static_cast<double>(theirs[i].spaced));
        if (msPerFrame(theirs[i]) > 0) perFrame.push_back(msPerFrame(ours[i]) / msPerFrame(theirs[i]));
        if (cpuPerWall(theirs[i]) > 0) perWall.push_back(cpuPerWall(ours[i]) / cpuPerWall(theirs[i]));
    }
    const double load = (load0 + benchpeer::load1()) / 2;
    std::printf("%s %dx%d@%d, load %.1f, ours / ffmpeg:\n", sceneName, width, height, fps, load);
    benchpeer::printSpread("frames kept", kept);
    benchpeer::printSpread("frames kept at their own time", spaced);
    benchpeer::printSpread("CPU per frame kept", perFrame);
    benchpeer::printSpread("CPU per wall second", perWall);
    state.counters["ours_written"] = benchpeer::spread(oursKept).median;
    state.counters["kept_ratio"] = benchpeer::spread(kept).median;
    state.counters["cpu_per_frame_ratio"] = benchpeer::spread(perFrame).median;
    state.counters["cpu_per_wall_ratio"] = benchpeer::spread(perWall).median;
    state.counters["load1"] = load;
}

void BM_FullMotion(benchmark::State &state) { recordAgainstFfmpeg(state, 1920, 1080, static_cast<int>(state.range(0)), fullMotion); }

void BM_Recording(benchmark::State &state)
{
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    if (width == 3840) {
        QProcess::execute(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), QStringLiteral("VM-BIG"),
                                                     QStringLiteral("3840/1016x2160/571+0+0"), QStringLiteral("none")});
    }
    recordAgainstFfmpeg(state, width, height, static_cast<int>(state.range(2)), static_cast<Scene>(state.range(3)));
}

// CPU of the recorder while paused, against the same recording running: the
// 1080p monitor with the screen changing and system audio on, CPU seconds
// per wall second over 3 s of each.
void BM_PausedRecording(benchmark::State &state)
{
    auto display = displaySized(1920, 1080);
    if (!display) {
        state.SkipWithError("no 1080p display");
        for (auto _ : state) {
        }
        return;
    }
    QTemporaryDir dir;
    double running = 0, paused = 0;
    auto cpuOver = [](std::chrono::milliseconds span) {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(span);
        getrusage(RUSAGE_SELF, &after);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        return (cpuSeconds(after) - cpuSeconds(before)) / wall;
    };
    for (auto _ : state) {
        const pid_t animator = startAnimator(1920, 1080);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ScreenRecorder recorder;
        RecordingConfig config;
        config.fps = 30;
        config.quality = RecordingQuality::high;
        config.systemAudioEnabled = true;
        if (recorder.startSession(dir.filePath(QStringLiteral("paused.mp4")), display->id, std::nullopt, config, std::nullopt)) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            running = cpuOver(std::chrono::seconds(3));
            recorder.pause();
            std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the encoder's queue drains
            paused = cpuOver(std::chrono::seconds(3));
            recorder.resume();
            (void)recorder.stop();
        }
        stopChild(animator);
    }
    state.counters["running_cpu_per_s"] = running;
    state.counters["paused_cpu_per_s"] = paused;
    std::printf("recorder CPU (1080p30, system audio): running %.3f s/s, paused %.3f s/s\n", running, paused);
}

double median(std::vector<double> v)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_GettingReady(benchmark::State &state)
{
    auto display = displaySized(1920, 1080);
    if (!display) {
        state.SkipWithError("no 1920x1080 monitor at the origin");
        return;
    }
    QTemporaryDir dir;
    RecordingConfig config;
    config.systemAudioEnabled = true;
    std::vector<double> ready, firstPicture;
    for (auto _ : state) {
        ScreenRecorder recorder;
        const auto t0 = std::chrono::steady_clock::now();
        if (!recorder.prepareSession(dir.filePath(QStringLiteral("ready.mp4")), display->id, std::nullopt, config, std::nullopt)) {
            state.SkipWithError("the recording did not get ready");
            break;
        }
        ready.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        const int64_t began = monotonicNowNs();
        recorder.begin(began);
        if (!realprocess::waitFor([&] { return recorder.counters().captured > 0; })) {
            state.SkipWithError("no picture recorded");
            break;
        }
        firstPicture.push_back((monotonicNowNs() - began) / 1e6);
        (void)recorder.stop();
    }
    state.counters["ready_ms"] = median(ready);
    state.counters["first_picture_ms"] = median(firstPicture);
    std::printf("getting a 1080p recording ready: median %.0f ms (max %.0f) over %zu; first picture %.0f ms after it began\n",
                median(ready), ready.empty() ? 0.0 : *std::max_element(ready.begin(), ready.end()), ready.size(),
                median(firstPicture));
}

void BM_StopWithQuietMicrophone(benchmark::State &state)
{
    const bool quiet = state.range(0) != 0;
    auto display = displaySized(1920, 1080);
    if (!display) {
        state.SkipWithError("no 1920x1080 monitor at the origin");
        return;
    }
    std::optional<realprocess::SilentMicrophone> silent;
    if (quiet && !silent.emplace().ok()) {
        state.SkipWithError("the pipe source could not be made the default source");
        return;
    }
    QTemporaryDir dir;
    RecordingConfig config;
    config.microphoneEnabled = true;
    std::vector<double> stops;
    for (auto _ : state) {
        ScreenRecorder recorder;
        if (!recorder.startSession(dir.filePath(QStringLiteral("mic.mp4")), display->id, std::nullopt, config, std::nullopt)) {
            state.SkipWithError("the recording did not start");
            break;
        }
        // A second of pictures first.
        if (!realprocess::waitFor([&] { return recorder.counters().captured >= 30; })) {
            state.SkipWithError("no pictures recorded");
            break;
        }
        const auto t0 = std::chrono::steady_clock::now();
        if (!recorder.stop()) {
            state.SkipWithError("the stop failed");
            break;
        }
        stops.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["stop_ms"] = median(stops);
    std::printf("stop with the microphone %s: median %.0f ms over %zu\n", quiet ? "saying nothing" : "speaking",
                median(stops), stops.size());
}

void BM_ShortcutToFirstFrame(benchmark::State &state)
{
    QTemporaryDir dir;
    AppStateDependencies d = AppStateDependencies::production();
    d.defaults = std::make_shared<SettingsStore>(dir.filePath(QStringLiteral("settings.conf")));
    d.historyURL = dir.filePath(QStringLiteral("history.json"));
    d.libraryRoot = dir.path();
    d.defaultCapturesDirectory = dir.filePath(QStringLiteral("Pictures"));
    d.watchMemoryPressure = false;
    auto recorder = std::make_shared<ScreenRecorder>();
    d.screenRecorder = recorder;
    auto services = RecordingFlowServices::production();
    // The 1080p monitor, without the picker's choice in the measured time.
    services.pickDisplays = [](const std::vector<RecordableDisplay> &list, auto choice) {
        for (const auto &display : list)
            if (display.frame.width() == 1920) return choice({display});
        choice({list.front()});
    };
    d.recordingFlows = std::make_shared<RecordingFlows>(std::move(services));
    AppState app(std::move(d));
    if (!realprocess::waitFor([&] { return app.servicesStarted(); })) {
        state.SkipWithError("the coordinator did not start");
        return;
    }
    RecordingConfig config = app.recordingConfig();
    config.countdownSeconds = 0;
    app.setRecordingConfig(config);
    app.setHideUIWhileRecording(false);
    realprocess::Input input;
    const std::initializer_list<xkb_keysym_t> shortcut{XKB_KEY_Control_L, XKB_KEY_Shift_L, XKB_KEY_Super_L, XKB_KEY_r};
    std::vector<double> starts, stops;
    for (auto _ : state) {
        const int before = int(app.history().items.size());
        auto t0 = std::chrono::steady_clock::now();
        input.chord(shortcut);
        if (!realprocess::waitFor([&] { return recorder->isRecording() && recorder->counters().captured > 0; }, 20000)) {
            state.SkipWithError("no frame recorded");
            break;
        }
        starts.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        realprocess::waitFor([] { return false; }, 1000);
        t0 = std::chrono::steady_clock::now();
        input.chord(shortcut);
        if (!realprocess::waitFor([&] { return int(app.history().items.size()) > before; }, 20000)) {
            state.SkipWithError("no history entry");
            break;
        }
        stops.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        realprocess::waitFor([] { return false; }, 1100);  // a new second, a new file name
    }
    state.counters["shortcut_to_first_frame_ms"] = median(starts);
    state.counters["stop_to_history_ms"] = median(stops);
    std::printf("shortcut press to first recorded frame (1080p): median %.0f ms over %zu; stop to history entry: median %.0f ms\n",
                median(starts), starts.size(), median(stops));
}

BENCHMARK(BM_PausedRecording)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK(BM_GettingReady)->Iterations(5)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ShortcutToFirstFrame)->Iterations(5)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_StopWithQuietMicrophone)->ArgName("quiet")->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_FullMotion)->ArgName("fps")->Arg(30)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK(BM_Recording)
    ->ArgNames({"w", "h", "fps", "terminal"})
    ->Args({1920, 1080, 30, terminalCorner})
    ->Args({1920, 1080, 60, terminalCorner})
    ->Args({3840, 2160, 30, fullMotion})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
