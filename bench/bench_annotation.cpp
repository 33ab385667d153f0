// Flattening speed of the annotation renderer on a 4K image.
#include "BenchMain.h"
#include "annotation/AnnotationRenderer.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

namespace {

using E = AnnotationElement;
using Shape = AnnotationRegion::Shape;

// Fills a picture that is costly to treat as flat: red rises from left to right, green from top to
// bottom, blue is noise, and rows of text lie on top. The text needs a font, so a Qt GUI
// application must exist before the first call.
QImage busyImage(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // The fixed seed gives the same noise on every run, so timings from different runs weigh the
    // same pixels.
    QRandomGenerator rng(7);
    for (int y = 0; y < h; ++y) {
        // Writing whole QRgb values fits because this format holds 32 bits a pixel. qRgb sets
        // alpha to 255, where premultiplied and plain colours are equal, so no conversion is
        // needed.
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        // Integer division: at w = 3840, x = 1920 gives 489600 / 3840 = 127, and the last column,
        // 3839, gives 254.
        for (int x = 0; x < w; ++x) row[x] = qRgb((x * 255) / w, (y * 255) / h, int(rng.bounded(256)));
    }
    QPainter p(&image);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 18));
    // Baselines at 30, 70, 110 and so on; an image 2160 high gets 54 rows, the last at 2150.
    for (int y = 30; y < h; y += 40) p.drawText(20, y, QStringLiteral("Account 1234-5678-9012 · secret@example.com · tel. 555 0100"));
    return image;
}

// Gives each element an id of its own and the same opaque red, so the scenes below differ just in
// kind, geometry and stroke width.
AnnotationElement element(E::Kind kind, StrokeWidth width = StrokeWidth::medium)
{
    return AnnotationElement{QUuid::createUuid(), std::move(kind), RGBAColor{0.92, 0.25, 0.25, 1}, width};
}

// The image is built on the first call and kept until the program ends, so the reference stays
// valid. Whichever benchmark calls first pays for the building, which is why callers fetch it
// outside their timed loops.
const QImage &image4K()
{
    static const QImage image = busyImage(3840, 2160);
    return image;
}

