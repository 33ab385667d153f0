// The narration export of a 10-minute clip against the ffmpeg command line
// writing the file one expects: AAC at 128 kb/s and 48 kHz with the source's
// channel count, as M4A (the counter "channels" is what ours wrote). The peer
// is `ffmpeg -i clip -vn -c:a aac -b:a 128k -ar 48000 -ac N`, whose AAC
// encoder runs on one thread; ours encodes parts of the sound on every core,
// so its CPU time is weighed beside its wall time: both are taken for each
// side of every pair (ours from this process's usage, ffmpeg's from its
// exit). Each iteration runs both, the one going first alternating, so the
// machine's load weighs on both alike; the ratios ours / ffmpeg are printed
// as min / median / max over the pairs with the load average. Run it pinned,
// as the figures are quoted:
//   taskset -c 0,1 build/bench/bench_narration
#include "BenchMain.h"
#include "BenchPeer.h"
#include "media/NarrationExport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

bool run(const QStringList &args, QByteArray *output = nullptr)
{
    QProcess p;
    p.setStandardErrorFile(QProcess::nullDevice());
    if (!output) p.setStandardOutputFile(QProcess::nullDevice());
    p.start(args.front(), args.mid(1));
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return false;
    if (output) *output = p.readAllStandardOutput().trimmed();
    return true;
}

// Ten minutes of a small picture with a tone: one tone for mono, two for stereo.
QString tenMinuteClip(const QTemporaryDir &dir, int channels)
{
    const QString path = dir.filePath(QStringLiteral("clip%1.mp4").arg(channels));
    if (QFile::exists(path)) return path;
    const QString sound = channels == 1 ? QStringLiteral("sine=frequency=440:sample_rate=48000:duration=600")
                                        : QStringLiteral("aevalsrc=0.5*sin(2*PI*440*t)|0.5*sin(2*PI*660*t):s=48000:d=600");
    const bool made = run({QStringLiteral("ffmpeg"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                           QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("testsrc2=s=160x120:r=5:d=600"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                           QStringLiteral("-i"), sound, QStringLiteral("-c:v"), QStringLiteral("libx264"),
                           QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-c:a"),
                           QStringLiteral("aac"), path});
    return made ? path : QString();
}

int channelsOf(const QString &path)
{
    QByteArray out;
    if (!run({QStringLiteral("ffprobe"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
              QStringLiteral("a"), QStringLiteral("-show_entries"), QStringLiteral("stream=channels"),
              QStringLiteral("-of"), QStringLiteral("csv=p=0"), path},
             &out))
        return 0;
    return out.toInt();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Argument: the source's channel count.
void BM_NarrationExportAgainstFfmpeg(benchmark::State &state)
{
    static QTemporaryDir fixtures;
    const QString source = tenMinuteClip(fixtures, int(state.range(0)));
    if (source.isEmpty()) {
        state.SkipWithError("no fixture");
        return;
    }
    QTemporaryDir out;
    const QString ours = out.filePath(QStringLiteral("ours.m4a"));
    const QString theirs = out.filePath(QStringLiteral("ffmpeg.m4a"));
    const ClipProject project = ClipProject::make(source, 5, 600);
    const int sourceChannels = channelsOf(source);
    std::vector<double> oursMs, ffmpegMs, oursCpuMs, ffmpegCpuMs;
    const double loadBefore = benchpeer::load1();
    QElapsedTimer timer;
    bool oursFirst = true;
    for (auto _ : state) {
        bool exported = false;
        const auto runOurs = [&] {
            const double cpu0 = benchpeer::selfCpuSeconds();
            timer.start();
            exported = ClipAudioExporter::exportM4A(source, ours, project).has_value();
            oursMs.push_back(double(timer.nsecsElapsed()) / 1e6);
            oursCpuMs.push_back((benchpeer::selfCpuSeconds() - cpu0) * 1000);
        };
        benchpeer::Run peer;
        const auto runPeer = [&] {
            peer = benchpeer::runChild({QStringLiteral("ffmpeg"), QStringLiteral("-v"), QStringLiteral("error"),
                                        QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-i"), source,
                                        QStringLiteral("-vn"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                                        QStringLiteral("-b:a"), QStringLiteral("128k"), QStringLiteral("-ar"),
                                        QStringLiteral("48000"), QStringLiteral("-ac"), QString::number(sourceChannels),
                                        theirs});
            ffmpegMs.push_back(peer.wallMs);
            ffmpegCpuMs.push_back(peer.cpuMs);
        };
        benchpeer::runPair(oursFirst, runOurs, runPeer);
        const int channels = channelsOf(ours);
        if (!exported || channels < 1 || sourceChannels < 1) {
            state.SkipWithError("export failed");
            return;
        }
        if (!peer.ok) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        state.SetIterationTime(oursMs.back() / 1000);
        state.counters["channels"] = channels;
    }
    const double load = (loadBefore + benchpeer::load1()) / 2;
    state.counters["ours_ms"] = median(oursMs);
    state.counters["ffmpeg_ms"] = median(ffmpegMs);
    state.counters["ours_cpu_ms"] = median(oursCpuMs);
    state.counters["ffmpeg_cpu_ms"] = median(ffmpegCpuMs);
    // Each pair ran under the same load: the median of their ratios.
    const auto wallRatios = benchpeer::ratios(oursMs, ffmpegMs), cpuRatios = benchpeer::ratios(oursCpuMs, ffmpegCpuMs);
    state.counters["ratio"] = median(wallRatios);
    state.counters["cpu_ratio"] = median(cpuRatios);
    state.counters["load1"] = load;
    std::printf("narration export, %d channel(s), load %.1f, ours / ffmpeg:\n", sourceChannels, load);
    benchpeer::printSpread("wall", wallRatios);
    benchpeer::printSpread("CPU", cpuRatios);
}
BENCHMARK(BM_NarrationExportAgainstFfmpeg)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(6);

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    return benchmain::runBenchmarks(argc, argv);
}
