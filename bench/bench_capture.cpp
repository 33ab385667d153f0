// Display capture plus PNG write, against scrot capturing the same area of
// the same display in the same run. Run inside the test desktop with a screen
// large enough for 4K: VELLUMARK_SCREEN=3840x2160 scripts/bench.sh bench_capture
#include "app/flows/CaptureSaving.h"
#include "capture/StillCaptureService.h"
#include "common/X11TestWindow.h"
#include "platform/x11/X11Displays.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

QTemporaryDir *g_dir = nullptr;
std::map<int, uint32_t> g_monitorForHeight;

// Screen-like content: flat areas, gradients and fine detail, so PNG
// compression has realistic work.
QRgb content(int x, int y)
{
    if ((y / 40) % 6 == 0) return qRgb(240, 240, 240);
    if ((x / 300) % 3 == 0) return qRgb(x & 255, (x + y) & 255, 200);
    return X11TestWindow::pattern(x, y);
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

void BM_Ours(benchmark::State &state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const uint32_t id = ensureMonitor(w, h);
    if (!id) {
        state.SkipWithError("the screen is too small for this size; set VELLUMARK_SCREEN");
        return;
    }
    StillCaptureService service;
    const QString folder = g_dir->filePath("ours");
    for (auto _ : state) {
        auto image = service.captureDisplay(id);
        if (!image) { state.SkipWithError("capture failed"); return; }
        auto path = saveCaptureImage(*image, folder, {kScreenshotPattern}, QDateTime::currentDateTime(),
                                     StillTokenValues{CaptureMode::fullscreen, w, h});
        if (!path) { state.SkipWithError("save failed"); return; }
        QFile::remove(*path);
    }
}

void BM_Scrot(benchmark::State &state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    if (!ensureMonitor(w, h)) {
        state.SkipWithError("the screen is too small for this size; set VELLUMARK_SCREEN");
        return;
    }
    const QString out = g_dir->filePath("scrot.png");
    for (auto _ : state) {
        const int rc = QProcess::execute("scrot", {"-o", "-a", QStringLiteral("0,0,%1,%2").arg(w).arg(h), out});
        if (rc != 0) { state.SkipWithError("scrot failed"); return; }
    }
}

BENCHMARK(BM_Ours)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
BENCHMARK(BM_Scrot)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

// Keeps each run's time so the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const auto &r : runs)
            if (!r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    // Cover the whole root with content for both sizes.
    X11TestWindow cover({QRect(0, 0, 3840, 2160), &content, "bench", "b", "B", true});
    cover.waitShown();

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char *size : {"1920/1080", "3840/2160"}) {
        double ours = 0, scrot = 0;
        for (const auto &[name, t] : reporter.times) {
            if (name.rfind(std::string("BM_Ours/") + size, 0) == 0) ours = t;
            if (name.rfind(std::string("BM_Scrot/") + size, 0) == 0) scrot = t;
        }
        if (ours > 0 && scrot > 0) std::printf("ratio ours/scrot at %s: %.2f\n", size, ours / scrot);
    }
    benchmark::Shutdown();
    return 0;
}
