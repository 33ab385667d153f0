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
// BM_ClosedCost/<windows>: what the switcher costs while nobody opens it,
// with a 400 × 300 window of this process drawing 30 frames a second: the
// real program started, its first showing after start timed from the press
// (first_panel_ms), closed, then over 5 s its CPU (cpu_s_per_s), the X
// server's resident memory above what it took before the program started
// (x_server_mb) and the windows the server keeps off screen (kept_windows);
// then alttab the same (alttab_first_list_ms, alttab_cpu_s_per_s,
// alttab_x_server_mb).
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

#include "ProcStatus.h"

#include <benchmark/benchmark.h>
#include <xcb/composite.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <sys/socket.h>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <unistd.h>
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

// The key that opens the switcher with Alt: Tab, but F12 under metacity,
// which keeps Alt+Tab for itself, stored before the program starts.
xkb_keysym_t switcherKey()
{
    if (qgetenv("VELLUMARK_WM") != "metacity") return XKB_KEY_Tab;
    SettingsStore settings;
    settings.setData(QStringLiteral("vellumark.hotkeys.v1"),
                     R"({"bindings":[{"id":"openWindowPeek","action":"openWindowPeek","keyEquivalent":"f12",)"
                     R"("modifiers":2}]})");
    return XKB_KEY_F12;
}

// One showing from the keyboard: `modifier` held, `open` pressed, until
// `shown` is viewable; then Escape and the modifier let go, until it is gone.
// The milliseconds from the press until it was viewable; none if it never was.
std::optional<double> timedShowing(Keyboard &keys, clientcrowd::ViewableWatch &shown, xkb_keysym_t modifier,
                                   xkb_keysym_t open)
{
    shown.reset();
    keys.key(keys.code(modifier), true);
    keys.sync();
    QElapsedTimer t;
    t.start();
    keys.chord({keys.code(open)});
    const bool mapped = shown.waitFor(true, 60000);
    const double ms = t.nsecsElapsed() / 1e6;
    keys.chord({keys.code(XKB_KEY_Escape)});
    keys.key(keys.code(modifier), false);
    keys.sync();
    shown.waitFor(false, 10000);
    if (!mapped) return std::nullopt;
    return ms;
}

// The real program: the shortcut pressed once per round, until its panel
// is viewable; Escape and Alt let go end the round.
void BM_RealProgramKeyToPanel(benchmark::State &state)
{
    if (!ensureWindows(static_cast<int>(state.range(0)))) {
        state.SkipWithError("the window manager never took in every window");
        return;
    }
    const xkb_keysym_t open = switcherKey();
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
            timedShowing(keys, panel, XKB_KEY_Alt_L, open);
        }
        const auto ms = timedShowing(keys, panel, XKB_KEY_Alt_L, open);
        if (!ms) {
            state.SkipWithError("the panel never mapped");
            break;
        }
        times.push_back(*ms);
        state.SetIterationTime(*ms / 1000.0);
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
        const auto ms = timedShowing(keys, list, XKB_KEY_Control_L, XKB_KEY_F12);
        if (!ms) {
            state.SkipWithError("alttab's list never mapped");
            break;
        }
        times.push_back(*ms);
        state.SetIterationTime(*ms / 1000.0);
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

// A window of this process drawing 30 frames a second, as a video does, on
// a connection and thread of its own.
class DrawingWindow {
public:
    DrawingWindow()
    {
        if (!m_c.ok()) return;
        m_window = xcb_generate_id(m_c);
        const uint32_t back = 0x202020;
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, m_c.root(), 300, 200, 400, 300, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, &back);
        const char title[] = "bench drawing";
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            sizeof title - 1, title);
        xcb_map_window(m_c, m_window);
        m_gc = xcb_generate_id(m_c);
        xcb_create_gc(m_c, m_gc, m_window, 0, nullptr);
        xcb_flush(m_c);
        m_thread = std::thread([this] {
            uint32_t frame = 0;
            auto next = std::chrono::steady_clock::now();
            while (!m_stop) {
                const uint32_t colour = (frame * 0x0b0703u) & 0xffffffu;
                xcb_change_gc(m_c, m_gc, XCB_GC_FOREGROUND, &colour);
                const xcb_rectangle_t r{0, 0, 400, 300};
                xcb_poly_fill_rectangle(m_c, m_window, m_gc, 1, &r);
                XReply<xcb_get_input_focus_reply_t> sync(
                    xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
                ++frame;
                next += std::chrono::microseconds(33333);
                std::this_thread::sleep_until(next);
            }
        });
    }
    ~DrawingWindow()
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_window) xcb_destroy_window(m_c, m_window);
        xcb_flush(m_c);
    }

private:
    XConnection m_c;
    xcb_window_t m_window = 0;
    xcb_gcontext_t m_gc = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// CPU seconds (user and system) the process took so far.
