// The narration export of a 10-minute clip against the ffmpeg command line
// writing the file one expects: AAC at 128 kb/s and 48 kHz with the source's
// channel count, as M4A (the counter "channels" is what ours wrote). Each iteration runs ours and then ffmpeg's, so the
// machine's load weighs on both alike; the counters give each one's median,
// their ratio and the load average. Run it pinned, as the figures are quoted:
//   taskset -c 2,3 build/bench/bench_narration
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

double loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readLine().split(' ').value(0).toDouble() : 0;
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
    std::vector<double> oursMs, ffmpegMs;
    const double loadBefore = loadAverage();
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        const bool exported = ClipAudioExporter::exportM4A(source, ours, project).has_value();
        oursMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        const int channels = channelsOf(ours);
        if (!exported || channels < 1 || sourceChannels < 1) {
            state.SkipWithError("export failed");
            return;
        }
        timer.start();
        const bool peer = run({QStringLiteral("ffmpeg"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                               QStringLiteral("-i"), source, QStringLiteral("-vn"), QStringLiteral("-c:a"),
                               QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("128k"), QStringLiteral("-ar"),
                               QStringLiteral("48000"), QStringLiteral("-ac"), QString::number(sourceChannels), theirs});
        ffmpegMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!peer) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        state.SetIterationTime(oursMs.back() / 1000);
        state.counters["channels"] = channels;
    }
    state.counters["ours_ms"] = median(oursMs);
    state.counters["ffmpeg_ms"] = median(ffmpegMs);
    // Each pair ran under the same load: the median of their ratios.
    std::vector<double> ratios;
    for (size_t i = 0; i < oursMs.size() && i < ffmpegMs.size(); ++i) ratios.push_back(oursMs[i] / ffmpegMs[i]);
    state.counters["ratio"] = median(ratios);
    state.counters["load1"] = (loadBefore + loadAverage()) / 2;
}
BENCHMARK(BM_NarrationExportAgainstFfmpeg)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
