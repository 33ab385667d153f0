// Finishing a recording a killed run left: a ten-minute fragmented movie
// (640x360, 30 fps, H.264 at 1 Mbit/s with AAC sound, written once by the
// real writer and cut off the way a kill leaves it) turned into an ordinary
// MP4 with its index first, without encoding anything again. Against the
// same copy made by `ffmpeg -c copy -movflags +faststart`.
// Run: scripts/bench.sh bench_recovery
#include "recording/Mp4Writer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kMinutes = 10;
constexpr int kFps = 30;

// The cut-off ten-minute movie, written on first use.
const QString &cutOffMovie()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("ten-minutes.mp4"));
        Mp4WriterSettings s;
        s.path = p;
        s.width = 640;
        s.height = 360;
        s.fps = kFps;
        s.bitRate = 1'000'000;
        s.withAudio = true;
        auto writer = Mp4Writer::create(s);
        if (!writer) std::abort();
        // Noise keeps the encoder at its bit rate, as a busy screen would.
        std::vector<QImage> pictures;
        for (int k = 0; k < 8; ++k) {
            QImage image(640, 360, QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < 360; ++y) {
                auto *row = reinterpret_cast<uint32_t *>(image.scanLine(y));
                for (int x = 0; x < 640; ++x)
                    row[x] = 0xff000000u | (QRandomGenerator::global()->generate() & 0x3f3f3fu) | (uint32_t(x / 3) << 8);
            }
            pictures.push_back(image);
        }
        std::vector<float> tone(1600 * 2);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kMinutes * 60 * kFps; ++i) {
            for (int k = 0; k < 1600; ++k)
                tone[2 * k] = tone[2 * k + 1] = 0.3f * float(std::sin(2 * M_PI * 440 * (i * 1600 + k) / 48000.0));
            if (!(*writer)->writeVideo(pictures[size_t(i) % pictures.size()], i * 1'000'000LL / kFps)) std::abort();
            if (!(*writer)->writeAudio(tone.data(), 1600)) std::abort();
        }
        (*writer)->cancel();
        std::fprintf(stderr, "wrote the ten-minute movie (%lld MB) in %.1f s\n",
                     static_cast<long long>(QFile(p).size() >> 20), timer.elapsed() / 1000.0);
        return p;
    }();
    return path;
}

// A fresh copy of the cut-off movie for each run, outside the timing.
QString freshCopy(benchmark::State &state)
{
    state.PauseTiming();
    const QString copy = cutOffMovie() + QStringLiteral(".run.mp4");
    QFile::remove(copy);
    if (!QFile::copy(cutOffMovie(), copy)) std::abort();
    state.ResumeTiming();
    return copy;
}

void BM_FinishCutOffTenMinuteRecording(benchmark::State &state)
{
    cutOffMovie();
    for (auto _ : state) {
        const QString copy = freshCopy(state);
        if (!Mp4Writer::finishCutOff(copy) || Mp4Writer::isFragmented(copy)) state.SkipWithError("not finished");
    }
    state.counters["MB"] = double(QFile(cutOffMovie()).size()) / (1 << 20);
}
BENCHMARK(BM_FinishCutOffTenMinuteRecording)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

void BM_FfmpegFaststartCopyTenMinuteRecording(benchmark::State &state)
{
    cutOffMovie();
    for (auto _ : state) {
        const QString copy = freshCopy(state);
        const QString out = copy + QStringLiteral(".faststart.mp4");
        const int rc = QProcess::execute(
            QStringLiteral("ffmpeg"), {"-loglevel", "error", "-y", "-i", copy, "-c", "copy", "-movflags", "+faststart", out});
        if (rc != 0) state.SkipWithError("ffmpeg failed");
        QFile::remove(out);
    }
}
BENCHMARK(BM_FfmpegFaststartCopyTenMinuteRecording)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
