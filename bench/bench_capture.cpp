// Display capture plus PNG write against scrot capturing the same area of the
// same display, in interleaved pairs in one run, for two screen contents
// (desktop-like: text, a photo, flat areas; and the test pattern) at 1080p
// and 4K. Prints the median times, their ratio and both files' sizes.
// Run inside the test desktop with a screen large enough for 4K:
//   VELLUMARK_SCREEN=3840x2160 scripts/test-desktop.sh build/bench/bench_capture [pairs]
//
// With "hotkey": the real program's full-screen shortcut pressed through
// XTest, from the press until the PNG is complete on disk, against the peer
// doing the same: xbindkeys holding a shortcut of its own and running
// `sh -c 'scrot -o -a <the monitor> shot.png; times'` when it is pressed,
// a new scrot each time, as it is used. For each idle time (10 s and 60 s
// unless given), each side's press comes that long after its own previous
// press, the other side's press half-way between, so both come after the
// same idle; the first pair of each idle time is not counted. CPU per
// capture: ours from the program's own usage between the press and the PNG
// complete (and until a second after it, the panel shown), the peer's from
// the shell's `times` (scrot and the shell). Ratios ours / peer per pair,
// min / median / max, with the load. Run it pinned, as the figures are quoted:
//   scripts/test-desktop.sh taskset -c 0,1 build/bench/bench_capture hotkey [presses] [idle s …]
//
// With "release": what the grabber's release of its memory when idle costs
// the next grab: a grab of the primary monitor right after one before it,
// against one right after the release, in pairs (wall and this thread's CPU).
#include "BenchPeer.h"
#include "app_desktop/RealProcessDriver.h"
#include "app/flows/CaptureSaving.h"
#include "capture/StillCaptureService.h"
#include "common/X11TestWindow.h"
#include "platform/Platform.h"
#include "platform/x11/X11Displays.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <unistd.h>
#include <vector>

namespace {

std::map<int, uint32_t> g_monitorForHeight;

// The pattern the capture benchmarks always used: flat bands, gradients
// and a pattern that differs at every pixel.
QRgb testPattern(int x, int y)
{
    if ((y / 40) % 6 == 0) return qRgb(240, 240, 240);
    if ((x / 300) % 3 == 0) return qRgb(x & 255, (x + y) & 255, 200);
    return X11TestWindow::pattern(x, y);
}

// A desktop as people have it: a flat wallpaper, a panel, windows of text
// (a terminal, a document) and a photo with smooth areas and fine grain.
QImage desktopLike(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(46, 52, 64));
    p.fillRect(QRect(0, 0, w, 28), QColor(30, 30, 34));
    auto window = [&](QRect r, QColor back, QColor ink, int fontPx, int seed) {
        p.fillRect(r.adjusted(-1, -25, 1, 1), QColor(200, 200, 205));
        p.fillRect(r, back);
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(fontPx);
        p.setFont(font);
        p.setPen(ink);
        const char *words[] = {"capture", "render", "struct", "return", "const", "the", "window", "pixels",
                               "image", "int", "void", "display", "buffer", "size_t", "auto", "for"};
        unsigned state = static_cast<unsigned>(seed);
        for (int y = r.top() + fontPx + 4; y < r.bottom() - 4; y += fontPx + 5) {
            QString line;
            const int n = 3 + static_cast<int>((state = state * 1103515245u + 12345u) >> 28);
            for (int i = 0; i < n; ++i) line += QString::fromLatin1(words[(state = state * 1103515245u + 12345u) >> 28]) + ' ';
            p.drawText(r.left() + 8 + static_cast<int>(state >> 29) * fontPx, y, line);
        }
    };
    window(QRect(w / 40, h / 12, w * 9 / 20, h * 10 / 12), QColor(250, 250, 250), QColor(30, 30, 30), h / 80, 1);
    window(QRect(w / 2, h / 2, w * 9 / 20, h * 5 / 12), QColor(24, 24, 24), QColor(200, 220, 200), h / 90, 7);
    // The photo: smooth light and colour with sensor-like grain.
    const QRect photo(w / 2, h / 12, w * 9 / 20, h * 4 / 12 - 40);
    for (int y = photo.top(); y <= photo.bottom(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = photo.left(); x <= photo.right(); ++x) {
            const double u = double(x - photo.left()) / photo.width(), v = double(y - photo.top()) / photo.height();
            const uint32_t hash = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 2246822519u;
            const int grain = static_cast<int>((hash >> 27) & 7) - 3;
            const double sky = v < 0.55 + 0.08 * std::sin(u * 9) ? 1.0 : 0.0;
            const int r = std::clamp(static_cast<int>(sky ? 120 + 90 * v : 70 + 60 * std::sin(u * 20 + v * 7)) + grain, 0, 255);
            const int g = std::clamp(static_cast<int>(sky ? 160 + 70 * v : 110 + 40 * std::cos(u * 13)) + grain, 0, 255);
            const int b = std::clamp(static_cast<int>(sky ? 230 - 30 * v : 50 + 20 * v) + grain, 0, 255);
            row[x] = qRgb(r, g, b);
        }
    }
    return image;
}

