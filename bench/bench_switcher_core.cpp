// The switcher's core on the test desktop (scripts/bench.sh bench_switcher_core):
// listing latency with 20 and 500 windows (asked on this thread, listed on
// the listing worker, entries back on this thread) beside `wmctrl -lG`
// listing the same windows in the same run, and the time to the
// first and to the last picture of 20 windows (pictures on up to four
// workers) with the largest stall of this thread meanwhile (gui_stall_ms,
// which should stay under the 100 ms a user notices). The windows (20, then 480 more) belong to child processes, the window tests'
// stand-in client (found beside this program's build, or given by
// VELLUMARK_WINDOW_CLIENT).
#include "common/GuiStallProbe.h"
#include "switcher/WindowPeekDesktopServices.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

QString clientProgram()
{
    const QString given = qEnvironmentVariable("VELLUMARK_WINDOW_CLIENT");
    if (!given.isEmpty()) return given;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tests/windows/client/vm_window_client");
}

struct Client {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    std::vector<uint32_t> windows;

    explicit Client(int count, int first = 0)
    {
        QStringList args{"--class", "BenchPeek"};
        for (int i = first; i < first + count; ++i)
            args << "--window" << QStringLiteral("window %1").arg(i) << QString::number(40 + (i % 20) * 40)
                 << QString::number(40 + (i / 20) * 40) << "400" << "300" << "--color"
                 << QStringLiteral("%1").arg(((i + 1) * 0x3a5f17) & 0xFFFFFF, 6, 16, QLatin1Char('0'));
        process->start(clientProgram(), args);
        process->waitForStarted();
        for (;;) {
            if (!process->canReadLine() && !process->waitForReadyRead(10000)) return;
            const QByteArray line = process->readLine().trimmed();
            if (line == "ready") break;
            windows.push_back(line.toUInt());
        }
        // Until the window manager has framed every one of ours (windows of
        // an earlier client may still be going away).
        WindowPeekDesktopServices services(WindowPeekDesktopServices::desktopPlatform());
        QObject context;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 120000) {
            std::optional<size_t> n;
            services.listWindows(true, {}, &context, [&](std::vector<WindowPeekEntry> e) {
                n = static_cast<size_t>(std::count_if(e.begin(), e.end(), [&](const WindowPeekEntry &x) {
                    return std::find(windows.begin(), windows.end(), x.windowID) != windows.end();
                }));
            });
            while (!n) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            if (*n >= windows.size()) break;
            QThread::msleep(50);
        }
    }
    ~Client()
    {
        process->closeWriteChannel();
        if (!process->waitForFinished(3000)) process->kill();
    }
};

void pumpUntil(const std::function<bool()> &done)
{
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// The windows stay for the whole run: 20 first, 480 more for the second size.
Client &windows20()
{
    static Client client(20);
    return client;
}

void ensureWindows(int count)
{
    windows20();
    if (count > 20) static Client more(480, 20);
}

void BM_ListWindows(benchmark::State &state)
{
    ensureWindows(static_cast<int>(state.range(0)));
    WindowPeekDesktopServices services(WindowPeekDesktopServices::desktopPlatform());
    QObject context;
    size_t listed = 0;
    for (auto _ : state) {
        std::optional<size_t> n;
        services.listWindows(true, {}, &context, [&](std::vector<WindowPeekEntry> e) { n = e.size(); });
        pumpUntil([&] { return n.has_value(); });
        listed = *n;
    }
    state.counters["windows"] = static_cast<double>(listed);
}

void BM_Pictures20(benchmark::State &state)
{
    Client &client = windows20();
    WindowPeekDesktopServices services(WindowPeekDesktopServices::desktopPlatform());
    QObject context;
    // A listing first, as each showing does.
    std::optional<bool> listed;
    services.listWindows(true, {}, &context, [&](std::vector<WindowPeekEntry>) { listed = true; });
    pumpUntil([&] { return listed.has_value(); });
    double firstMs = 0, lastMs = 0, stallMs = 0;
    size_t pictures = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        std::optional<qint64> first;
        std::optional<size_t> done;
        // How long the GUI thread left an event waiting while the pictures came.
        GuiStallProbe probe;
        services.captureThumbnails(client.windows, 4, {480, 300}, &context,
                                   [&](uint32_t, const QImage &) { if (!first) first = t.nsecsElapsed(); },
                                   [&](const WindowPeekThumbnails &r) { done = r.images.size(); });
        pumpUntil([&] { return done.has_value(); });
        const qint64 last = t.nsecsElapsed();
        probe.stop();
        stallMs = std::max(stallMs, probe.largestDelayMs());
        firstMs += first.value_or(last) / 1e6;
        lastMs += last / 1e6;
        pictures = *done;
        state.SetIterationTime(last / 1e9);
    }
    state.counters["first_ms"] = firstMs / static_cast<double>(state.iterations());
    state.counters["last_ms"] = lastMs / static_cast<double>(state.iterations());
    state.counters["pictures"] = static_cast<double>(pictures);
    state.counters["gui_stall_ms"] = stallMs;
}

}  // namespace

// The peer: `wmctrl -lG` listing the same windows, until it has exited.
void BM_WmctrlList(benchmark::State &state)
{
    ensureWindows(static_cast<int>(state.range(0)));
    int lines = 0;
    for (auto _ : state) {
        QProcess wmctrl;
        wmctrl.start(QStringLiteral("wmctrl"), {QStringLiteral("-lG")});
        if (!wmctrl.waitForFinished(30000)) {
            state.SkipWithError("wmctrl did not finish");
            break;
        }
        lines = static_cast<int>(wmctrl.readAllStandardOutput().count('\n'));
    }
    state.counters["windows"] = lines;
}

// Each size with its peer, before the next size's windows are made.
BENCHMARK(BM_ListWindows)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WmctrlList)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListWindows)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WmctrlList)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pictures20)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
