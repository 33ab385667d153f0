// The coordinator on the test desktop: start-up to registered hot keys with
// a 10,000-entry history, a fullscreen-shortcut press to the PNG on disk at
// 1920x1080, and the real program's quit with a help sheet open (Ctrl+Q,
// the tray's Quit, SIGTERM) until the process is gone.
// Run with: scripts/bench.sh bench_app
#include "app/coordinator/AppState.h"
#include "app/hosts/OverlayAdapters.h"
#include "app/hosts/WindowSwitcherHost.h"
#include "capture/StillCaptureService.h"
#include "common/X11TestWindow.h"
#include "history/HistoryStore.h"
#include "hotkeys/SystemHotkeyCenter.h"
#include "platform/SettingsStore.h"
#include "platform/x11/X11Displays.h"
#include "platform/x11/X11KeyGrabber.h"
#include "BenchKeyboard.h"
#include "app_desktop/RealProcessDriver.h"
#include "platform/x11/X11Keymap.h"
#include "platform/x11/XConnection.h"
#include "windows/WindowSnapService.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace {

// Points at the directory owned by main, which sets it before anything here runs. It is valid
// until main returns.
QTemporaryDir *g_dir = nullptr;
constexpr int kHistoryItems = 10000;

// Runs the event loop on the calling thread until the condition holds, and gives false on timeout.
// The condition is tested first, so one that already holds returns without handling an event. With
// no events pending it doesn't sleep but tests again at once, which keeps the measured delay
// small.
bool pumpUntil(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Used both by the writer below and by the dependencies, so each AppState is pointed at the file
// main prepared.
QString historyPath() { return g_dir->filePath("library/history.json"); }

// A history file of 10,000 screenshots whose files exist.
void writeHistory()
{
    // The folders come first: opening a file for writing doesn't create its directory.
    QDir().mkpath(g_dir->filePath("library"));
    QDir().mkpath(g_dir->filePath("shots"));
    HistoryStore store;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < kHistoryItems; ++i) {
        HistoryItem item;
        item.id = QUuid::createUuid();
        // Each entry is a minute older than the one before, newest first; the last, i = 9999, is
        // almost seven days old.
        item.createdAt = now.addSecs(-i * 60);
        item.fileName = QStringLiteral("Vellumark-%1.png").arg(i);
        item.fileURL = g_dir->filePath("shots/" + item.fileName);
        item.pixelWidth = 1920;
        item.pixelHeight = 1080;
        // Opening for writing creates an empty file, enough for the entry's path to exist. The
        // size above is only what the entry states.
        QFile touch(*item.fileURL);
        touch.open(QIODevice::WriteOnly);
        store.items.append(item);
    }
    QFile f(historyPath());
    f.open(QIODevice::WriteOnly);
    f.write(*HistoryStore::encode(store));
}

// Points the settings, history, captures and temporary files into the benchmark's own directory.
// Only the address of `center` is kept, so it must outlive the AppState built from this; callers
// declare it first.
AppStateDependencies dependencies(SystemHotkeyCenter &center)
{
    AppStateDependencies d;
    d.defaults = std::make_shared<SettingsStore>(g_dir->filePath("settings.conf"));
    d.historyURL = historyPath();
    d.libraryRoot = g_dir->filePath("library");
    d.defaultCapturesDirectory = g_dir->filePath("Pictures/Vellumark");
    d.temporaryFolder = g_dir->filePath("tmp");
    d.capturer = std::make_shared<StillCaptureService>();
    d.displays = std::make_shared<X11Displays>();
    d.hotkeyCenter = &center;
    d.windowSnap = std::make_shared<WindowSnapService>(WindowSnapService::x11Platform());
    // Shares the displays object set above, as the window switcher below shares the settings, hot
    // key centre and snap service. Those fields must be filled before these lines, or null
    // pointers would be passed on.
    d.selectionOverlay = std::make_shared<SelectionOverlayAdapter>(d.displays);
    d.quickAccess = std::make_shared<QuickAccessAdapter>();
    d.windowPeek = std::make_shared<WindowSwitcherHost>(d.defaults, d.hotkeyCenter, d.windowSnap);
    d.watchMemoryPressure = false;
    return d;
}