uint32_t ensureMonitor(int w, int h)
{
    if (auto it = g_monitorForHeight.find(h); it != g_monitorForHeight.end()) return it->second;
    const QString name = QStringLiteral("BENCH-%1").arg(h);
    QProcess::execute("xrandr", {"--setmonitor", name, QStringLiteral("%1/600x%2/340+0+0").arg(w).arg(h), "none"});
    X11Displays displays;
    for (const auto &d : displays.displays())
        if (d.name == name) return g_monitorForHeight[h] = d.id;
    return 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

// Whether the file holds a whole PNG: it ends with the IEND chunk.
bool completePng(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() < 20) return false;
    f.seek(f.size() - 12);
    return f.read(12) == QByteArray("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
}

// The first complete PNG in the folder, looked for without pause: the
// time it is found is the time the user could open it.
QString waitForPng(const QString &folder, int timeoutMs = 30000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        for (const QString &name : QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files))
            if (completePng(folder + u'/' + name)) return folder + u'/' + name;
        QThread::usleep(500);
    }
    return {};
}

// CPU seconds a process has used, from /proc (-1 when it is gone).
double processCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command's closing parenthesis; utime and stime are the 12th and 13th of them.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The sum of the times `times` wrote ("0m0.012000s 0m0.004000s" lines), once
// the file holds both lines.
double timesSeconds(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> tokens = f.readAll().simplified().split(' ');
    if (tokens.size() < 4) return -1;
    double sum = 0;
    for (const QByteArray &t : tokens) {
        const qsizetype m = t.indexOf('m');
        sum += t.left(m).toDouble() * 60 + t.mid(m + 1).chopped(1).toDouble();
    }
    return sum;
}

