// The switcher panel's speed on the test desktop
// (scripts/bench.sh bench_switcher_panel, VELLUMARK_WM=metacity for the
// second window manager), with 20 and then 500 ordinary X clients open (one
// process and one window each: the window tests' stand-in client).
//
// BM_KeyToPanelAndPictures: the switcher of this process, opened by its
// shortcut pressed through XTest (Alt+Tab; Alt+F12 where the window manager
// keeps Alt+Tab for itself) as the application's hot key centre takes it:
// from the press to the list in (listed_ms), to the panel mapped with every
// title in it (panel_ms; titles counts the crowd's titles it held when it
// mapped) and to every picture drawn in its tile (all_pictures_ms); with the
// largest stall of the GUI thread until the panel maps and while the
// pictures come (gui_stall_*_ms).
// BM_RealProgramKeyToPanel: the same press to the real vellumark program,
// until its panel is viewable, seen from outside.
// BM_WmctrlList: `wmctrl -lG` listing the same windows, the peer.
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

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace {

using clientcrowd::Crowd;

QString windowClient()
{
    const QByteArray given = qgetenv("VELLUMARK_WINDOW_CLIENT");
    if (!given.isEmpty()) return QString::fromLocal8Bit(given);
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tests/windows/client/vm_window_client");
}

// The windows stay for the whole run: 20 first, 480 more for the second size.
bool ensureWindows(int count)
{
    static Crowd first(windowClient(), 20);
    static const bool firstManaged = first.waitUntilManaged();
    if (count <= 20) return firstManaged;
    static Crowd more(windowClient(), 480, 20);
    static const bool moreManaged = more.waitUntilManaged();
    return firstManaged && moreManaged;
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
    if (!ensureWindows(count)) {
        state.SkipWithError("the window manager never took in every window");
        return;
    }
    QTemporaryDir dir;
    auto store = std::make_shared<SettingsStore>(dir.filePath(QStringLiteral("settings.conf")));
    WindowSwitcherHost host(store, nullptr, nullptr);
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
    double listedTotal = 0, panelTotal = 0, picturesTotal = 0, stallToPanelMs = 0, stallMs = 0;
    int titles = count;
    for (auto _ : state) {
        pictures = false;
        titlesAtShown = 0;
        // The cache from the last round would show the pictures at once.
        controller.purgeCaches();
        keys.key(keys.code(XKB_KEY_Alt_L), true);
        keys.sync();
        GuiStallProbe probe;
        QElapsedTimer t;
        t.start();
        keys.chord({keys.code(shortcut.key)});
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
        // Drawn: the tiles' repaints asked for by the last pictures are done.
        QCoreApplication::processEvents();
        const double picturesMs = t.nsecsElapsed() / 1e6;
        picturesProbe.stop();
        stallMs = std::max(stallMs, picturesProbe.largestDelayMs());
        titles = std::min(titles, titlesAtShown);
        keys.chord({keys.code(XKB_KEY_Escape)});
        keys.key(keys.code(XKB_KEY_Alt_L), false);
        keys.sync();
        pumpUntil([&] { return !controller.panel(); }, 5000);
        if (!mapped || !loaded) {
            state.SkipWithError(mapped ? "the pictures never all came" : "the panel never mapped");
            break;
        }
        listedTotal += listedMs;
        panelTotal += panelMs;
        picturesTotal += picturesMs;
        state.SetIterationTime(panelMs / 1000.0);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["listed_ms"] = n > 0 ? listedTotal / n : 0;
    state.counters["panel_ms"] = n > 0 ? panelTotal / n : 0;
    state.counters["all_pictures_ms"] = n > 0 ? picturesTotal / n : 0;
    state.counters["gui_stall_to_panel_ms"] = stallToPanelMs;
    state.counters["gui_stall_pictures_ms"] = stallMs;
    state.counters["titles"] = titles;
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
    double total = 0;
    for (auto _ : state) {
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
        total += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["panel_ms"] = state.iterations() ? total / static_cast<double>(state.iterations()) : 0;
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
BENCHMARK(BM_KeyToPanelAndPictures)->Arg(20)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealProgramKeyToPanel)->Arg(20)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WmctrlList)->Arg(20)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyToPanelAndPictures)->Arg(500)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealProgramKeyToPanel)->Arg(500)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WmctrlList)->Arg(500)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
