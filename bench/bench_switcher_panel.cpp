// The switcher panel's speed on the test desktop
// (scripts/bench.sh bench_switcher_panel, VELLUMARK_WM=metacity for the
// second window manager; pinned: the desktop run under `taskset -c 6,7`),
// with 20, then 200, then 500 ordinary X clients open (one process and one
// window each: the window tests' stand-in client). Every time is the median
// of its rounds, from the key press.
//
// BM_KeyToPanelAndPictures/<windows>/<kept>: the switcher of this process,
// opened by its shortcut pressed through XTest (Alt+Tab; Alt+F12 where the
// window manager keeps Alt+Tab for itself) as the application's hot key
// centre takes it: to the list in (listed_ms), to the panel mapped with
// every title in it (panel_ms; titles counts the crowd's titles it held when
// it mapped) and to every picture drawn in its tile or row
// (all_pictures_ms); with the largest stall of the GUI thread until the
// panel maps and while the pictures come (gui_stall_*_ms). kept 1: the
// window list, icons and pictures are kept current between showings, as the
// program does (kept_mb: the bytes the kept pictures take); kept 0: all of
// it read at the press, as before they were kept.
// BM_RealProgramKeyToPanel: the same press to the real vellumark program,
// until its panel is viewable, seen from outside.
// BM_AltTabList: the peer, alttab (all desktops; Ctrl+F12, as the window
// manager and the switcher runs before hold Alt's keys), from the press
// until its list window is viewable.
// BM_WmctrlList: `wmctrl -lG` listing the same windows.
#include "BenchKeyboard.h"
#include "app/hosts/WindowSwitcherHost.h"
#include "app_desktop/ClientCrowd.h"
#include "app_desktop/RealProcessDriver.h"
#include "common/GuiStallProbe.h"
#include "hotkeys/SystemHotkeyCenter.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "switcher/SwitcherController.h"
#include "switcher/SwitcherPanel.h"
#include "switcher/WindowPeekDesktopServices.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using clientcrowd::Crowd;

QString windowClient()
{
    const QByteArray given = qgetenv("VELLUMARK_WINDOW_CLIENT");
    if (!given.isEmpty()) return QString::fromLocal8Bit(given);
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tests/windows/client/vm_window_client");
}

// The windows stay for the whole run: 20 first, 180 more for the second
// size, 300 more for the third.
bool ensureWindows(int count)
{
    static Crowd first(windowClient(), 20);
    static const bool firstManaged = first.waitUntilManaged();
    if (count <= 20) return firstManaged;
    static Crowd second(windowClient(), 180, 20);
    static const bool secondManaged = second.waitUntilManaged();
    if (count <= 200) return firstManaged && secondManaged;
    static Crowd third(windowClient(), 300, 200);
    static const bool thirdManaged = third.waitUntilManaged();
    return firstManaged && secondManaged && thirdManaged;
}

double median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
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

// The key that opens the switcher with Alt held: Tab, or F12 where the
// window manager holds Alt+Tab.
struct Shortcut {
    SystemHotkeyCenter center{platform::makeKeyGrabber()};
    xkb_keysym_t key = XKB_KEY_Tab;
    bool registered = false;

    explicit Shortcut(std::function<void()> handler)
    {
        for (const auto &[sym, name] : {std::pair{XKB_KEY_Tab, "tab"}, std::pair{XKB_KEY_F12, "f12"}}) {
            const auto code = center.keyCode(QString::fromLatin1(name));
            if (code && center.registerHotkey(*code, XCB_MOD_MASK_1, handler)) {
                key = sym;
                registered = true;
                return;
            }
        }
    }
};

