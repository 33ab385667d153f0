// The camera bubble's background treatments, per 720p camera picture on one
// worker, and what they cost a recording:
//  BM_Segment: finding the person (the landscape model), the picture
//    resized in; the mask comes out at the model's size.
//  BM_Treat/<kind>: the treatment given the mask (blur at radius 12, solid,
//    only me) over the whole camera picture, the mask stretched to it.
//  BM_SegmentAndBlur: both at the camera's own size (nothing draws at that
//    size: a bubble is treated at its own pixels, below).
//  BM_BubbleWithBlur: both as the recorder and an export do for every
//    frame: the 720p camera drawn blurred in a medium bubble of a 1080p
//    frame (the treatment made at the bubble's pixels), against the same
//    bubble untreated.
//  BM_RecorderCpu: the recorder's CPU seconds per second of a 1080p30
//    recording with the camera bubble burned in, untreated and blurred (the
//    person found on the recorder's segmentation worker). Run inside the
//    test desktop: scripts/bench.sh bench_segmentation
#include "BenchCameraRecording.h"
#include "shared/WebcamPiPBackground.h"
#include "shared/WebcamPiPCompositor.h"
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

void BM_BubbleWithBlur(benchmark::State &state)
{
    const bool blurred = state.range(0) == 1;
    PersonSegmenter *engine = engineOrSkip(state);
    if (!engine) return;
    const QImage camera = camera720();
    QImage frame(1920, 1080, QImage::Format_RGB32);
    frame.fill(QColor(0x40, 0x48, 0x50));
    Style style;
    style.background = blurred ? WebcamPiPBackground::blur : WebcamPiPBackground::none;
    for (auto _ : state) drawBubble(frame, camera, style, blurred ? engine : nullptr);
    state.SetLabel(blurred ? "720p camera in a 1080p frame, blur 12" : "720p camera in a 1080p frame, untreated");
}
BENCHMARK(BM_BubbleWithBlur)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_RecorderCpu(benchmark::State &state)
{
    const bool blurred = state.range(0) == 1;
    for (auto _ : state) {
        QTemporaryDir dir;
        auto segmentation = std::make_shared<LiveSegmentation>();
        if (blurred && !segmentation->waitForEngine()) {
            state.SkipWithError("no person segmentation here");
            return;
        }
        const auto run = recordWithCamera(
            state, dir,
            [segmentation](QImage &frame, const QImage &cam, const Style &style) {
                drawBubble(frame, cam, style,
                           style.background == WebcamPiPBackground::none ? nullptr : segmentation.get());
            },
            [blurred](RecordingConfig &config) {
                config.webcamBackground = blurred ? QStringLiteral("blur") : QStringLiteral("none");
            });
        if (!run) return;
        state.counters["cpu_s_per_s"] = run->cpuSecondsPerSecond;
        state.counters["written"] = double(run->result.framesWritten);
        state.counters["dropped"] = double(run->result.framesDropped);
    }
    state.SetLabel(blurred ? "1080p30, camera blurred" : "1080p30, camera untreated");
}
BENCHMARK(BM_RecorderCpu)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
