// Caption costs: burning a caption into a 1080p frame (and passing a frame
// without one through), reading and writing an hour of SubRip captions, and
// how long a large SubRip import holds up the GUI thread.
#include "clipeditor/ClipEditorModel.h"
#include "common/GuiStallProbe.h"
#include "shared/SubtitleBurnInCompositor.h"
#include "shared/SubtitleProject.h"
#include "platform/OffGuiThread.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cmath>
#include <string>
#include <benchmark/benchmark.h>

namespace {

// A gradient gives every part of the picture its own colour: red grows to the right, green
// downwards. Division by the full width keeps each channel in range, as x = 1919 gives 254. qRgb
// sets alpha to 255, which Format_RGB32 expects.
QImage frame1080()
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) row[x] = qRgb(x * 255 / 1920, y * 255 / 1080, 128);
    }
    return image;
}

// 1200 cues three seconds apart fill 3600 s. Each lasts 2.5 s, leaving half a second without a
// caption: cue 1 runs from 3.0 to 5.5. They are in time order and never overlap; the burn-in times
// below rely on this spacing.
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
        // Each time falls one second into a cue: t = 3 gives 4.0, inside cue 1. The step and the
        // wrap at 3000 are both multiples of 3, so no iteration lands in a gap, and successive
        // ones ask for different captions.
        QImage out = SubtitleBurnInCompositor::burnIn(frame, cues, 1.0 + std::fmod(t, 3000.0));
        // constBits reads without detaching; bits() could add a deep copy to the measured time.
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
    // Written once before the loop, so only parsing is timed.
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

// Importing a 16 MB SubRip file into the clip editor: the whole import and
// the longest the GUI thread goes unanswered meanwhile, which must stay
// under 100 ms (the file is read, parsed and normalised on a worker).
void BM_SubRipImport16MBGuiStall(benchmark::State &state)
{
    QTemporaryDir dir;
    QByteArray text;
    // Entries are numbered from 1 and start every two seconds: n = 1 gives number 2, from 2.0 to
    // 3.5 s. The first arg fills both %1 places, the two-argument one %2 and %3.
    for (int n = 0; text.size() < 16'000'000; ++n)
        text += QStringLiteral("%1\n%2 --> %3\nCaption number %1 of the long file\n\n")
                    .arg(n + 1)
                    .arg(formatSRTTimestamp(n * 2.0), formatSRTTimestamp(n * 2.0 + 1.5))
                    .toUtf8();
    const QString path = dir.filePath(QStringLiteral("long.srt"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) {
        state.SkipWithError("couldn't write the SubRip file");
        return;
    }
    // Closing flushes what QFile still buffers, so the import, which opens the file by its path,
    // finds all of it.
    f.close();
    double stallMs = 0, importMs = 0;
    for (auto _ : state) {
        ClipEditorSession s;
        s.id = QUuid::createUuid();
        s.sourceURL = dir.filePath(QStringLiteral("talk.mov"));
        s.project = ClipProject::make(s.sourceURL, 30, 1e6);
        // A new model for each iteration: the wait below ends once there is a status message, so
        // one left by an earlier import would end it at once.
        ClipEditorModel model(s, ClipEditorModel::PlayerFactory{});
        // Started ahead of the import, so that whatever importSRT does on this thread before
        // returning counts as well.
        GuiStallProbe probe(2);
        QElapsedTimer clock;
        clock.start();
        model.captions().importSRT(path);
        if (!GuiStallProbe::runUntil([&] { return model.statusMessage().has_value(); }, 300000)) {
            state.SkipWithError("the import never finished");
            return;
        }
        importMs = double(clock.nsecsElapsed()) / 1e6;
        probe.stop();
        // The worst stall of all iterations is kept, whereas importMs holds the last import's
        // time.
        stallMs = std::max(stallMs, probe.largestDelayMs());
        // Manual time is given in seconds and leaves out building the session and model: 250 ms is
        // passed as 0.25.
        state.SetIterationTime(importMs / 1000);
        offgui::waitForFileWork();
    }
    state.counters["import_ms"] = importMs;
    state.counters["gui_stall_ms"] = stallMs;
    if (stallMs > 100) {
        static std::string why;
        why = "the GUI thread stalled " + std::to_string(stallMs) + " ms (over 100 ms) during an import of " +
              std::to_string(importMs) + " ms";
        state.SkipWithError(why.c_str());
    }
}
BENCHMARK(BM_SubRipImport16MBGuiStall)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    // Made before any benchmark runs and alive until they end: drawing text needs the
    // application's fonts, and the import's wait needs its event handling.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