void BM_KeyToPanelAndPictures(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    const bool kept = state.range(1) != 0;
    if (!ensureWindows(count)) {
        state.SkipWithError("the window manager never took in every window");
        return;
    }
    QTemporaryDir dir;
    auto store = std::make_shared<SettingsStore>(dir.filePath(QStringLiteral("settings.conf")));
    WindowSwitcherHost host(store, nullptr, nullptr);
    host.services().setWatching(kept);
    WindowPeekController &controller = host.controller();
    Shortcut shortcut([&] { host.presentOrAdvance(); });
    Keyboard keys;
    if (!shortcut.registered || !keys.ok()) {
        state.SkipWithError("no shortcut or no XTest");
        return;
    }
    bool pictures = false;
    int titlesAtShown = 0;
    QObject::connect(&controller, &WindowPeekController::picturesLoaded, [&] { pictures = true; });
    QObject::connect(&controller, &WindowPeekController::panelShown, [&] {
        titlesAtShown = 0;
        for (const auto &entry : controller.session()->filtered)
            titlesAtShown += entry.title.startsWith(QLatin1String("crowd ")) ? 1 : 0;
    });
    struct Showing {
        bool ok = false;
        double listedMs = 0, panelMs = 0, picturesMs = 0, stallToPanelMs = 0, stallMs = 0;
        int titles = 0;
    };
    auto show = [&] {
        Showing out;
        pictures = false;
        titlesAtShown = 0;
        // The controller's own pictures from the last round would show at once.
        controller.purgeCaches();
        keys.key(keys.code(XKB_KEY_Alt_L), true);
        keys.sync();
        GuiStallProbe probe;
        QElapsedTimer t;
        t.start();
        keys.chord({keys.code(shortcut.key)});
        pumpUntil([&] { return controller.session().has_value(); });
        out.listedMs = t.nsecsElapsed() / 1e6;
        const bool mapped = pumpUntil([&] {
            WindowPeekPanel *panel = controller.panel();
            return panel && platform::overlayWindows().isViewable(static_cast<uint32_t>(panel->winId()));
        });
        out.panelMs = t.nsecsElapsed() / 1e6;
        probe.stop();
        GuiStallProbe picturesProbe;
        const bool loaded = pumpUntil([&] { return pictures; }, 120000);
        // Drawn: the tiles' repaints asked for by the last pictures are done.
        QCoreApplication::processEvents();
        out.picturesMs = t.nsecsElapsed() / 1e6;
        picturesProbe.stop();
        out.stallToPanelMs = probe.largestDelayMs();
        out.stallMs = picturesProbe.largestDelayMs();
        out.titles = titlesAtShown;
        keys.chord({keys.code(XKB_KEY_Escape)});
        keys.key(keys.code(XKB_KEY_Alt_L), false);
        keys.sync();
        pumpUntil([&] { return !controller.panel(); }, 5000);
        out.ok = mapped && loaded;
        if (!out.ok) state.SkipWithError(mapped ? "the pictures never all came" : "the panel never mapped");
        return out;
    };
    // One showing first, not timed: it tells what size pictures are drawn
    // at, and with them kept, reads those not yet in.
    if (!show().ok) return;
    std::vector<double> listed, panels, all;
    double stallToPanelMs = 0, stallMs = 0;
    int titles = count;
    for (auto _ : state) {
        const Showing one = show();
        if (!one.ok) break;
        stallToPanelMs = std::max(stallToPanelMs, one.stallToPanelMs);
        stallMs = std::max(stallMs, one.stallMs);
        titles = std::min(titles, one.titles);
        listed.push_back(one.listedMs);
        panels.push_back(one.panelMs);
        all.push_back(one.picturesMs);
        state.SetIterationTime(one.panelMs / 1000.0);
    }
    state.counters["listed_ms"] = median(listed);
    state.counters["panel_ms"] = median(panels);
    state.counters["all_pictures_ms"] = median(all);
    state.counters["gui_stall_to_panel_ms"] = stallToPanelMs;
    state.counters["gui_stall_pictures_ms"] = stallMs;
    state.counters["titles"] = titles;
    state.counters["kept_mb"] = static_cast<double>(host.services().keptPictureBytes()) / 1e6;
}

