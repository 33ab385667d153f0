// The switcher panel's speed on the test desktop
// (scripts/bench.sh bench_switcher_panel): from the switcher being asked to
// appear (what the shortcut's handler does) to its panel mapped on screen
// with every title, and to every window picture shown, with 20 and 500
// windows of another program (the window tests' stand-in client, built
// beside this program); with the largest stall of the GUI thread until the
// panel maps and while the pictures come (gui_stall_*_ms). `wmctrl -lG` listing the same windows in the same run is
// the peer (BM_WmctrlList).
#include "app/hosts/WindowSwitcherHost.h"
#include "common/GuiStallProbe.h"
#include "platform/Platform.h"
#include "platform/WindowList.h"
#include "platform/SettingsStore.h"
#include "switcher/SwitcherController.h"
#include "switcher/SwitcherPanel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <memory>

namespace {

QString windowClient()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tests/windows/client/vm_window_client");
}

struct Client {
    QProcess process;
    explicit Client(int count)
    {
        QStringList args{QStringLiteral("--class"), QStringLiteral("BenchSwitchClient")};
        for (int i = 0; i < count; ++i)
            args << QStringLiteral("--window") << QStringLiteral("bench %1").arg(i)
                 << QString::number(20 + (i % 25) * 30) << QString::number(20 + (i / 25) * 24) << QStringLiteral("200")
                 << QStringLiteral("150") << QStringLiteral("--color")
                 << QStringLiteral("%1").arg(((i + 1) * 0x3a5f17) & 0xFFFFFF, 6, 16, QLatin1Char('0'));
        process.start(windowClient(), args);
        process.waitForStarted();
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (!out.contains("ready") && t.elapsed() < 60000) {
            process.waitForReadyRead(50);
            out += process.readAllStandardOutput();
        }
        // Until the window manager has taken in every one of them.
        auto lister = platform::windowList();
        while (t.elapsed() < 120000) {
            int ours = 0;
            for (const WindowInfo &w : lister->windows()) ours += w.title.startsWith(QLatin1String("bench ")) ? 1 : 0;
            if (ours >= count) break;
            QThread::msleep(100);  // between two looks at the window list
        }
    }
    ~Client()
    {
        process.closeWriteChannel();
        process.terminate();
        process.waitForFinished(3000);
    }
};

// The windows stay for the whole run: 20 first, 480 more for the second size.
void ensureWindows(int count)
{
    static Client first(20);
    if (count > 20) static Client more(480);
}

template <typename Condition>
bool pumpUntil(Condition condition, int timeoutMs = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

void BM_PresentToPanelAndPictures(benchmark::State &state)
{
    ensureWindows(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    auto store = std::make_shared<SettingsStore>(dir.filePath(QStringLiteral("settings.conf")));
    WindowSwitcherHost host(store, nullptr, nullptr);
    WindowPeekController &controller = host.controller();
    bool pictures = false;
    QObject::connect(&controller, &WindowPeekController::picturesLoaded, [&] { pictures = true; });
    // When this program has built and shown its panel; mapping it is then the
    // window manager's part.
    QElapsedTimer t;
    double shownMs = 0, shownTotal = 0;
    QObject::connect(&controller, &WindowPeekController::panelShown, [&] { shownMs = t.nsecsElapsed() / 1e6; });
    double listedTotal = 0, panelTotal = 0, picturesTotal = 0, stallToPanelMs = 0, stallMs = 0;
    size_t titles = 0;
    for (auto _ : state) {
        pictures = false;
        // The cache from the last round would show the pictures at once.
        controller.purgeCaches();
        GuiStallProbe probe;
        t.start();
        host.present(std::nullopt);
        pumpUntil([&] { return controller.session().has_value(); });
        const double listedMs = t.nsecsElapsed() / 1e6;
        const bool mapped = pumpUntil([&] {
            WindowPeekPanel *panel = controller.panel();
            return panel && platform::overlayWindows().isViewable(static_cast<uint32_t>(panel->winId()));
        });
        const double panelMs = t.nsecsElapsed() / 1e6;
        probe.stop();
        stallToPanelMs = std::max(stallToPanelMs, probe.largestDelayMs());
        GuiStallProbe picturesProbe;
        const bool loaded = pumpUntil([&] { return pictures; }, 120000);
        const double picturesMs = t.nsecsElapsed() / 1e6;
        picturesProbe.stop();
        stallMs = std::max(stallMs, picturesProbe.largestDelayMs());
        titles = controller.session() ? controller.session()->filtered.size() : 0;
        if (!mapped || !loaded) {
            state.SkipWithError("the panel or its pictures never came");
            break;
        }
        listedTotal += listedMs;
        panelTotal += panelMs;
        shownTotal += shownMs;
        picturesTotal += picturesMs;
        state.SetIterationTime(panelMs / 1000.0);
        host.dismiss(false);
        pumpUntil([&] { return !controller.panel(); }, 2000);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["listed_ms"] = n > 0 ? listedTotal / n : 0;
    state.counters["panel_ms"] = n > 0 ? panelTotal / n : 0;
    state.counters["shown_ms"] = n > 0 ? shownTotal / n : 0;
    state.counters["all_pictures_ms"] = n > 0 ? picturesTotal / n : 0;
    state.counters["gui_stall_to_panel_ms"] = stallToPanelMs;
    state.counters["gui_stall_pictures_ms"] = stallMs;
    state.counters["titles"] = static_cast<double>(titles);
}

// The peer: `wmctrl -lG` listing the same windows, until it has exited.
void BM_WmctrlList(benchmark::State &state)
{
    ensureWindows(static_cast<int>(state.range(0)));
    int lines = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QProcess wmctrl;
        wmctrl.start(QStringLiteral("wmctrl"), {QStringLiteral("-lG")});
        if (!wmctrl.waitForFinished(30000)) {
            state.SkipWithError("wmctrl did not finish");
            break;
        }
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        lines = static_cast<int>(wmctrl.readAllStandardOutput().count('\n'));
    }
    state.counters["windows"] = lines;
}

// Each size with its peer, before the next size's windows are made.
BENCHMARK(BM_PresentToPanelAndPictures)->Arg(20)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WmctrlList)->Arg(20)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentToPanelAndPictures)->Arg(500)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WmctrlList)->Arg(500)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
