// Export speed, as multiples of real time, against the ffmpeg command line
// doing the same cuts and encode in the same run: a 60 s 1080p30 clip
// trimmed to 5-55 s with cuts at 15-20 s and 35-40 s (40 s kept), written as
// H.264 (veryfast, 4 bits per pixel per second) with AAC; the composited
// export also draws the camera bubble and a caption into every frame; the
// GIF samples 48 frames of 10 s through palettegen/paletteuse.
#include "BenchMain.h"
#include "media/ClipExporter.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Waits without a time limit, since an encode can outlast Qt's default of 30 seconds. A program
// that can't be started gives false, as does a non-zero exit code.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

// The shared options go before the caller's. With -y an output left by the previous iteration is
// overwritten instead of ffmpeg asking about it.
bool ffmpeg(QStringList arguments)
{
    return run(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + arguments);
}

// The input files every benchmark here reads, in a temporary folder that is deleted with the
// fixture. `dir` must stay declared before `source`, whose initializer uses it.
struct Fixture {
    QTemporaryDir dir;
    QString source = dir.filePath(QStringLiteral("talk.mp4"));
    bool ready = false;

    Fixture()
    {
        // The steps are chained, so `ready` is true only if both clips were encoded and the bubble
        // project was saved. A failed first encode skips the second.
        ready = ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30:d=60", "-f", "lavfi", "-i",
                        "sine=frequency=440:sample_rate=48000:duration=60", "-c:v", "libx264", "-preset", "veryfast",
                        "-g", "60", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", source}) &&
                ffmpeg({"-f", "lavfi", "-i", "testsrc=s=640x360:r=30:d=60", "-c:v", "libx264", "-preset", "ultrafast",
                        "-pix_fmt", "yuv420p", dir.filePath(QStringLiteral("talk-webcam.mp4"))});
        // Default bubble settings stored for this source; the composited export loads them again
        // by the same path.
        WebcamPiPEditProject pip;
        ready = ready && pip.save(source).has_value();
    }
};

// Built on the first call and shared from then on, so the encoding of the inputs happens once and
// before any timed loop.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

// The trim leaves 50 s and the two cuts take 5 s each, which keeps 5-15, 20-35 and 40-55: 10 + 15
// + 15 = 40 s.
ClipProject twoCuts(const QString &source)
{
    ClipProject p = ClipProject::make(source, 30, 60);
    p.trimIn = 5;
    p.trimOut = 55;
    p.normalize();
    p.addCutout(15, 20);
    p.addCutout(35, 40);
    return p;
}

// Has to agree with the cuts in twoCuts() and the ranges in cutGraph(), or both speed counters are
// wrong.
constexpr double kKeptSeconds = 40;