double cpuSeconds(qint64 pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14) ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The X server of this display: the process at the other end of a local
// connection's socket.
qint64 xServerPid()
{
    XConnection c;
    if (!c.ok()) return -1;
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(xcb_get_file_descriptor(c), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.pid <= 0) return -1;
    return peer.pid;
}

// The listed windows whose frames the server keeps off screen (someone
// redirected them): only those have a pixmap to name.
int keptOffScreen()
{
    XConnection c;
    XReply<xcb_composite_query_version_reply_t> v(
        xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
    int kept = 0;
    for (uint32_t w : x11::cardinals(c, c.root(), c.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW)) {
        xcb_window_t frame = w;
        for (;;) {
            XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, frame), nullptr));
            if (!tree || tree->parent == tree->root) break;
            frame = tree->parent;
        }
        const xcb_pixmap_t pixmap = xcb_generate_id(c);
        XReply<xcb_generic_error_t> err(xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, frame, pixmap)));
        if (!err) {
            ++kept;
            xcb_free_pixmap(c, pixmap);
        }
    }
    return kept;
}

struct ClosedFigures {
    double firstMs = -1, cpuPerS = -1, xServerMB = -1;
};

// From the first press after start to `shown` viewable; then Escape, the
// modifier let go, and 5 s of the closed switcher measured.
ClosedFigures firstShowingThenClosed(qint64 pid, xkb_keysym_t modifier, xkb_keysym_t open,
                                     clientcrowd::ViewableWatch &shown, qint64 server, double serverBefore)
{
    ClosedFigures out;
    Keyboard keys;
    if (!keys.ok()) return out;
    const auto first = timedShowing(keys, shown, modifier, open);
    if (!first) return out;
    out.firstMs = *first;
    // What the showing left to finish (pictures coming in) is over.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double before = cpuSeconds(pid);
    std::this_thread::sleep_for(std::chrono::seconds(5));
    out.cpuPerS = (cpuSeconds(pid) - before) / 5.0;
    out.xServerMB = benchproc::statusMB(server, "VmRSS") - serverBefore;
    return out;
}

void BM_ClosedCost(benchmark::State &state)
{
    if (!ensureWindows(static_cast<int>(state.range(0)))) {
        state.SkipWithError("the window manager never took in every window");
        return;
    }
    const qint64 server = xServerPid();
    if (server < 0) {
        state.SkipWithError("no Xvfb of this display to measure");
        return;
    }
    DrawingWindow drawing;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double serverBefore = benchproc::statusMB(server, "VmRSS");
        ClosedFigures ours;
        int kept = -1;
        {
            const xkb_keysym_t open = switcherKey();
            realprocess::RealVellumark app;
            clientcrowd::ViewableWatch panel("Switcher");
            if (!app.start() || !realprocess::waitForShortcut(open, XCB_MOD_MASK_1) || !panel.ok()) {
                state.SkipWithError("the program did not start or took no shortcut");
                return;
            }
            ours = firstShowingThenClosed(app.pid(), XKB_KEY_Alt_L, open, panel, server, serverBefore);
            kept = keptOffScreen();
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double serverBetween = benchproc::statusMB(server, "VmRSS");
        ClosedFigures peer;
        {
            QProcess alttab;
            alttab.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            alttab.start(QStringLiteral("alttab"), {QStringLiteral("-w"), QStringLiteral("1"), QStringLiteral("-d"),
                                                     QStringLiteral("1"), QStringLiteral("-mk"),
                                                     QStringLiteral("Control_L"), QStringLiteral("-kk"),
                                                     QStringLiteral("F12")});
            clientcrowd::ViewableWatch list("alttab");
            if (alttab.waitForStarted() && realprocess::waitForShortcut(XKB_KEY_F12, XCB_MOD_MASK_CONTROL) && list.ok())
                peer = firstShowingThenClosed(alttab.processId(), XKB_KEY_Control_L, XKB_KEY_F12, list, server,
                                              serverBetween);
            alttab.terminate();
            alttab.waitForFinished(3000);
        }
        if (ours.firstMs < 0) {
            state.SkipWithError("the panel never mapped");
            return;
        }
        state.SetIterationTime(ours.firstMs / 1000.0);
        state.counters["first_panel_ms"] = ours.firstMs;
        state.counters["cpu_s_per_s"] = ours.cpuPerS;
        state.counters["x_server_mb"] = ours.xServerMB;
        state.counters["kept_windows"] = kept;
        state.counters["alttab_first_list_ms"] = peer.firstMs;
        state.counters["alttab_cpu_s_per_s"] = peer.cpuPerS;
        state.counters["alttab_x_server_mb"] = peer.xServerMB;
    }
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
        benchmark::RegisterBenchmark("BM_ClosedCost", BM_ClosedCost)
            ->Arg(windows)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
}
const bool registered = (registerAll(), true);

}  // namespace
