// The switcher panel's speed on the test desktop
// (scripts/bench.sh bench_switcher_panel): from the switcher being asked to
// appear (what the shortcut's handler does) to its panel mapped on screen,
// and to every window picture shown, with 20 windows of another program
// (the window tests' stand-in client, built beside this program).
#include "app/hosts/WindowSwitcherHost.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "switcher/SwitcherController.h"
#include "switcher/SwitcherPanel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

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
                 << QString::number(40 + (i % 5) * 120) << QString::number(40 + (i / 5) * 90) << QStringLiteral("400")
                 << QStringLiteral("300");
        process.start(windowClient(), args);
        process.waitForStarted();
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (!out.contains("ready") && t.elapsed() < 10000) {
            process.waitForReadyRead(50);
            out += process.readAllStandardOutput();
        }
        // Until the window manager has framed and drawn them.
        QThread::msleep(500);
    }
    ~Client()
    {
        process.closeWriteChannel();
        process.terminate();
        process.waitForFinished(3000);
    }
};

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
    Client client(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    auto store = std::make_shared<SettingsStore>(dir.filePath(QStringLiteral("settings.conf")));
    WindowSwitcherHost host(store, nullptr, nullptr);
    WindowPeekController &controller = host.controller();
    bool pictures = false;
    QObject::connect(&controller, &WindowPeekController::picturesLoaded, [&] { pictures = true; });
    double listedTotal = 0, panelTotal = 0, picturesTotal = 0;
    for (auto _ : state) {
        pictures = false;
        // The cache from the last round would show the pictures at once.
        controller.purgeCaches();
        QElapsedTimer t;
        t.start();
        host.present(std::nullopt);
        pumpUntil([&] { return controller.session().has_value(); });
        const double listedMs = t.nsecsElapsed() / 1e6;
        const bool mapped = pumpUntil([&] {
            WindowPeekPanel *panel = controller.panel();
            return panel && platform::overlayWindows().isViewable(static_cast<uint32_t>(panel->winId()));
        });
        const double panelMs = t.nsecsElapsed() / 1e6;
        const bool loaded = pumpUntil([&] { return pictures; });
        const double picturesMs = t.nsecsElapsed() / 1e6;
        if (!mapped || !loaded) {
            state.SkipWithError("the panel or its pictures never came");
            break;
        }
        listedTotal += listedMs;
        panelTotal += panelMs;
        picturesTotal += picturesMs;
        state.SetIterationTime(panelMs / 1000.0);
        host.dismiss(false);
        pumpUntil([&] { return !controller.panel(); }, 2000);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["listed_ms"] = n > 0 ? listedTotal / n : 0;
    state.counters["panel_ms"] = n > 0 ? panelTotal / n : 0;
    state.counters["all_pictures_ms"] = n > 0 ? picturesTotal / n : 0;
}

BENCHMARK(BM_PresentToPanelAndPictures)->Arg(20)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
