// Caption costs: burning a caption into a 1080p frame (and passing a frame
// without one through), and reading and writing an hour of SubRip captions.
#include "media/SubtitleBurnInCompositor.h"
#include "media/SubtitleProject.h"

#include <QGuiApplication>
#include <cmath>
#include <benchmark/benchmark.h>

namespace {

QImage frame1080()
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) row[x] = qRgb(x * 255 / 1920, y * 255 / 1080, 128);
    }
    return image;
}

std::vector<SubtitleCue> hourOfCues()
{
    std::vector<SubtitleCue> cues;
    for (int i = 0; i < 1200; ++i)
        cues.push_back({QUuid::createUuid(), i * 3.0, i * 3.0 + 2.5,
                        QStringLiteral("Caption number %1 says something long enough to wrap onto two lines").arg(i)});
    return cues;
}

void BM_BurnInCaptionedFrame1080p(benchmark::State &state)
{
    const QImage frame = frame1080();
    const std::vector<SubtitleCue> cues = hourOfCues();
    double t = 0;
    for (auto _ : state) {
        QImage out = SubtitleBurnInCompositor::burnIn(frame, cues, 1.0 + std::fmod(t, 3000.0));
        benchmark::DoNotOptimize(out.constBits());
        t += 3;
    }
}
BENCHMARK(BM_BurnInCaptionedFrame1080p)->Unit(benchmark::kMillisecond);

void BM_BurnInFrameWithoutCaption1080p(benchmark::State &state)
{
    const QImage frame = frame1080();
    const std::vector<SubtitleCue> cues = hourOfCues();
    for (auto _ : state) {
        QImage out = SubtitleBurnInCompositor::burnIn(frame, cues, 2.75);  // between two cues
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_BurnInFrameWithoutCaption1080p)->Unit(benchmark::kMicrosecond);

void BM_SubRipReadHour(benchmark::State &state)
{
    const QString text = SubtitleProject::srtText(hourOfCues());
    for (auto _ : state) benchmark::DoNotOptimize(SubtitleProject::parseSRT(text).size());
}
BENCHMARK(BM_SubRipReadHour)->Unit(benchmark::kMillisecond);

void BM_SubRipWriteHour(benchmark::State &state)
{
    const std::vector<SubtitleCue> cues = hourOfCues();
    for (auto _ : state) benchmark::DoNotOptimize(SubtitleProject::srtText(cues).size());
}
BENCHMARK(BM_SubRipWriteHour)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
