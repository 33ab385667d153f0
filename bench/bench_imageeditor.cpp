// The image editor's heavy paths: text recognition against the tesseract
// command line on the same images, saving a 4K picture (and how long the GUI
// thread stalls while the editor does it in the background), telling a 4K
// picture's size (from its header: well under a millisecond), and repainting
// the canvas for one pointer move over 500 elements on a 4K picture.
#include "BenchMain.h"
#include "common/GuiStallProbe.h"
#include "imageeditor/CanvasInteraction.h"
#include "imageeditor/EditorTestSupport.h"
#include "imageeditor/CanvasPainter.h"
#include "imageeditor/ImageEditorController.h"
#include "imageeditor/ImageEditorSaving.h"
#include "imageeditor/ImageLoading.h"
#include "imageeditor/ImageOCRService.h"

#include <QApplication>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

QTemporaryDir *g_dir = nullptr;

// A 1920 × 1080 screenshot of a text page: 24 lines of 20-pixel text.
const QImage &textScreenshot()
{
    static const QImage image = [] {
        QImage img(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        img.fill(QColor(250, 250, 250));
        QPainter p(&img);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(20);
        p.setFont(font);
        p.setPen(QColor(30, 30, 30));
        for (int i = 0; i < 24; ++i)
            p.drawText(60, 60 + i * 40,
                       QStringLiteral("Line %1: the quick brown fox jumps over the lazy dog while invoices 4711 and 815 wait.")
                           .arg(i + 1));
        return img;
    }();
    return image;
}

const QRect kRectangle(60, 100, 400, 200);

QString savedFixture(const QString &name, const QImage &image)
{
    const QString path = g_dir->filePath(name);
    if (!QFile::exists(path)) image.save(path);
    return path;
}

void BM_RecognizeOurs(benchmark::State &state)
{
    const bool whole = state.range(0) == 0;
    const QImage &image = textScreenshot();
    for (auto _ : state) {
        auto result = whole ? ImageOCRService::recognizeTextNow(image) : ImageOCRService::recognizeTextNow(image, QRectF(kRectangle));
        if (!result || result->text.isEmpty()) {
            state.SkipWithError("recognition failed");
            return;
        }
        benchmark::DoNotOptimize(result);
    }
}

// The command line on the same pixels, read from a PNG as it must be; the
// OpenMP thread limit as given (0: its default, 1: one thread).
void BM_RecognizeTesseractCLI(benchmark::State &state)
{
    const bool whole = state.range(0) == 0;
    const QString path = whole ? savedFixture(QStringLiteral("page.png"), textScreenshot())
                               : savedFixture(QStringLiteral("rect.png"), textScreenshot().copy(kRectangle));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (state.range(1) == 1) env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    else env.remove(QStringLiteral("OMP_THREAD_LIMIT"));
    for (auto _ : state) {
        QProcess tesseract;
        tesseract.setProcessEnvironment(env);
        tesseract.start(QStringLiteral("tesseract"), {path, QStringLiteral("stdout"), QStringLiteral("--oem"),
                                                      QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("eng")});
        if (!tesseract.waitForFinished(600000) || tesseract.exitCode() != 0) {
            state.SkipWithError("tesseract failed");
            return;
        }
        benchmark::DoNotOptimize(tesseract.readAllStandardOutput());
    }
}

// A 3840 × 2160 picture that compresses as a busy screen does.
QImage pattern4K()
{
    QImage image(3840, 2160, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) row[x] = qRgb((x * 7) & 255, (y * 3) & 255, ((x ^ y) >> 3) & 255);
    }
    return image;
}

void BM_Save4K(benchmark::State &state)
{
    const QImage image = pattern4K();
    const QString path = g_dir->filePath(QStringLiteral("Shot.png"));
    for (auto _ : state) {
        if (!ImageEditorSaving::overwrite(image, path)) {
            state.SkipWithError("save failed");
            return;
        }
    }
}

