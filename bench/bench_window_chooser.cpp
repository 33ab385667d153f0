// Time from asking for the window chooser to the chooser on screen, with 20,
// 150, 500 and 1000 real windows of another X client managed by the window manager
// (one of them titled with a megabyte of text): in this process the way the
// program does it (the list read on a worker, the chooser shown on the GUI
// thread; also the largest stall of the GUI thread meanwhile, gui_stall_ms,
// which should stay under the 100 ms a user notices), and in the real program
// from its shortcut; beside them wmctrl -lG listing the same windows. Run inside the test desktop:
// scripts/bench.sh bench_window_chooser
#include "app/hosts/OverlayAdapters.h"
#include "app_desktop/RealProcessDriver.h"
#include "capture_desktop/WindowCrowd.h"
#include "common/GuiStallProbe.h"
#include "platform/OffGuiThread.h"
#include "platform/x11/XConnection.h"

#include <QApplication>
#include <QProcess>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

WindowCrowd *g_crowd = nullptr;

// Calls back when a dialog gets its show event.
class ShowWatcher : public QObject {
public:
    explicit ShowWatcher(std::function<void()> shown) : m_shown(std::move(shown)) { qApp->installEventFilter(this); }
    ~ShowWatcher() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->inherits("QDialog")) m_shown();
        return false;
    }

private:
    std::function<void()> m_shown;
};

void BM_ChooserShown(benchmark::State &state)
{
    const auto count = size_t(state.range(0));
    if (!g_crowd->grow(count)) {
        state.SkipWithError("the window manager did not list every window");
        return;
    }
    WindowChooserAdapter adapter;
    QObject context;
    double listed = 0, qtShown = 0, stall = 0, items = 0;
    for (auto _ : state) {
        GuiStallProbe probe;
        QElapsedTimer clock;
        clock.start();
        std::optional<std::vector<ChoosableWindow>> windows;
        runOffGuiThread(&context, [&adapter] { return adapter.listWindows(); },
                        [&](const std::vector<ChoosableWindow> &w) { windows = w; });
        GuiStallProbe::runUntil([&] { return windows.has_value(); }, 120000);
        listed += double(clock.nsecsElapsed()) / 1e6;
        // Shown: the chooser's window is exposed on screen; then cancelled.
        // When Qt showed it is kept too: the rest is the window manager's.
        double shownAt = 0, qtShownAt = 0;
        ShowWatcher showWatcher([&] {
            if (qtShownAt == 0) qtShownAt = double(clock.nsecsElapsed()) / 1e6;
        });
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            if (!dialog || !dialog->windowHandle() || !dialog->windowHandle()->isExposed()) return;
            shownAt = double(clock.nsecsElapsed()) / 1e6;
            watch.stop();
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        });
        watch.start(1);
        adapter.present(QStringLiteral("Capture Window"), QStringLiteral("Choose which window to capture."),
                        QStringLiteral("Capture"), windows.value_or(std::vector<ChoosableWindow>{}),
                        [](const ChoosableWindow &) {});
        probe.stop();
        if (shownAt <= 0) {
            state.SkipWithError("the chooser never showed");
            return;
        }
        state.SetIterationTime(shownAt / 1000.0);
        qtShown += qtShownAt;
        stall = std::max(stall, probe.largestDelayMs());
        items = double(windows ? windows->size() : 0);
    }
    state.counters["list_ms"] = benchmark::Counter(listed / double(state.iterations()));
    state.counters["qt_shown_ms"] = benchmark::Counter(qtShown / double(state.iterations()));
    state.counters["gui_stall_ms"] = stall;
    state.counters["listed"] = items;
}


// The program's window titled `title` that appeared since `before` was taken,
// once viewable; only new windows are read.
std::optional<uint32_t> newWindowTitled(XConnection &c, const std::vector<uint32_t> &before, const QByteArray &title)
{
    for (uint32_t w : x11::cardinals(c, c.root(), c.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW)) {
        if (std::find(before.begin(), before.end(), w) != before.end()) continue;
        if (x11::utf8Property(c, w, c.atom("_NET_WM_NAME")) != QString::fromUtf8(title)) continue;
        XReply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
        if (a && a->map_state == XCB_MAP_STATE_VIEWABLE) return w;
    }
    return std::nullopt;
}

// The real program as a user meets it: its shortcut for Capture Window
// pressed, until the chooser is on screen; Escape closes it again.
void BM_RealProgramChooserShown(benchmark::State &state)
{
    const auto count = size_t(state.range(0));
    if (!g_crowd->grow(count)) {
        state.SkipWithError("the window manager did not list every window");
        return;
    }
    realprocess::RealVellumark app;
    if (!app.start()) {
        state.SkipWithError("the program did not start");
        return;
    }
    XConnection c;
    const auto clients = [&] { return x11::cardinals(c, c.root(), c.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW); };
    const auto press = [](const char *keys) { return QProcess::execute("xdotool", {"key", "--clearmodifiers", keys}) == 0; };
    // Once before measuring, until the shortcut is grabbed.
    std::vector<uint32_t> before = clients();
    QElapsedTimer sincePress;
    std::optional<uint32_t> chooser;
    if (!realprocess::waitFor([&] {
            if (!sincePress.isValid() || sincePress.elapsed() > 5000) {
                press("super+shift+2");
                sincePress.start();
            }
            return (chooser = newWindowTitled(c, before, "Capture Window")).has_value();
        }, 120000)) {
        state.SkipWithError("the chooser never showed");
        return;
    }
    for (auto _ : state) {
        press("Escape");
        realprocess::waitFor([&] { return !newWindowTitled(c, before, "Capture Window"); }, 30000);
        before = clients();
        QElapsedTimer clock;
        clock.start();
        press("super+shift+2");
        if (!realprocess::waitFor([&] { return newWindowTitled(c, before, "Capture Window").has_value(); }, 120000)) {
            state.SkipWithError("the chooser never showed");
            return;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    press("Escape");
}

// The peer tool on the same windows: wmctrl listing every managed window
// with its geometry, from its start to its exit.
void BM_WmctrlList(benchmark::State &state)
{
    const auto count = size_t(state.range(0));
    if (!g_crowd->grow(count)) {
        state.SkipWithError("the window manager did not list every window");
        return;
    }
    double lines = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QProcess wmctrl;
        wmctrl.start(QStringLiteral("wmctrl"), {QStringLiteral("-lG")});
        if (!wmctrl.waitForFinished(120000) || wmctrl.exitCode() != 0) {
            state.SkipWithError("wmctrl -lG failed");
            return;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        lines = double(wmctrl.readAllStandardOutput().count('\n'));
    }
    state.counters["listed"] = lines;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    WindowCrowd crowd(QByteArray(1 << 20, 'W'));
    g_crowd = &crowd;
    // The windows only grow, so each count's runs come together: the peer
    // tool, the chooser in this process, the chooser in the real program.
    const auto timed = [](benchmark::internal::Benchmark *b, int iterations) {
        b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(iterations);
    };
    for (int count : {20, 150, 500, 1000}) {
        if (count != 150 && count != 1000)
            timed(benchmark::RegisterBenchmark("BM_WmctrlList", BM_WmctrlList)->Arg(count), 5);
        timed(benchmark::RegisterBenchmark("BM_ChooserShown", BM_ChooserShown)->Arg(count), 5);
        if (count != 150)
            timed(benchmark::RegisterBenchmark("BM_RealProgramChooserShown", BM_RealProgramChooserShown)->Arg(count), 3);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
