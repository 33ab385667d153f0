// Window snapping speed on the test desktop (scripts/bench.sh bench_windows):
// the perform latency of a snap (queued to the service's worker: read, write,
// confirmed read-back, result back on this thread; and the GUI thread's
// largest stall meanwhile) against
// `wmctrl -e` moving the same window in the same run, and capturing the
// layout of 50 windows; and handling one pointer motion event of a drag
// (hit test of the zones and the preview's update, drawn). The windows belong
// to a child process: the window tests' stand-in client.
#include "common/GuiStallProbe.h"
#include "platform/SettingsStore.h"
#include "platform/x11/X11RunningApplications.h"
#include "platform/x11/X11ScreenAreas.h"
#include "platform/x11/X11WindowOperations.h"
#include "fakes/FakeInputMonitor.h"
#include "platform/Platform.h"
#include "windows/DragEdgeSnapMonitor.h"
#include "windows/WindowSnapService.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace {

struct Client {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    std::vector<uint32_t> windows;
    int64_t pid = 0;

    explicit Client(int count)
    {
        QStringList args{"--class", "BenchClient"};
        for (int i = 0; i < count; ++i)
            args << "--window" << QStringLiteral("bench %1").arg(i) << QString::number(50 + (i % 10) * 30)
                 << QString::number(50 + (i / 10) * 30) << "400" << "300";
        process->start(QStringLiteral(VELLUMARK_WINDOW_CLIENT), args);
        process->waitForStarted();
        pid = process->processId();
        for (;;) {
            if (!process->canReadLine() && !process->waitForReadyRead(5000)) return;
            const QByteArray line = process->readLine().trimmed();
            if (line == "ready") break;
            windows.push_back(line.toUInt());
        }
        // Until the window manager has framed every window.
        X11WindowOperations ops;
        QElapsedTimer t;
        t.start();
        while (ops.windows(pid).size() < windows.size() && t.elapsed() < 5000) QThread::msleep(10);
        QThread::msleep(200);
    }
    ~Client()
    {
        process->closeWriteChannel();
        if (!process->waitForFinished(3000)) process->kill();
    }
};

// The snap service on the real desktop, its settings in `dir`.
WindowSnapService snapService(const QTemporaryDir &dir)
{
    return WindowSnapService(WindowSnapService::Platform{std::make_shared<X11WindowOperations>(),
                                                         std::make_shared<X11RunningApplications>(),
                                                         std::make_shared<X11ScreenAreas>(),
                                                         std::make_shared<SettingsStore>(dir.filePath("bench.conf"))},
                             WindowSnapPreferences::defaultPreferences());
}

// Runs the event loop until the service's queued operation reports its end.
template <typename T, typename Start>
T waitFor(Start start)
{
    std::optional<T> result;
    start([&result](T value) { result = std::move(value); });
    while (!result) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return *result;
}

struct Percentiles {
    double median = 0, p99 = 0;
};

Percentiles percentiles(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) return {};
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, static_cast<size_t>(ms.size() * 0.99))]};
}

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration snaps the window once: the service reads its frame, writes
// the new one and waits until the window is confirmed there.
void BM_SnapPerform(benchmark::State &state)
{
    Client client(1);
    QTemporaryDir dir;
    WindowSnapService service = snapService(dir);
    const TargetWindow target{client.windows.at(0), client.pid};
    std::vector<double> samples;
    bool left = true;
    // How long the GUI thread stops answering while the snaps run on the
    // service's worker: the largest delay of an event posted every 2 ms.
    GuiStallProbe probe(2);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = waitFor<bool>([&](auto done) {
            service.perform(left ? WindowSnapAction::leftHalf : WindowSnapAction::rightHalf, target, done);
        });
        samples.push_back(since(start));
        if (!ok) state.SkipWithError(service.lastErrorText().toUtf8().constData());
        left = !left;
    }
    probe.stop();
    const auto p = percentiles(samples);
    state.counters["median_ms"] = p.median;
    state.counters["p99_ms"] = p.p99;
    state.counters["largest_stall_ms"] = probe.largestDelayMs();
}