// How long the GUI thread stops answering while the editor saves an edited
// 4K picture in the background: a thread of its own posts an event to the
// GUI thread every 2 ms, and the largest delay between posting one and its
// handling, over the whole save, is `largest_stall_ms`.
void BM_BackgroundSaveGuiStall(benchmark::State &state)
{
    const QString path = savedFixture(QStringLiteral("Edited4K.png"), pattern4K());
    RecordingHost host;
    double worst = 0, sum = 0;
    int saves = 0;
    for (auto _ : state) {
        auto session = ImageEditorSession::open(path);
        if (!session) {
            state.SkipWithError("the picture did not open");
            return;
        }
        ImageEditorController editor(*session, &host);
        editor.applyDocumentChange([](AnnotationDocument &d) {
            AnnotationElement e;
            e.id = QUuid::createUuid();
            e.color = RGBAColor{0.92, 0.25, 0.25, 1};
            e.kind = AnnotationElement::Rectangle{CGRectCodable(400, 300, 900, 500), false};
            d.add(e);
        });
        GuiStallProbe probe(2);
        editor.save();
        const bool saved = GuiStallProbe::runUntil([&] { return !editor.isSaving(); }, 120000);
        probe.stop();
        if (!saved) {
            state.SkipWithError("the save never ended");
            return;
        }
        worst = std::max(worst, probe.largestDelayMs());
        sum += probe.largestDelayMs();
        ++saves;
    }
    state.counters["largest_stall_ms"] = worst;
    state.counters["mean_largest_stall_ms"] = saves ? sum / saves : 0;
}

void BM_PixelSize4K(benchmark::State &state)
{
    QImage image(3840, 2160, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) row[x] = qRgb((x * 7) & 255, (y * 3) & 255, ((x ^ y) >> 3) & 255);
    }
    const QString path = g_dir->filePath(QStringLiteral("Size.png"));
    if (!ImageEditorSaving::overwrite(image, path)) {
        state.SkipWithError("save failed");
        return;
    }
    for (auto _ : state) {
        const auto size = ImageLoading::pixelSize(path);
        if (size != QSize(3840, 2160)) {
            state.SkipWithError("wrong size");
            return;
        }
    }
}

// 500 elements of every kind spread over a 4K picture, the canvas at the
// editor's compact size; each iteration is one pointer report of a rectangle
// drag and the full repaint it causes.
void BM_CanvasRepaint500(benchmark::State &state)
{
    QImage picture(3840, 2160, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(200, 210, 220));
    ImageEditorController editor(ImageEditorSession::fromImage(QStringLiteral("/nowhere/4k.png"), picture), nullptr);
    editor.applyDocumentChange([](AnnotationDocument &d) {
        for (int i = 0; i < 500; ++i) {
            const double x = (i % 25) * 150 + 20, y = (i / 25) * 105 + 20;
            AnnotationElement e;
            e.id = QUuid::createUuid();
            e.color = RGBAColor{0.92, 0.25, 0.25, 1};
            const CGRectCodable r(x, y, 120, 80);
            switch (i % 10) {
            case 0: e.kind = AnnotationElement::Arrow{{x, y}, {x + 120, y + 80}}; break;
            case 1: e.kind = AnnotationElement::Rectangle{r, false}; break;
            case 2: e.kind = AnnotationElement::Ellipse{r}; break;
            case 3: e.kind = AnnotationElement::Pencil{{{x, y}, {x + 30, y + 40}, {x + 60, y + 10}, {x + 120, y + 80}}}; break;
            case 4: e.kind = AnnotationElement::Text{{x, y}, QStringLiteral("Note %1").arg(i), TextStyle{}}; break;
            case 5: e.kind = AnnotationElement::Highlighter{{AnnotationRegion::Shape::rectangle, r, {}}}; break;
            case 6: e.kind = AnnotationElement::Counter{{x + 60, y + 40}, i, CounterStyle::arabic}; break;
            case 7: e.kind = AnnotationElement::Spotlight{{AnnotationRegion::Shape::rectangle, r, {}}}; break;
            case 8: e.kind = AnnotationElement::Blur{{AnnotationRegion::Shape::ellipse, r, {}}, false}; break;
            default: e.kind = AnnotationElement::Pixelate{{AnnotationRegion::Shape::rectangle, r, {}}, 12}; break;
            }
            d.elements.append(e);
        }
    });
    CanvasInteraction interaction(editor);
    editor.selectTool(AnnotationTool::rectangle);
    QImage canvas(1000, 600, QImage::Format_ARGB32_Premultiplied);
    const auto fit = CanvasInteraction::fit(editor.document().imagePixelSize, QSizeF(canvas.size()));
    interaction.dragChanged(QPointF(100, 100), QPointF(100, 100));
    int step = 0;
    for (auto _ : state) {
        interaction.dragChanged(QPointF(200 + (step++ % 400), 300), QPointF(100, 100));
        QPainter p(&canvas);
        p.fillRect(canvas.rect(), QColor(238, 241, 245));
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(fit.ox, fit.oy, fit.fw, fit.fh), *editor.session().baseImage);
        CanvasPainter::drawCanvas(p, editor, interaction, fit);
    }
}

BENCHMARK(BM_RecognizeOurs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_RecognizeTesseractCLI)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})
    ->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Save4K)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_BackgroundSaveGuiStall)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_PixelSize4K)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_CanvasRepaint500)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    return benchmain::runBenchmarks(argc, argv);
}