// The hot key centre and its grabber are made once, outside the clock; each timed round builds a
// new AppState and waits for its signal.
void BM_StartupToHotkeysRegistered(benchmark::State &state)
{
    SystemHotkeyCenter center(std::make_unique<X11KeyGrabber>());
    {
        // One untimed start warms the X connection, fonts and the settings file.
        AppState warm(dependencies(center));
        AppState *raw = &warm;
        pumpUntil([raw] { return raw->servicesStarted(); });
    }
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto app = std::make_unique<AppState>(dependencies(center));
        bool registered = false;
        // Connected after construction, so this relies on the signal coming later, from the event
        // loop pumped below. One sent from within the constructor would be missed and the wait
        // would time out.
        QObject::connect(app.get(), &AppState::hotkeysRegistered, [&] { registered = true; });
        if (!pumpUntil([&] { return registered; })) {
            state.SkipWithError("hot keys never registered");
            return;
        }
        // With manual time this value, in seconds, is the figure reported. It is taken before the
        // teardown, which therefore doesn't count.
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        state.counters["history_items"] = double(app->history().items.size());
        state.PauseTiming();
        // The old AppState goes before the next is built, so just one at a time uses the shared
        // centre.
        app.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupToHotkeysRegistered)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The whole start block: hot keys, then the first housekeeping pass over the