int hotkeyRun(int presses, const std::vector<int> &idles)
{
    using namespace realprocess;
    Input input;
    X11Displays displays;
    const auto primary = displays.primary();
    if (!input.ok() || !primary) {
        std::printf("needs the test desktop and libxcb-xtest\n");
        return 1;
    }
    const QRect area = primary->pixelFrame;
    const QImage desktop = desktopLike(area.width(), area.height());
    X11TestWindow cover({area, [&desktop](int x, int y) { return desktop.pixel(x % desktop.width(), y % desktop.height()); },
                         "bench", "b", "B", true});
    cover.waitShown();

    QTemporaryDir dir;
    const QString scrotFolder = dir.filePath(QStringLiteral("scrot"));
    const QString timesFile = dir.filePath(QStringLiteral("times.txt"));
    QDir().mkpath(scrotFolder);
    QFile config(dir.filePath(QStringLiteral("xbindkeysrc")));
    if (!config.open(QIODevice::WriteOnly)) return 1;
    config.write(QStringLiteral("\"sh -c 'scrot -o -a %1,%2,%3,%4 %5/shot.png; times > %6'\"\n  Control+Shift + F11\n")
                     .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height()).arg(scrotFolder, timesFile)
                     .toUtf8());
    config.close();
    QProcess xbindkeys;
    xbindkeys.start(QStringLiteral("xbindkeys"), {QStringLiteral("-n"), QStringLiteral("-f"), config.fileName()});
    if (!xbindkeys.waitForStarted() || !waitForShortcut(XKB_KEY_F11, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT)) {
        std::printf("xbindkeys did not start (is it installed?)\n");
        return 1;
    }

    const QString ourFolder = QDir::homePath() + QStringLiteral("/Pictures/Vellumark");
    QDir(ourFolder).removeRecursively();
    RealVellumark vellumark;
    if (!vellumark.start() || !waitForFullscreenShortcut()) {
        std::printf("the program did not start\n");
        return 1;
    }
    const qint64 pid = vellumark.pid();
    for (const int idle : idles) {
        std::vector<double> ours, peer, oursCpu, oursCpuAfter, peerCpu;
        const double load0 = benchpeer::load1();
        QElapsedTimer clock;
        clock.start();
        const auto waitUntil = [&](double seconds) {
            while (clock.nsecsElapsed() / 1e9 < seconds) QThread::msleep(5);
        };
        for (int i = 0; i <= presses; ++i) {
            waitUntil(double(i) * idle);
            for (const QString &name : QDir(ourFolder).entryList({QStringLiteral("*.png")}, QDir::Files))
                QFile::remove(ourFolder + u'/' + name);
            const double cpu0 = processCpuSeconds(pid);
            QElapsedTimer t;
            t.start();
            input.chord({XKB_KEY_Shift_L, XKB_KEY_Super_L, XKB_KEY_7});
            const QString saved = waitForPng(ourFolder);
            const double oursMs = t.nsecsElapsed() / 1e6;
            const double cpuAtPng = processCpuSeconds(pid);
            if (saved.isEmpty()) {
                std::printf("no PNG from the shortcut\n");
                return 1;
            }
            QThread::msleep(1000);
            const double cpuAfter = processCpuSeconds(pid);

            waitUntil((double(i) + 0.5) * idle);
            QFile::remove(scrotFolder + QStringLiteral("/shot.png"));
            QFile::remove(timesFile);
            t.restart();
            input.chord({XKB_KEY_Control_L, XKB_KEY_Shift_L, XKB_KEY_F11});
            const QString shot = waitForPng(scrotFolder);
            const double peerMs = t.nsecsElapsed() / 1e6;
            if (shot.isEmpty()) {
                std::printf("no PNG from xbindkeys and scrot\n");
                return 1;
            }
            // The shell writes its times once scrot has ended.
            double scrotCpu = timesSeconds(timesFile);
            t.restart();
            while (scrotCpu < 0 && t.elapsed() < 5000) {
                QThread::msleep(2);
                scrotCpu = timesSeconds(timesFile);
            }
            if (i == 0) continue;
            ours.push_back(oursMs);
            peer.push_back(peerMs);
            oursCpu.push_back((cpuAtPng - cpu0) * 1000);
            oursCpuAfter.push_back((cpuAfter - cpu0) * 1000);
            peerCpu.push_back(scrotCpu * 1000);
            std::printf("idle %2d s, press %2d: ours %7.1f ms (CPU %.0f ms, %.0f ms with the second after), "
                        "xbindkeys+scrot %7.1f ms (CPU %.0f ms)\n",
                        idle, i, oursMs, oursCpu.back(), oursCpuAfter.back(), peerMs, peerCpu.back());
            std::fflush(stdout);
        }
        const double load = (load0 + benchpeer::load1()) / 2;
        std::printf("hot key to PNG, %dx%d, after %d s idle, load %.1f, ours / xbindkeys+scrot:\n", area.width(),
                    area.height(), idle, load);
        benchpeer::printSpread("time", benchpeer::ratios(ours, peer));
        benchpeer::printSpread("CPU to the PNG", benchpeer::ratios(oursCpu, peerCpu));
        benchpeer::printSpread("CPU with the second after", benchpeer::ratios(oursCpuAfter, peerCpu));
        benchpeer::printSpread("ours ms", ours);
        benchpeer::printSpread("xbindkeys+scrot ms", peer);
        std::fflush(stdout);
    }
    xbindkeys.terminate();
    xbindkeys.waitForFinished(3000);
    return 0;
}

