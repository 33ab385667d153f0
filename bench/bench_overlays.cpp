// Overlay latency under the test desktop (scripts/bench.sh bench_overlays):
// - shortcut press to overlays mapped: from the call that begins the area
//   selection until the X server reports every monitor's overlay viewable;
// - capture to quick-access panel shown: from the capture call through the
//   PNG write to the panel viewable, and the panel step alone.
#include "BenchMain.h"
#include "app/flows/CaptureSaving.h"
#include "capture/QuickAccessOverlayController.h"
#include "capture/SelectionOverlayController.h"
#include "capture/StillCaptureService.h"
#include "common/X11TestWindow.h"
#include "platform/x11/X11Displays.h"
#include "platform/x11/X11OverlaySupport.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
// Borrowed from main(), which sets it before the benchmarks run and owns the directory. The
// benchmarks dereference it without a null check.
QTemporaryDir *g_dir = nullptr;

// Polls `done` while running the Qt event loop on the calling thread, so windows can map and
// deferred work can run. The condition is tested before the clock: one that already holds returns
// true without processing an event. With a condition that is always false it serves as a timed
// event pump.
template <typename F>
bool spinUntil(F done, int timeoutMs = 5000)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        // The 1 is a cap in milliseconds, not a wait: with nothing pending the call returns at
        // once and the condition is polled again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

bool allViewable(const std::vector<SelectionOverlayView *> &views, size_t count)
{
    // Without this check an empty list would pass the loop below. With 2 monitors and 1 view so
    // far, the answer is still false.
    if (views.size() != count) return false;
    for (auto *v : views)
        if (!x11overlay::isViewable(static_cast<uint32_t>(v->winId()))) return false;
    return true;
}

void BM_SelectionOverlaysMapped(benchmark::State &state)
{
    X11Displays displays;
    // Read once, so the monitor layout has to stay the same for the whole run.
    const size_t monitors = displays.displays().size();
    SelectionOverlayController controller;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        controller.begin([](const QRectF &, uint32_t, double) {}, [] {});
        if (!spinUntil([&] { return allViewable(controller.windows(), monitors); })) {
            state.SkipWithError("overlays did not appear");
            return;
        }
        // Taken before close(), so neither the teardown nor the pump after it counts towards the
        // result.
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        controller.close();
        spinUntil([] { return false; }, 20);  // let the unmaps and deletions go through
    }
    state.counters["monitors"] = static_cast<double>(monitors);
}

// Fills in metadata only: the image gives its size and its pixels are not stored, so the file at
// `path` should already be written.
StillCaptureResult resultFor(const QString &path, const QImage &image)
{
    StillCaptureResult r;
    r.id = QUuid::createUuid();
    r.mode = CaptureMode::fullscreen;
    r.createdAt = QDateTime::currentDateTime();
    r.fileURL = path;
    r.fileName = QFileInfo(path).fileName();
    r.pixelWidth = image.width();
    r.pixelHeight = image.height();
    return r;
}

// Shows the panel for the picture, times the round from `t0` until the
// panel is viewable, and dismisses it; false, the benchmark skipped, if it
// never showed.
bool panelShownSince(Clock::time_point t0, benchmark::State &state, QuickAccessOverlayController &controller,
                     const QString &path, const QImage &image)
{
    controller.show(resultFor(path, image), nullptr, nullptr, nullptr, nullptr);
    // Each poll fetches the panel again and tests it for null before asking for its window id.
    if (!spinUntil([&] { return controller.panel() && x11overlay::isViewable(static_cast<uint32_t>(controller.panel()->winId())); })) {
        state.SkipWithError("panel did not appear");
        return false;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    controller.dismiss();
    spinUntil([] { return false; }, 20);
    return true;
}

void BM_CaptureToQuickAccessShown(benchmark::State &state)
{
    X11Displays displays;
    const auto all = displays.displays();
    // Refers to an element of `all`, which therefore has to outlive the loop.
    const DisplayInfo &primary = all.front().isPrimary ? all.front() : all.back();
    StillCaptureService service;
    QuickAccessOverlayController controller;
    const QString folder = g_dir->filePath("captures");
    for (auto _ : state) {
        // Started before the capture and handed on to panelShownSince(), so a single interval
        // spans capture, save and panel.
        const auto t0 = Clock::now();
        auto image = service.captureDisplay(primary.id);
        if (!image) { state.SkipWithError("capture failed"); return; }
        auto path = saveCaptureImage(*image, folder, {kScreenshotPattern}, QDateTime::currentDateTime(),
                                     StillTokenValues{CaptureMode::fullscreen, image->width(), image->height()});
        if (!path) { state.SkipWithError("save failed"); return; }
        if (!panelShownSince(t0, state, controller, *path, *image)) return;
        // Outside the timed span; keeps full-screen pictures from piling up over the iterations.
        QFile::remove(*path);
    }
}

void BM_QuickAccessPanelShown(benchmark::State &state)
{
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    image.fill(qRgb(40, 90, 160));
    const QString path = g_dir->filePath("panel.png");
    // Written once ahead of the loop, so no PNG encoding enters the panel's own figure.
    image.save(path);
    QuickAccessOverlayController controller;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!panelShownSince(t0, state, controller, path, image)) return;
    }
}

// With manual time, the 3 s minimum counts only the reported intervals. At 10 ms each that is
// about 300 iterations, whose 20 ms pumps add some 6 s more.
BENCHMARK(BM_SelectionOverlaysMapped)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_CaptureToQuickAccessShown)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_QuickAccessPanelShown)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

// The application object comes first because the overlays and the event loop need it, and it
// removes the Qt options it recognises from argv before the rest is passed on.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    return benchmain::runBenchmarks(argc, argv);
}