// 10,000 entries.
void BM_StartupToStartBlockDone(benchmark::State &state)
{
    // No untimed start comes first here, so the first of the ten rounds counts like the others.
    SystemHotkeyCenter center(std::make_unique<X11KeyGrabber>());
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto app = std::make_unique<AppState>(dependencies(center));
        AppState *raw = app.get();
        if (!pumpUntil([raw] { return raw->servicesStarted(); })) {
            state.SkipWithError("start block never ran");
            return;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupToStartBlockDone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Sends the real key chord through the X server and times it until the app reports the finished
// capture, so key delivery, capture and file writing are all in the figure.
void BM_ShortcutPressToPngOnDisk(benchmark::State &state)
{
    Keyboard kb;
    if (!kb.ok()) {
        state.SkipWithError("needs the test desktop and libxcb-xtest");
        return;
    }
    // Screen-like content under the primary 1920x1080 monitor.
    X11TestWindow::Options options;
    options.geometry = QRect(0, 0, 1920, 1080);
    options.paint = [](int x, int y) {
        // Bands 40 rows high, every sixth one flat light grey: rows 0 to 39, 240 to 279 and so on.
        // The rest carries the test pattern.
        if ((y / 40) % 6 == 0) return qRgb(240, 240, 240);
        return X11TestWindow::pattern(x, y);
    };
    // The window manager leaves such a window alone, so it gets no frame and covers exactly the
    // area asked for.
    options.overrideRedirect = true;
    X11TestWindow window(options);
    window.waitShown();

    SystemHotkeyCenter center(std::make_unique<X11KeyGrabber>());
    AppState app(dependencies(center));
    AppState *raw = &app;
    // The start block registers the hot keys; a chord sent earlier could find no grab and go
    // unanswered.
    pumpUntil([raw] { return raw->servicesStarted(); });
    const xcb_keycode_t shift = kb.code(XKB_KEY_Shift_L), super = kb.code(XKB_KEY_Super_L), seven = kb.code(XKB_KEY_7);
    std::optional<QString> saved;
    bool finished = false;
    QObject::connect(&app, &AppState::captureFinished, [&](const std::optional<QString> &path) {
        saved = path;
        finished = true;
    });
    for (auto _ : state) {
        // Cleared before the press; left true from the round before, it would end the wait at
        // once.
        finished = false;
        QElapsedTimer clock;
        clock.start();
        kb.chord({shift, super, seven});
        // A capture can also finish without a path, which counts as a failure just as a timeout
        // does.
        if (!pumpUntil([&] { return finished; }) || !saved) {
            state.SkipWithError("no PNG written");
            return;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        QFile::remove(*saved);
        state.ResumeTiming();
    }
    // A constant set by hand, not a measurement: it tells the reader how much of the time is a
    // fixed wait.
    state.counters["includes_fixed_wait_ms"] = 50;
}
BENCHMARK(BM_ShortcutPressToPngOnDisk)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The real program with the History help sheet open and a history of
// `items` entries, one of whose files has just gone: from the quit request
// (Ctrl+Q pressed, Return on the tray menu's Quit, SIGTERM sent) until the
// process is gone, its sheet closed and the history written on the way.
void BM_QuitWithHelpSheetOpen(benchmark::State &state)
{
    using namespace realprocess;
    const auto way = static_cast<QuitWay>(state.range(0));
    const int items = int(state.range(1));
    Input input;
    Screen screen;
    if (!input.ok() || !screen.ok()) {
        state.SkipWithError("needs the test desktop and libxcb-xtest");
        return;
    }
    // The tray's Quit needs a tray host; one is started for this run when the
    // desktop has none.
    QProcess trayHost;
    // A host already on the desktop is used as it is, and the other two ways to quit don't need
    // one.
    if (way == QuitWay::trayQuit && !screen.trayHostRunning()) {
        trayHost.start(QStringLiteral("wmdocker"), {});
        if (!trayHost.waitForStarted() || !waitFor([&] { return screen.trayHostRunning(); })) {
            state.SkipWithError("no tray host (wmdocker)");
            return;
        }
    }
    QStringList names;
    for (int i = 0; i < items; ++i) names << QStringLiteral("Vellumark-%1.png").arg(i);
    const QString folder = g_dir->filePath("quit-shots");
    for (auto _ : state) {
        state.PauseTiming();
        // Each round starts from a fresh folder, because the one before deleted a picture and had
        // the history rewritten.
        QDir(folder).removeRecursively();
        if (!seedHistory(folder, names, false)) {
            state.SkipWithError("could not write the history");
            // Leaves the loop rather than the function, here and below, so that the tray host
            // started above is still stopped at the end.
            break;
        }
        RealVellumark app;
        std::optional<WindowInfo> sheet;
        if (!app.start() || !(sheet = app.openHistoryHelpSheet(input))) {
            state.SkipWithError("the help sheet never opened");
            break;
        }
        // Ctrl+Q goes to whichever window has the keyboard, so without focus the press would miss
        // the sheet.
        if (way == QuitWay::ctrlQ && !app.sheetHasFocus(*sheet)) {
            state.SkipWithError("the sheet never had the keyboard");
            break;
        }
        // Opened before the clock starts, so the tray figure covers choosing Quit but not opening
        // the menu.
        if (way == QuitWay::trayQuit && !app.openTrayMenu(input)) {
            state.SkipWithError("the tray menu never opened");
            break;
        }
        // Removed while the program is running, so the entry has to be dropped before the history
        // is written on the way out. The count after exit checks this: 2 entries must become 1,
        // and 10,000 become 9,999.
        QFile::remove(folder + "/" + names.last());
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        const bool requested = app.requestQuit(way, input);
        // A request that could not be made gives -1 and so fails the same check as a bad exit
        // code.
        const int code = requested ? app.waitForExit(10000) : -1;
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (code != 0) {
            state.SkipWithError("the program did not exit with code 0");
            break;
        }
        if (historyFileNames().size() != items - 1) {
            state.SkipWithError("the history was not written on the way out");
            break;
        }
    }
    state.SetLabel(name(way));
    // True only for a host started here; one that was already on the desktop is left running.
    if (trayHost.state() != QProcess::NotRunning) {
        trayHost.terminate();
        trayHost.waitForFinished(3000);
    }
}
// Three ways to quit times two history sizes make six cases of five rounds each. The first
// argument is the QuitWay as a number, which the function casts back.
BENCHMARK(BM_QuitWithHelpSheetOpen)
    ->ArgNames({"way", "history_items"})
    ->ArgsProduct({{int(realprocess::QuitWay::ctrlQ), int(realprocess::QuitWay::trayQuit), int(realprocess::QuitWay::sigterm)},
                   {2, kHistoryItems}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

int main(int argc, char **argv)
{
    QApplication qapp(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    // Set before any AppState or child process exists; the programs started by the quit benchmark
    // inherit it and so look for their data under the temporary directory.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
    // Written once, before the clock of any benchmark, and needs g_dir to be set.
    writeHistory();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