// The same window moved between the same two frames by wmctrl: the time
// until the wmctrl process has exited (it does not wait for the move), and
// that time plus our own read-back until the window is there.
void BM_WmctrlMove(benchmark::State &state)
{
    Client client(1);
    X11WindowOperations ops;
    const QString id = QString::number(client.windows.at(0));
    // wmctrl takes the client size: the decorations are what the outer frame
    // adds to the 400 by 300 client.
    const QRectF initial = *ops.frame(client.windows.at(0));
    const int dw = qRound(initial.width()) - 400, dh = qRound(initial.height()) - 300;
    std::vector<double> exited, confirmed;
    bool left = true;
    for (auto _ : state) {
        const QRectF target = left ? QRectF(0, 0, 960, 1080) : QRectF(960, 0, 960, 1080);
        const QString geometry =
            QStringLiteral("0,%1,0,%2,%3").arg(qRound(target.x())).arg(960 - dw).arg(1080 - dh);
        const auto start = std::chrono::steady_clock::now();
        QProcess::execute("wmctrl", {"-i", "-r", id, "-e", geometry});
        exited.push_back(since(start));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 1000) {
            auto now = ops.frame(client.windows.at(0));
            if (now && std::abs(now->x() - target.x()) <= 1 && std::abs(now->y() - target.y()) <= 1 &&
                std::abs(now->width() - target.width()) <= 1 && std::abs(now->height() - target.height()) <= 1)
                break;
        }
        confirmed.push_back(since(start));
        left = !left;
    }
    const auto e = percentiles(exited), c = percentiles(confirmed);
    state.counters["median_ms"] = e.median;
    state.counters["p99_ms"] = e.p99;
    state.counters["confirmed_median_ms"] = c.median;
    state.counters["confirmed_p99_ms"] = c.p99;
}

void BM_CaptureLayout50(benchmark::State &state)
{
    Client client(50);
    QTemporaryDir dir;
    WindowSnapService service = snapService(dir);
    size_t captured = 0;
    for (auto _ : state) {
        auto entries = waitFor<std::vector<WindowLayoutEntry>>([&](auto done) {
            service.captureLayout([done](const std::vector<WindowLayoutEntry> &e) { done(e); });
        });
        captured = entries.size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["windows"] = static_cast<double>(captured);
    if (captured < 50) state.SkipWithError("fewer than 50 windows captured");
}

// One motion event of a drag over the real screens with the real preview
// window: the zone under the pointer, the preview's frame and its window
// moved and redrawn, the event loop run until it is drawn. range(0) = 1: the
// pointer alternates between two zones, so every event redraws the preview;
// 0: it moves inside one zone.
void BM_DragMotion(benchmark::State &state)
{
    Client client(1);
    auto input = std::make_shared<FakeInputMonitor>();
    DragEdgeSnapMonitor monitor({input, std::make_shared<X11WindowOperations>(), std::make_shared<X11ScreenAreas>(),
                                 platform::displays()});
    monitor.start();
    input->press({700, 300});
    input->motion({705, 305}, FakeInputMonitor::kLeft);  // the drag begins: the window under the pointer
    QCoreApplication::processEvents();
    const bool alternate = state.range(0) == 1;
    int i = 0;
    for (auto _ : state) {
        const QPoint at = alternate ? (i % 2 ? QPoint(3, 3) : QPoint(3, 540)) : QPoint(3, 300 + i % 400);
        input->motion(at, FakeInputMonitor::kLeft);
        QCoreApplication::processEvents();
        ++i;
    }
    if (!monitor.preview().isShown()) state.SkipWithError("no preview shown");
    state.counters["redraws"] = monitor.preview().contentUpdates();
    input->release({3, 540});
}

BENCHMARK(BM_DragMotion)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SnapPerform)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WmctrlMove)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureLayout50)->Unit(benchmark::kMillisecond);

}  // namespace
