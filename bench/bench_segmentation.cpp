// The camera bubble's background treatments, per 720p camera picture on one
// worker, and what they cost a recording:
//  BM_Segment: finding the person (the landscape model), resizing in and out.
//  BM_Treat/<kind>: the treatment given the mask (blur at radius 12, solid,
//    only me).
//  BM_SegmentAndBlur: both, as an export does for every frame.
//  BM_RecorderCpu: the recorder's CPU seconds per second of a 1080p30
//    recording with the camera bubble burned in, untreated and blurred (the
//    person found on the recorder's segmentation worker). Run inside the
//    test desktop: scripts/bench.sh bench_segmentation
#include "media/WebcamPiPBackground.h"
#include "media/WebcamPiPCompositor.h"
#include "media/WebcamPiPSegmentation.h"
#include "platform/x11/X11Displays.h"
#include "recording/ScreenRecorder.h"
#include "recording/camera/CameraCapture.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <thread>

namespace {

using namespace WebcamPiPCompositor;

// The astronaut portrait's upper part at a camera's 1280 × 720.
QImage camera720()
{
    return QImage(QStringLiteral(VELLUMARK_SOURCE_DIR "/tests/segmentation/astronaut.jpg"))
        .copy(0, 0, 512, 288)
        .scaled(1280, 720, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

PersonSegmenter *engineOrSkip(benchmark::State &state)
{
    QString why;
    PersonSegmenter *engine = threadSegmenter(&why);
    if (!engine) state.SkipWithError(why.toUtf8().constData());
    return engine;
}

void BM_Segment(benchmark::State &state)
{
    PersonSegmenter *engine = engineOrSkip(state);
    if (!engine) return;
    const QImage camera = camera720();
    for (auto _ : state) benchmark::DoNotOptimize(engine->personMask(camera));
    state.SetLabel("720p, landscape model");
}
BENCHMARK(BM_Segment)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_Treat(benchmark::State &state)
{
    PersonSegmenter *engine = engineOrSkip(state);
    if (!engine) return;
    const QImage camera = camera720();
    const QImage mask = engine->personMask(camera).copy();
    Style style;
    style.background = WebcamPiPBackground(state.range(0));
    BackgroundTreatment treatment;
    for (auto _ : state) benchmark::DoNotOptimize(treatment.apply(camera, mask, style));
    state.SetLabel(rawValue(style.background).toStdString());
}
BENCHMARK(BM_Treat)
    ->Arg(int(WebcamPiPBackground::blur))
    ->Arg(int(WebcamPiPBackground::solid))
    ->Arg(int(WebcamPiPBackground::personOnly))
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

void BM_SegmentAndBlur(benchmark::State &state)
{
    PersonSegmenter *engine = engineOrSkip(state);
    if (!engine) return;
    const QImage camera = camera720();
    Style style;
    style.background = WebcamPiPBackground::blur;
    for (auto _ : state) benchmark::DoNotOptimize(applyBackground(camera, style, engine));
    state.SetLabel("720p, blur 12");
}
BENCHMARK(BM_SegmentAndBlur)->Unit(benchmark::kMillisecond)->MinTime(2);

double cpuSeconds(const rusage &u)
{
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_RecorderCpu(benchmark::State &state)
{
    const bool blurred = state.range(0) == 1;
    std::optional<DisplayInfo> display;
    for (const DisplayInfo &d : X11Displays().displays())
        if (d.pixelFrame.size() == QSize(1920, 1080)) display = d;
    if (!display) {
        state.SkipWithError("no 1920×1080 monitor");
        return;
    }
    for (auto _ : state) {
        QTemporaryDir dir;
        ScreenRecorder recorder;
        auto segmentation = std::make_shared<LiveSegmentation>();
        if (blurred && !segmentation->waitForEngine()) {
            state.SkipWithError("no person segmentation here");
            return;
        }
        recorder.setWebcamFactory([] { return CameraCapture::forTestPattern(QStringLiteral("testsrc2")); });
        recorder.setWebcamCompositor([segmentation](QImage &frame, const QImage &cam, const Style &style) {
            drawBubble(frame, cam, style, style.background == WebcamPiPBackground::none ? nullptr : segmentation.get());
        });
        recorder.setWebcamPreviewAllowed(false);
        RecordingConfig config;
        config.fps = 30;
        config.quality = RecordingQuality::high;
        config.webcamEnabled = true;
        config.webcamBackground = blurred ? QStringLiteral("blur") : QStringLiteral("none");
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        if (!recorder.startSession(dir.filePath(QStringLiteral("bench.mp4")), display->id, std::nullopt, config, std::nullopt)) {
            state.SkipWithError("recording did not start");
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(8));
        const auto result = recorder.stop();
        getrusage(RUSAGE_SELF, &after);
        if (!result) {
            state.SkipWithError("recording did not finish");
            return;
        }
        state.counters["cpu_s_per_s"] = (cpuSeconds(after) - cpuSeconds(before)) / result->durationSeconds;
        state.counters["written"] = double(result->framesWritten);
        state.counters["dropped"] = double(result->framesDropped);
    }
    state.SetLabel(blurred ? "1080p30, camera blurred" : "1080p30, camera untreated");
}
BENCHMARK(BM_RecorderCpu)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