int releaseRun(int pairs)
{
    X11Displays displays;
    const auto primary = displays.primary();
    auto grabber = platform::makeScreenGrabber();
    if (!primary || !grabber) return 1;
    const auto threadCpuMs = [] {
        rusage r{};
        getrusage(RUSAGE_THREAD, &r);
        return benchpeer::cpuSeconds(r) * 1000;
    };
    std::vector<double> warmMs, warmCpu, releasedMs, releasedCpu;
    const auto grab = [&](std::vector<double> &ms, std::vector<double> &cpu) {
        const double c0 = threadCpuMs();
        QElapsedTimer t;
        t.start();
        const bool ok = grabber->grabRoot(primary->pixelFrame).has_value();
        ms.push_back(t.nsecsElapsed() / 1e6);
        cpu.push_back(threadCpuMs() - c0);
        return ok;
    };
    std::vector<double> ignored, ignoredCpu;
    if (!grab(ignored, ignoredCpu)) return 1;
    for (int i = 0; i < pairs; ++i) {
        grab(warmMs, warmCpu);
        grabber->releaseIdleMemory();
        grab(releasedMs, releasedCpu);
    }
    std::printf("grab of %dx%d, load %.1f:\n", primary->pixelFrame.width(), primary->pixelFrame.height(), benchpeer::load1());
    benchpeer::printSpread("ms, memory kept", warmMs);
    benchpeer::printSpread("ms, after the release", releasedMs);
    benchpeer::printSpread("CPU ms, memory kept", warmCpu);
    benchpeer::printSpread("CPU ms, after the release", releasedCpu);
    benchpeer::printSpread("after the release / kept, CPU", benchpeer::ratios(releasedCpu, warmCpu));
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "release") return releaseRun(argc > 2 ? std::max(1, atoi(argv[2])) : 20);
    if (argc > 1 && QByteArray(argv[1]) == "hotkey") {
        std::vector<int> idles;
        for (int i = 3; i < argc; ++i) idles.push_back(std::max(1, atoi(argv[i])));
        if (idles.empty()) idles = {10, 60};
        return hotkeyRun(argc > 2 ? std::max(1, atoi(argv[2])) : 5, idles);
    }
    const int pairs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    QTemporaryDir dir;
    StillCaptureService service;
    const QSize sizes[] = {{1920, 1080}, {3840, 2160}};
    const QImage desktop = desktopLike(3840, 2160);
    struct Content {
        const char *name;
        std::function<QRgb(int, int)> paint;
    };
    const Content contents[] = {
        {"desktop", [&desktop](int x, int y) { return desktop.pixel(x % desktop.width(), y % desktop.height()); }},
        {"pattern", &testPattern},
    };
    std::printf("%-8s %-10s %10s %10s %7s %12s %12s %7s\n", "content", "size", "ours ms", "scrot ms", "ratio",
                "ours bytes", "scrot bytes", "size");
    for (const auto &content : contents) {
        // Each size's monitor starts at the origin: one window covers both.
        X11TestWindow cover({QRect(0, 0, 3840, 2160), content.paint, "bench", "b", "B", true});
        cover.waitShown();
        QThread::msleep(300);
        for (const QSize size : sizes) {
            const uint32_t id = ensureMonitor(size.width(), size.height());
            if (!id) {
                std::printf("%-8s %dx%d: the screen is too small; set VELLUMARK_SCREEN=3840x2160\n", content.name,
                            size.width(), size.height());
                continue;
            }
            const QString folder = dir.filePath("ours");
            const QString scrotFile = dir.filePath("scrot.png");
            std::vector<double> ours, scrot;
            qint64 ourBytes = 0, scrotBytes = 0;
            for (int i = 0; i <= pairs; ++i) {  // the first pair warms up and is not counted
                QElapsedTimer t;
                t.start();
                auto image = service.captureDisplay(id);
                auto path = image ? saveCaptureImage(*image, folder, {kScreenshotPattern}, QDateTime::currentDateTime(),
                                                     StillTokenValues{CaptureMode::fullscreen, size.width(), size.height()})
                                  : std::unexpected(StillCaptureError::captureFailed);
                const double oursMs = t.nsecsElapsed() / 1e6;
                if (!path) { std::printf("capture failed\n"); return 1; }
                ourBytes = QFileInfo(*path).size();
                QFile::remove(*path);
                image = {};

                t.restart();
                const int rc = QProcess::execute(
                    "scrot", {"-o", "-a", QStringLiteral("0,0,%1,%2").arg(size.width()).arg(size.height()), scrotFile});
                const double scrotMs = t.nsecsElapsed() / 1e6;
                if (rc != 0) { std::printf("scrot failed\n"); return 1; }
                scrotBytes = QFileInfo(scrotFile).size();
                if (i == 0) continue;
                ours.push_back(oursMs);
                scrot.push_back(scrotMs);
            }
            const double o = median(ours), s = median(scrot);
            std::printf("%-8s %-10s %10.1f %10.1f %7.2f %12lld %12lld %7.2f\n", content.name,
                        qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())), o, s, o / s,
                        static_cast<long long>(ourBytes), static_cast<long long>(scrotBytes),
                        double(ourBytes) / double(scrotBytes));
            std::fflush(stdout);
        }
    }
    return 0;
}