// The real program: the shortcut pressed once per round, until its panel
// is viewable; Escape and Alt let go end the round.
void BM_RealProgramKeyToPanel(benchmark::State &state)
{
    if (!ensureWindows(static_cast<int>(state.range(0)))) {
        state.SkipWithError("the window manager never took in every window");
        return;
    }
    const bool wmKeepsAltTab = qgetenv("VELLUMARK_WM") == "metacity";
    if (wmKeepsAltTab) {
        SettingsStore settings;
        settings.setData(QStringLiteral("vellumark.hotkeys.v1"),
                         R"({"bindings":[{"id":"openWindowPeek","action":"openWindowPeek","keyEquivalent":"f12",)"
                         R"("modifiers":2}]})");
    }
    const xkb_keysym_t open = wmKeepsAltTab ? XKB_KEY_F12 : XKB_KEY_Tab;
    // A run of its own for each size, so that its shortcut is held only
    // while this measures.
    realprocess::RealVellumark app;
    const bool started = app.start() && realprocess::waitForShortcut(open, XCB_MOD_MASK_1);
    Keyboard keys;
    clientcrowd::ViewableWatch panel("Switcher");
    if (!started || !keys.ok() || !panel.ok()) {
        state.SkipWithError("the program did not start or took no shortcut");
        return;
    }
    std::vector<double> times;
    // One showing first, not timed: the program's first reading of the
    // windows is over by its end.
    bool warm = false;
    for (auto _ : state) {
        if (!warm) {
            warm = true;
            panel.reset();
            keys.key(keys.code(XKB_KEY_Alt_L), true);
            keys.sync();
            keys.chord({keys.code(open)});
            panel.waitFor(true, 60000);
            keys.chord({keys.code(XKB_KEY_Escape)});
            keys.key(keys.code(XKB_KEY_Alt_L), false);
            keys.sync();
            panel.waitFor(false, 10000);
        }
        panel.reset();
        keys.key(keys.code(XKB_KEY_Alt_L), true);
        keys.sync();
        QElapsedTimer t;
        t.start();
        keys.chord({keys.code(open)});
        const bool mapped = panel.waitFor(true, 60000);
        const double ms = t.nsecsElapsed() / 1e6;
        keys.chord({keys.code(XKB_KEY_Escape)});
        keys.key(keys.code(XKB_KEY_Alt_L), false);
        keys.sync();
        panel.waitFor(false, 10000);
        if (!mapped) {
            state.SkipWithError("the panel never mapped");
            break;
        }
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["panel_ms"] = median(times);
}

// The peer: alttab, from the press of its keys until its list is viewable;
// Escape and Alt let go end the round.
void BM_AltTabList(benchmark::State &state)
{
    if (!ensureWindows(static_cast<int>(state.range(0)))) {
        state.SkipWithError("the window manager never took in every window");
        return;
    }
    QProcess alttab;
    // Its complaints (a window it cannot make) in the benchmark's output.
    alttab.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    alttab.start(QStringLiteral("alttab"), {QStringLiteral("-w"), QStringLiteral("1"), QStringLiteral("-d"),
                                             QStringLiteral("1"), QStringLiteral("-mk"), QStringLiteral("Control_L"),
                                             QStringLiteral("-kk"), QStringLiteral("F12")});
    Keyboard keys;
    clientcrowd::ViewableWatch list("alttab");
    if (!alttab.waitForStarted() || !realprocess::waitForShortcut(XKB_KEY_F12, XCB_MOD_MASK_CONTROL) || !keys.ok() ||
        !list.ok()) {
        state.SkipWithError("alttab did not start or took no shortcut");
        return;
    }
    std::vector<double> times;
    for (auto _ : state) {
        list.reset();
        keys.key(keys.code(XKB_KEY_Control_L), true);
        keys.sync();
        QElapsedTimer t;
        t.start();
        keys.chord({keys.code(XKB_KEY_F12)});
        const bool mapped = list.waitFor(true, 60000);
        const double ms = t.nsecsElapsed() / 1e6;
        keys.chord({keys.code(XKB_KEY_Escape)});
        keys.key(keys.code(XKB_KEY_Control_L), false);
        keys.sync();
        list.waitFor(false, 10000);
        if (!mapped) {
            state.SkipWithError("alttab's list never mapped");
            break;
        }
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["list_ms"] = median(times);
    alttab.terminate();
    alttab.waitForFinished(3000);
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

// Each size with its peers, before the next size's windows are made.
void registerAll()
{
    for (const int windows : {20, 200, 500}) {
        benchmark::RegisterBenchmark("BM_KeyToPanelAndPictures", BM_KeyToPanelAndPictures)
            ->Args({windows, 0})->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_KeyToPanelAndPictures", BM_KeyToPanelAndPictures)
            ->Args({windows, 1})->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_RealProgramKeyToPanel", BM_RealProgramKeyToPanel)
            ->Arg(windows)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_AltTabList", BM_AltTabList)
            ->Arg(windows)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_WmctrlList", BM_WmctrlList)
            ->Arg(windows)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
}
const bool registered = (registerAll(), true);

}  // namespace
