// A command URL handed to the running copy, and the program's start, each
// against a peer in the same run, in interleaved pairs:
// - `vellumark vellumark://snap/left-half` with a copy running, the whole
//   process, against `wmctrl -r … -e` moving the same window; the window
//   must have moved to the left half after every hand-over.
// - process start to the main window shown, cold, against ksnip (a Qt
//   screenshot tool from Debian) started to its main window. Before each
//   start the page cache is emptied of every file either program had mapped
//   in a warm-up start (programs, libraries, plugins, fonts), after `sync`,
//   with posix_fadvise(POSIX_FADV_DONTNEED); pages another running process
//   has mapped stay, and the share of both sets still resident is printed.
//   The one starting first alternates. Run it pinned, as the figures are
//   quoted: scripts/test-desktop.sh taskset -c 0,1 build/bench/bench_handover
// Run with: scripts/bench.sh bench_handover
#include "common/WhatsNewSeen.h"
#include "platform/x11/X11WindowList.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <csignal>
#include <fcntl.h>
#include <set>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "BenchPeer.h"

namespace {

constexpr auto kTitle = "handover-bench-target";

QString appBinary() { return QCoreApplication::applicationDirPath() + QStringLiteral("/../src/vellumark"); }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Milliseconds from start to exit; negative when it failed.
double timedRun(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer clock;
    clock.start();
    p.start(program, arguments);
    if (!p.waitForFinished(15000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return -1;
    return clock.nsecsElapsed() / 1e6;
}

std::optional<WindowInfo> findWindow(X11WindowList &lister, const std::function<bool(const WindowInfo &)> &match)
{
    for (const WindowInfo &w : lister.windows())
        if (match(w)) return w;
    return std::nullopt;
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QThread::usleep(2000);
    }
    return true;
}

bool socketAnswers()
{
    QLocalSocket s;
    s.connectToServer(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/vellumark/instance.sock"));
    return s.waitForConnected(100);
}

// The target sits on the left half of a screen.
bool onLeftHalf(const WindowInfo &w)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        if (area.contains(w.pixelFrame.center()))
            return std::abs(w.pixelFrame.left() - area.left()) <= 2 && std::abs(w.pixelFrame.width() - area.width() / 2) <= 2;
    }
    return false;
}

void BM_CommandURLHandOverVsWmctrl(benchmark::State &state)
{
    testlaunch::markWhatsNewSeen();
    QProcess app;
    app.start(appBinary(), {QStringLiteral("--uitesting"), QStringLiteral("--uitesting-accepted-legal")});
    QProcess target;
    target.start(QStringLiteral("xmessage"), {QStringLiteral("-title"), QString::fromLatin1(kTitle), QStringLiteral("-geometry"),
                                              QStringLiteral("400x300+500+300"), QStringLiteral("snap me")});
    X11WindowList lister;
    const auto isTarget = [](const WindowInfo &w) { return w.title == QLatin1String(kTitle) && w.viewable; };
    if (!app.waitForStarted() || !waitFor(socketAnswers, 15000)) {
        state.SkipWithError("the app did not come up");
        return;
    }
    if (!waitFor([&] { return findWindow(lister, isTarget).has_value(); }, 10000)) {
        state.SkipWithError("the target window did not come up");
        return;
    }
    QThread::msleep(1000);  // the app's start block has run
    const QString wmctrl = QStringLiteral("wmctrl");
    const QStringList reset = {"-r", kTitle, "-e", "0,500,300,400,300"};
    const QStringList moveByWmctrl = {"-r", kTitle, "-e", "0,0,0,700,500"};
    std::vector<double> handOver, peer;
    int moved = 0;
    for (auto _ : state) {
        timedRun(wmctrl, reset);
        timedRun(wmctrl, {"-a", kTitle});
        waitFor([&] { return lister.activeWindow() == findWindow(lister, isTarget)->id; }, 2000);
        const double ours = timedRun(appBinary(), {QStringLiteral("vellumark://snap/left-half")});
        if (ours < 0) {
            state.SkipWithError("the hand-over failed");
            break;
        }
        if (waitFor([&] { auto w = findWindow(lister, isTarget); return w && onLeftHalf(*w); }, 3000)) ++moved;
        const double theirs = timedRun(wmctrl, moveByWmctrl);
        handOver.push_back(ours);
        peer.push_back(theirs);
        state.SetIterationTime(ours / 1e3);
    }
    state.counters["vellumark_ms"] = median(handOver);
    state.counters["wmctrl_ms"] = median(peer);
    state.counters["ratio"] = median(peer) > 0 ? median(handOver) / median(peer) : 0;
    state.counters["moved"] = moved;
    state.counters["runs"] = double(handOver.size());
    target.terminate();
    target.waitForFinished(3000);
    ::kill(pid_t(app.processId()), SIGTERM);
    app.waitForFinished(10000);
}
BENCHMARK(BM_CommandURLHandOverVsWmctrl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

// The regular files a running process has mapped: its program, libraries,
// plugins, fonts and caches.
std::set<QByteArray> mappedFiles(qint64 pid)
{
    std::set<QByteArray> files;
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly)) return files;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype at = line.indexOf(" /");
        if (at < 0) continue;
        const QByteArray path = line.mid(at + 1).trimmed();
        struct stat st{};
        if (!path.startsWith("/dev/") && !path.startsWith("/memfd") && stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode))
            files.insert(path);
    }
    return files;
}

