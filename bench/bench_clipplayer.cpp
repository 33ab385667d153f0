// The clip editor's player on a 1080p30 H.264 movie with sound and a key
// frame every 2 s, made by the ffmpeg command line: frames dropped per
// second of playback, the time of a precise seek to a random point
// (decoding forward from the key frame before it), and how long the GUI
// thread stalls while the movie is opened. Run inside the test
// desktop: scripts/bench.sh bench_clipplayer
#include "clipeditor/ClipMediaPlayer.h"
#include "common/GuiStallProbe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

QTemporaryDir *folder = nullptr;

QString movie()
{
    static QString path;
    if (!path.isEmpty()) return path;
    if (!folder) folder = new QTemporaryDir;
    path = folder->filePath(QStringLiteral("1080p30.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                  QStringLiteral("-i"), QStringLiteral("testsrc2=s=1920x1080:r=30:d=30"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                  QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=30"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                  QStringLiteral("-preset"), QStringLiteral("veryfast"), QStringLiteral("-g"), QStringLiteral("60"),
                  QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), path});
    ffmpeg.waitForFinished(300000);
    return path;
}

void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Opening reads the movie off the GUI thread; the benchmarks start once it has.
bool openAndWait(ClipMediaPlayer &player, const QString &path)
{
    player.open(path);
    while (player.isLoading()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return player.isOpen();
}

void BM_PlaybackDroppedFramesPerSecond(benchmark::State &state)
{
    for (auto _ : state) {
        ClipMediaPlayer player;
        if (!openAndWait(player, movie())) {
            state.SkipWithError("no fixture");
            return;
        }
        pump(300);
        player.play();
        pump(10000);
        const double played = player.currentTime();
        player.pause();
        state.counters["played_s"] = played;
        state.counters["dropped_per_s"] = played > 0 ? player.droppedFrames() / played : 0;
    }
}

// How long the GUI thread stops answering while a movie is opened (read
// off the GUI thread): a thread of its own posts an event every 2 ms; the
// largest delay between posting one and its handling, from the open until
// the movie is read, is `largest_stall_ms`.
void BM_OpenGuiStall(benchmark::State &state)
{
    const QString path = movie();
    double worst = 0;
    for (auto _ : state) {
        ClipMediaPlayer player;
        GuiStallProbe probe(2);
        player.open(path);
        const bool read = GuiStallProbe::runUntil([&] { return !player.isLoading(); }, 120000);
        probe.stop();
        if (!read || !player.isOpen()) {
            state.SkipWithError("the movie was not read");
            return;
        }
        worst = std::max(worst, probe.largestDelayMs());
    }
    state.counters["largest_stall_ms"] = worst;
}

void BM_PreciseSeek(benchmark::State &state)
{
    ClipMediaPlayer player;
    if (!openAndWait(player, movie())) {
        state.SkipWithError("no fixture");
        return;
    }
    pump(300);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> at(0.5, 29.0);
    for (auto _ : state) {
        bool landed = false;
        player.seek(at(random), 0, 0, [&](bool f) { landed = f; });
        while (!landed) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}

}  // namespace

BENCHMARK(BM_PlaybackDroppedFramesPerSecond)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_OpenGuiStall)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreciseSeek)->Iterations(25)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete folder;
    return 0;
}