void exportWithUs(benchmark::State &state, bool composited)
{
    Fixture &f = fixture();
    if (!f.ready) return state.SkipWithError("ffmpeg could not make the fixture");
    ClipExportRequest r;
    r.source = f.source;
    r.destination = f.dir.filePath(composited ? QStringLiteral("ours-composited.mp4") : QStringLiteral("ours-plain.mp4"));
    r.project = twoCuts(f.source);
    if (composited) {
        r.pipEdit = WebcamPiPEditProject::load(f.source);
        // One cue from 0 to 60 s covers the whole source, so no kept stretch is without a caption.
        r.subtitles.cues = {{QUuid::createUuid(), 0, 60, QStringLiteral("A caption on every frame of the export")}};
        r.burnInSubtitles = true;
    }
    for (auto _ : state)
        if (!ClipExporter::exportVideo(r)) return state.SkipWithError("export failed");
    // A rate counter is divided by the elapsed time: two iterations taking 10 s together give 80 /
    // 10 = 8 times real time.
    state.counters["x_real_time"] = benchmark::Counter(kKeptSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The same cut as one filter graph, the way a user of the command line would.
QStringList cutGraph(const QString &extraVideo)
{
    QString graph;
    // The complement of the cuts in twoCuts(); change the two together.
    const std::pair<int, int> kept[] = {{5, 15}, {20, 35}, {40, 55}};
    QString inputs;
    for (int i = 0; i < 3; ++i) {
        // Each kept range gets its own video and audio branch, for i = 0 trim=5:15 into [v0] and
        // atrim=5:15 into [a0]. The timestamps are reset to zero because concat expects every
        // segment to start there.
        graph += QStringLiteral("[0:v]trim=%1:%2,setpts=PTS-STARTPTS[v%3];[0:a]atrim=%1:%2,asetpts=PTS-STARTPTS[a%3];")
                     .arg(kept[i].first)
                     .arg(kept[i].second)
                     .arg(i);
        // concat takes its inputs segment by segment, video before audio:
        // [v0][a0][v1][a1][v2][a2].
        inputs += QStringLiteral("[v%1][a%1]").arg(i);
    }
    graph += inputs + QStringLiteral("concat=n=3:v=1:a=1[cv][a]");
    // The mapping below needs a [v] label. Extra filters must therefore read [cv] and end in [v];
    // without any, the null filter only passes the picture on under that name.
    graph += extraVideo.isEmpty() ? QStringLiteral(";[cv]null[v]") : QStringLiteral(";") + extraVideo;
    return {QStringLiteral("-filter_complex"), graph, QStringLiteral("-map"), QStringLiteral("[v]"),
            QStringLiteral("-map"), QStringLiteral("[a]")};
}

void exportWithFfmpeg(benchmark::State &state, bool composited)
{
    Fixture &f = fixture();
    if (!f.ready) return state.SkipWithError("ffmpeg could not make the fixture");
    QStringList args{QStringLiteral("-i"), f.source};
    if (composited) {
        // The camera scaled into the bubble and the caption's banner (without
        // text: drawtext needs a font file) over the cut picture.
        args << QStringLiteral("-i") << f.dir.filePath(QStringLiteral("talk-webcam.mp4"));
        // The camera file is the second -i, hence [1:v]. On the 1920x1080 picture the bubble lands
        // at x = 1920 - 499 - 16 = 1405 and y = 1080 - 281 - 16 = 783.
        args << cutGraph(QStringLiteral("[1:v]scale=499:281[cam];[cv][cam]overlay=x=W-w-16:y=H-h-16[o];"
                                        "[o]drawbox=x=760:y=980:w=400:h=50:color=black@0.72:t=fill[v]"));
    } else {
        args << cutGraph(QString());
    }
    // 8294400 is 1920 x 1080 x 4, the bit rate named at the top.
    args << QStringList{"-c:v", "libx264", "-preset", "veryfast", "-profile:v", "high", "-b:v", "8294400", "-c:a", "aac",
                        "-b:a", "128k", "-f", "mp4", f.dir.filePath(QStringLiteral("ffmpeg-out.mp4"))};
    for (auto _ : state)
        if (!ffmpeg(args)) return state.SkipWithError("ffmpeg failed");
    state.counters["x_real_time"] = benchmark::Counter(kKeptSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PlainExport_Ours(benchmark::State &state) { exportWithUs(state, false); }
void BM_PlainExport_Ffmpeg(benchmark::State &state) { exportWithFfmpeg(state, false); }
void BM_CompositedExport_Ours(benchmark::State &state) { exportWithUs(state, true); }
void BM_CompositedExport_Ffmpeg(benchmark::State &state) { exportWithFfmpeg(state, true); }
BENCHMARK(BM_PlainExport_Ours)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
// Wall time matters here: the encoding runs in a child process, whose CPU time isn't counted for
// this one.
BENCHMARK(BM_PlainExport_Ffmpeg)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_CompositedExport_Ours)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_CompositedExport_Ffmpeg)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

void BM_Gif_Ours(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ready) return state.SkipWithError("ffmpeg could not make the fixture");
    ClipExportRequest r;
    r.source = f.source;
    r.destination = f.dir.filePath(QStringLiteral("ours.gif"));
    r.project = ClipProject::make(f.source, 30, 60);
    // The same ten seconds that the ffmpeg run selects with -ss 10 -t 10.
    r.project.trimIn = 10;
    r.project.trimOut = 20;
    r.project.normalize();
    for (auto _ : state)
        if (!ClipExporter::exportGIF(r)) return state.SkipWithError("export failed");
}
BENCHMARK(BM_Gif_Ours)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Gif_Ffmpeg(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ready) return state.SkipWithError("ffmpeg could not make the fixture");
    // 4.8 frames per second over 10 s gives the 48 frames. The stream is split because palettegen
    // has to see all frames before paletteuse can draw the first one with the finished palette.
    const QStringList args{"-ss", "10", "-t", "10", "-i", f.source, "-vf",
                           "fps=4.8,scale=640:-2,split[a][b];[a]palettegen[p];[b][p]paletteuse", "-loop", "0",
                           f.dir.filePath(QStringLiteral("ffmpeg.gif"))};
    for (auto _ : state)
        if (!ffmpeg(args)) return state.SkipWithError("ffmpeg failed");
}
BENCHMARK(BM_Gif_Ffmpeg)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    // Created first, so Qt removes the options it knows from argv before the benchmark runner
    // reads the rest.
    QGuiApplication app(argc, argv);
    return benchmain::runBenchmarks(argc, argv);
}