// 20 secure blur patches and 20 pixellate patches, 320 × 240 each, in a grid.
void BM_RenderRedactionPatches(benchmark::State &state)
{
    AnnotationDocument doc(QSizeF(3840, 2160));
    for (int i = 0; i < 40; ++i) {
        // Ten columns 370 apart and four rows 500 apart, so patches never overlap. The last one, i
        // = 39, starts at (3410, 1600) and ends at (3730, 1840), still inside the image.
        const CGRectCodable rect(80 + (i % 10) * 370, 100 + (i / 10) * 500, 320, 240);
        // With ten patches to a row, the parity of i is that of the column: blur and pixellate
        // columns alternate.
        if (i % 2 == 0) doc.elements.append(element(E::Blur{{Shape::rectangle, rect, {}}, true}));
        else doc.elements.append(element(E::Pixelate{{Shape::rectangle, rect, {}}, 12}));
    }
    const QImage &image = image4K();  // made before timing starts
    for (auto _ : state) {
        auto out = AnnotationRenderer::render(image, doc, BackgroundStyle::none());
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_RenderRedactionPatches)->Unit(benchmark::kMillisecond);

// The same 40 patches with freehand and ellipse outlines and a gradient margin.
void BM_RenderRedactionShapes(benchmark::State &state)
{
    AnnotationDocument doc(QSizeF(3840, 2160));
    for (int i = 0; i < 40; ++i) {
        const double x = 80 + (i % 10) * 370, y = 100 + (i / 10) * 500;
        // The outline follows i % 4 and the effect below follows i % 2, so ellipse and freehand
        // each meet blur and pixellate, ten patches for each pairing.
        const AnnotationRegion region =
            i % 4 < 2 ? AnnotationRegion{Shape::ellipse, {x, y, 320, 240}, {}}
                      : AnnotationRegion::freehand({QPointF(x, y), QPointF(x + 160, y + 240), QPointF(x + 320, y)});
        if (i % 2 == 0) doc.elements.append(element(E::Blur{region, true}));
        else doc.elements.append(element(E::Pixelate{region, 12}));
    }
    const BackgroundStyle background = BackgroundStyle::gradient(AnnotationColor::accentBlue, AnnotationColor::white);
    const QImage &image = image4K();  // made before timing starts
    for (auto _ : state) {
        auto out = AnnotationRenderer::render(image, doc, background);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_RenderRedactionShapes)->Unit(benchmark::kMillisecond);

// 500 elements cycling through all eleven kinds.
void BM_RenderMixedElements(benchmark::State &state)
{
    AnnotationDocument doc(QSizeF(3840, 2160));
    QRandomGenerator rng(11);
    // A whole number from 0 up to, but not including, the limit.
    auto coord = [&](int limit) { return double(rng.bounded(limit)); };
    TextStyle text;
    text.fontFamily = QStringLiteral("DejaVu Sans");
    for (int i = 0; i < 500; ++i) {
        // These limits keep the rectangles inside the image: the furthest right edge is 3499 + 259
        // = 3758 and the lowest bottom edge 1899 + 189 = 2088.
        const double x = coord(3500), y = coord(1900);
        const CGRectCodable rect(x, y, 60 + coord(200), 40 + coord(150));
        // 500 is 45 rounds of eleven and 5 more, so cases 0 to 4 come up 46 times and the others
        // 45 times.
        switch (i % 11) {
        case 0: doc.elements.append(element(E::Arrow{{x, y}, {x + coord(300), y + coord(200)}})); break;
        case 1: doc.elements.append(element(E::Line{{x, y}, {x + coord(300), y + coord(200)}}, StrokeWidth::thick)); break;
        // Eleven is odd, so i changes parity from one round to the next: i = 2 gives true, i = 13
        // false. The blur in case 9 alternates between its two modes in the same way.
        case 2: doc.elements.append(element(E::Rectangle{rect, i % 2 == 0})); break;
        case 3: doc.elements.append(element(E::Ellipse{rect})); break;
        case 4: {
            QList<AnnotationPoint> points;
            // A wave 236 wide that swings 20 above and below y, with a point every 4 pixels.
            for (int k = 0; k < 60; ++k) points.append({x + k * 4, y + 20 * std::sin(k / 5.0)});
            doc.elements.append(element(E::Pencil{points}));
            break;
        }
        case 5: doc.elements.append(element(E::Text{{x, y}, QStringLiteral("Step %1: look here").arg(i), text})); break;
        case 6: doc.elements.append(element(E::Highlighter{{Shape::rectangle, rect, {}}})); break;
        case 7: doc.elements.append(element(E::Counter{{x, y}, i, CounterStyle::roman})); break;
        case 8: doc.elements.append(element(E::Spotlight{{Shape::ellipse, rect, {}}})); break;
        case 9: doc.elements.append(element(E::Blur{{Shape::rectangle, rect, {}}, i % 2 == 0})); break;
        case 10: doc.elements.append(element(E::Pixelate{{Shape::rectangle, rect, {}}, 8})); break;
        }
    }
    const QImage &image = image4K();  // made before timing starts
    for (auto _ : state) {
        auto out = AnnotationRenderer::render(image, doc, BackgroundStyle::solid(AnnotationColor::white));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_RenderMixedElements)->Unit(benchmark::kMillisecond);

// The secure blur alone on one 320 × 240 patch.
void BM_SecureBlurPatch(benchmark::State &state)
{
    // The copy is an image of its own, cut before the loop, so neither the cutting nor the rest of
    // the 4K picture enters the figure.
    const QImage patch = image4K().copy(100, 100, 320, 240);
    for (auto _ : state) {
        QImage out = AnnotationRenderer::blurred(patch, true);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_SecureBlurPatch)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv)
{
    // Must come before the benchmarks run, since the test image and the text elements need fonts.
    // Qt takes its own arguments out first; what neither Qt nor the benchmark library knows ends
    // the program with 1.
    QGuiApplication app(argc, argv);
    return benchmain::runBenchmarks(argc, argv);
}