// Drops the files' pages from the page cache.
void evict(const std::set<QByteArray> &files)
{
    sync();
    for (const QByteArray &path : files) {
        const int fd = open(path.constData(), O_RDONLY);
        if (fd < 0) continue;
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        close(fd);
    }
}

// The share of the files' pages in the page cache.
double residentShare(const std::set<QByteArray> &files)
{
    const long page = sysconf(_SC_PAGESIZE);
    size_t resident = 0, total = 0;
    for (const QByteArray &path : files) {
        const int fd = open(path.constData(), O_RDONLY);
        struct stat st{};
        if (fd < 0 || fstat(fd, &st) != 0 || st.st_size == 0) {
            if (fd >= 0) close(fd);
            continue;
        }
        void *map = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
        close(fd);
        if (map == MAP_FAILED) continue;
        std::vector<unsigned char> pages((size_t(st.st_size) + size_t(page) - 1) / size_t(page));
        if (mincore(map, size_t(st.st_size), pages.data()) == 0) {
            total += pages.size();
            for (unsigned char p : pages) resident += p & 1;
        }
        munmap(map, size_t(st.st_size));
    }
    return total ? double(resident) / double(total) : 0;
}

// Milliseconds from start to a viewable window of the process that `shown`
// accepts; the process is ended afterwards. Negative when it never showed.
// The files it had mapped by then are added to `files`.
double startToWindow(const QString &program, const QStringList &arguments,
                     const std::function<bool(const WindowInfo &)> &shown, std::set<QByteArray> *files = nullptr)
{
    X11WindowList lister;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    p.start(program, arguments);
    const qint64 pid = p.waitForStarted() ? p.processId() : -1;
    const bool ok = pid > 0 && waitFor([&] {
        return findWindow(lister, [&](const WindowInfo &w) { return w.pid == pid && w.viewable && shown(w); }).has_value();
    }, 15000);
    const double ms = clock.nsecsElapsed() / 1e6;
    if (ok && files) files->merge(mappedFiles(pid));
    ::kill(pid_t(pid), SIGTERM);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(3000);
    }
    return ok ? ms : -1;
}

void BM_ColdStartVsKsnip(benchmark::State &state)
{
    const auto startOurs = [](std::set<QByteArray> *files) {
        testlaunch::markWhatsNewSeen();
        return startToWindow(appBinary(), {QStringLiteral("--uitesting"), QStringLiteral("--uitesting-accepted-legal")},
                             [](const WindowInfo &w) { return w.title == QLatin1String("Vellumark"); }, files);
    };
    const auto startKsnip = [](std::set<QByteArray> *files) {
        return startToWindow(QStringLiteral("ksnip"), {},
                             [](const WindowInfo &w) { return w.title.contains(QLatin1String("ksnip"), Qt::CaseInsensitive); },
                             files);
    };
    // A warm-up start of each learns what to evict.
    std::set<QByteArray> files;
    if (startOurs(&files) < 0 || startKsnip(&files) < 0) {
        state.SkipWithError("a warm-up start showed no window");
        return;
    }
    std::vector<double> ours, peer, resident;
    const double load0 = benchpeer::load1();
    bool oursFirst = true;
    for (auto _ : state) {
        double a = 0, b = 0;
        const auto cold = [&](auto start) {
            evict(files);
            resident.push_back(residentShare(files));
            return start(nullptr);
        };
        benchpeer::runPair(oursFirst, [&] { a = cold(startOurs); }, [&] { b = cold(startKsnip); });
        if (a < 0 || b < 0) {
            state.SkipWithError(a < 0 ? "no main window" : "ksnip showed no window");
            break;
        }
        ours.push_back(a);
        peer.push_back(b);
        state.SetIterationTime(a / 1e3);
    }
    const double load = (load0 + benchpeer::load1()) / 2;
    state.counters["vellumark_ms"] = median(ours);
    state.counters["ksnip_ms"] = median(peer);
    state.counters["ratio"] = median(benchpeer::ratios(ours, peer));
    state.counters["resident_after_evicting"] = median(resident);
    state.counters["load1"] = load;
    std::printf("cold start to the main window, %zu files evicted, load %.1f:\n", files.size(), load);
    benchpeer::printSpread("ours ms", ours);
    benchpeer::printSpread("ksnip ms", peer);
    benchpeer::printSpread("ours / ksnip", benchpeer::ratios(ours, peer));
    benchpeer::printSpread("share still resident", resident);
}
BENCHMARK(BM_ColdStartVsKsnip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
