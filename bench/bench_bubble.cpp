// The clip editor's camera bubble:
//  BM_BubbleStill: the paused preview's still: one frame of a 1080p
//    recording with the bubble of a 720p camera movie composited, scaled to
//    the preview's 960 pixels (the work done off the GUI thread per request).
//  BM_BubbleDragStep: one drag step until repainted: the position written
//    as a keyframe and the preview's outline painted at the new place.
// Run on demand: scripts/bench.sh bench_bubble (needs the ffmpeg program to
// make the two movies).
#include "clipeditor/ClipEditorModel.h"
#include "clipeditor/ClipPiPOverlay.h"
#include "media/WebcamPiPPreviewStill.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

bool makeMovie(const QString &path, const QString &size)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                            QStringLiteral("testsrc2=size=%1:rate=30:duration=4").arg(size),
                                            QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

struct Movies {
    QTemporaryDir dir;
    QString video = dir.filePath(QStringLiteral("clip.mp4"));
    QString camera = dir.filePath(QStringLiteral("clip-webcam.mp4"));
    bool ok = makeMovie(video, QStringLiteral("1920x1080")) && makeMovie(camera, QStringLiteral("1280x720"));
};

Movies &movies()
{
    static Movies m;
    return m;
}

void BM_BubbleStill(benchmark::State &state)
{
    if (!movies().ok) {
        state.SkipWithError("ffmpeg could not make the movies");
        return;
    }
    WebcamPiPCompositor::Style style;
    style.size = WebcamPiPLayout::SizePreset::large;
    double t = 1;
    for (auto _ : state) {
        QImage still = WebcamPiPCompositor::renderPiPPreviewImage(movies().video, movies().camera, style, t, 960);
        benchmark::DoNotOptimize(still);
        if (still.isNull()) state.SkipWithError("no still");
        t = t > 3 ? 1 : t + 0.37;
    }
}
BENCHMARK(BM_BubbleStill)->Unit(benchmark::kMillisecond);

struct NoPlayer : ClipPlayerControl {
    void play() override {}
    void pause() override {}
    double currentTime() const override { return 0; }
    void seek(double, double, double, std::function<void(bool)>) override {}
    void setMuted(bool) override {}
    std::optional<double> loadedDuration() const override { return 10.0; }
    std::optional<QSize> displaySize() const override { return QSize(1920, 1080); }
};

void BM_BubbleDragStep(benchmark::State &state)
{
    ClipEditorSession s;
    s.sourceURL = QStringLiteral("/nowhere/clip.mp4");
    s.project = ClipProject::make(s.sourceURL, 30, 10);
    WebcamPiPEditProject pip;
    for (int i = 0; i < 20; ++i) {
        WebcamPiPKeyframe k;
        k.id = QUuid::createUuid();
        k.time = i * 0.5;
        pip.keyframes.push_back(k);
    }
    s.pipEdit = pip;
    s.webcamMovieFound = true;
    ClipEditorModel model(std::move(s), [](const QString &) { return std::make_unique<NoPlayer>(); });
    model.pip().setStillRenderer([](const QString &, const QString &, const WebcamPiPCompositor::Style &, double, int) { return QImage(); });
    model.editorShown();
    QWidget preview;
    preview.resize(960, 540);
    ClipPiPOverlay overlay(model, &preview);
    QImage target(preview.size(), QImage::Format_ARGB32_Premultiplied);
    double x = 0.1;
    for (auto _ : state) {
        model.pip().dragChanged(x, 1 - x);
        overlay.render(&target);
        x = x > 0.9 ? 0.1 : x + 0.01;
    }
    model.pip().dragEnded();
}
BENCHMARK(BM_BubbleDragStep)->Unit(benchmark::kMicrosecond);

}  // namespace
