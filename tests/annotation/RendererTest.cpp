// Pixel probes on small rendered fixtures.
#include "annotation/AnnotationRenderer.h"

#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using E = AnnotationElement;
using Shape = AnnotationRegion::Shape;
using AnnotationRenderer::render;

const RGBAColor kRed{1, 0, 0, 1};
const RGBAColor kBlue{0, 0, 1, 1};

QImage filled(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// Black left half, white right half: a sharp vertical edge at x = w/2.
QImage edgeImage(int w, int h)
{
    QImage image = filled(w, h, Qt::white);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h, Qt::black);
    return image;
}

QImage checkerboard(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return image;
}

AnnotationElement el(E::Kind kind, RGBAColor colour = kRed, StrokeWidth width = StrokeWidth::medium)
{
    return AnnotationElement{QUuid::createUuid(), std::move(kind), colour, width};
}

QImage renderOk(const QImage &image, const QList<AnnotationElement> &elements,
                const BackgroundStyle &background = BackgroundStyle::none(),
                std::optional<CGRectCodable> crop = std::nullopt)
{
    AnnotationDocument doc(image.size());
    doc.elements = elements;
    doc.cropRect = crop;
    const auto r = render(image, doc, background);
    EXPECT_TRUE(r.has_value());
    return r.value_or(QImage());
}

QColor at(const QImage &image, int x, int y) { return image.pixelColor(x, y); }

bool isColour(const QColor &c, int r, int g, int b, int tolerance = 2)
{
    return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
           std::abs(c.blue() - b) <= tolerance;
}

::testing::AssertionResult colourIs(const QImage &image, int x, int y, int r, int g, int b, int tolerance = 2)
{
    const QColor c = at(image, x, y);
    if (isColour(c, r, g, b, tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << c.red() << "," << c.green() << ","
                                         << c.blue() << " not " << r << "," << g << "," << b;
}

// Bounding box of the pixels matching a predicate.
QRect inkBox(const QImage &image, const std::function<bool(QColor)> &ink)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (ink(image.pixelColor(x, y))) box = box.united(QRect(x, y, 1, 1));
    return box;
}

TextStyle dejaVu(double size, double degrees = 0)
{
    return TextStyle{QStringLiteral("DejaVu Sans"), size, false, false, false, degrees};
}

}  // namespace

TEST(Renderer, CropMarginAndBackgrounds)
{
    // Transparent pixels come out white without a margin.
    const QImage clear = filled(60, 40, Qt::transparent);
    const QImage plain = renderOk(clear, {}, BackgroundStyle::none(), CGRectCodable(10.5, 10.2, 20.1, 20));
    EXPECT_EQ(plain.size(), QSize(21, 21)) << "the integral crop";
    EXPECT_TRUE(colourIs(plain, 5, 5, 255, 255, 255));
    EXPECT_EQ(at(plain, 5, 5).alpha(), 255);
    EXPECT_EQ(plain.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(renderOk(clear, {}).size(), QSize(60, 40)) << "no crop: the whole image";

    // A solid margin: 48 pixels each side, the image centred.
    const QImage grey = filled(60, 40, QColor(100, 100, 100));
    const QImage solid = renderOk(grey, {}, BackgroundStyle::solid(AnnotationColor::accentBlue));
    EXPECT_EQ(solid.size(), QSize(156, 136));
    EXPECT_TRUE(colourIs(solid, 10, 10, 27, 111, 232));
    EXPECT_TRUE(colourIs(solid, 47, 47, 27, 111, 232));
    EXPECT_TRUE(colourIs(solid, 48, 48, 100, 100, 100));
    EXPECT_TRUE(colourIs(solid, 107, 87, 100, 100, 100));
    EXPECT_TRUE(colourIs(solid, 108, 88, 27, 111, 232));

    // A gradient runs from the top-left to the bottom-right corner.
    const QImage gradient =
        renderOk(grey, {}, BackgroundStyle::gradient(AnnotationColor::white, AnnotationColor::accentRed));
    EXPECT_TRUE(colourIs(gradient, 0, 0, 255, 255, 255, 3));
    EXPECT_TRUE(colourIs(gradient, 155, 135, 235, 64, 64, 3));
    const QColor middle = at(gradient, 10, 125);
    EXPECT_TRUE(middle.green() < 250 && middle.green() > 70) << middle.green();
}

TEST(Renderer, StrokedShapesAndArrowHeads)
{
    const QImage white = filled(200, 200, Qt::white);
    const QImage out = renderOk(white, {
        el(E::Arrow{{10, 30}, {110, 30}}),
        el(E::Arrow{{10, 80}, {110, 80}}, kRed, StrokeWidth::thick),
        el(E::Line{{10, 130}, {110, 130}}),
        el(E::Rectangle{{130, 10, 60, 40}, false}, kBlue),
        el(E::Rectangle{{130, 60, 60, 20}, true}, kBlue),
        el(E::Ellipse{{130, 90, 60, 60}}, kBlue, StrokeWidth::thick),
        el(E::Pencil{{{10, 160}, {60, 160}, {60, 190}}}, kBlue),
        el(E::Pencil{{}}),
    });
    // Arrow of width 4: shaft and a head 16 long on each side.
    EXPECT_TRUE(colourIs(out, 50, 30, 255, 0, 0));
    EXPECT_TRUE(colourIs(out, 98, 37, 255, 0, 0)) << "inside the head";
    EXPECT_TRUE(colourIs(out, 93, 40, 255, 255, 255)) << "beyond a 16-pixel head";
    EXPECT_TRUE(colourIs(out, 113, 30, 255, 255, 255)) << "no round cap sticks out past the tip";
    // Width 8: 22 pixels.
    EXPECT_TRUE(colourIs(out, 93, 90, 255, 0, 0)) << "inside a 22-pixel head";
    EXPECT_TRUE(colourIs(out, 90, 93, 255, 255, 255));
    // A line has no head.
    EXPECT_TRUE(colourIs(out, 50, 130, 255, 0, 0));
    EXPECT_TRUE(colourIs(out, 98, 137, 255, 255, 255));
    EXPECT_TRUE(colourIs(out, 111, 130, 255, 0, 0, 80)) << "round cap";
    // Outline vs. fill.
    EXPECT_TRUE(colourIs(out, 160, 30, 255, 255, 255));
    EXPECT_TRUE(colourIs(out, 130, 30, 0, 0, 255));
    EXPECT_TRUE(colourIs(out, 160, 70, 0, 0, 255));
    // The ellipse is stroked, never filled, and leaves its corners alone.
    EXPECT_TRUE(colourIs(out, 160, 120, 255, 255, 255));
    EXPECT_TRUE(colourIs(out, 130, 120, 0, 0, 255));
    EXPECT_TRUE(colourIs(out, 132, 92, 255, 255, 255));
    // Pencil through its points.
    EXPECT_TRUE(colourIs(out, 35, 160, 0, 0, 255));
    EXPECT_TRUE(colourIs(out, 60, 175, 0, 0, 255));
    EXPECT_TRUE(colourIs(out, 35, 175, 255, 255, 255));
}

TEST(Renderer, HighlighterIsTranslucentAndMarkerWide)
{
    const QImage white = filled(200, 100, Qt::white);
    const QImage out = renderOk(white, {
        el(E::Highlighter{{Shape::rectangle, {10, 10, 40, 30}, {}}}, RGBAColor{1, 0, 0, 0.1}),
        el(E::Highlighter{{Shape::ellipse, {60, 10, 40, 30}, {}}}, kBlue),
        el(E::Highlighter{AnnotationRegion::freehand({QPointF(110, 50), QPointF(190, 50)})}, kRed, StrokeWidth::thin),
    });
    // 0.38 of the colour over white, whatever the element's own alpha.
    EXPECT_TRUE(colourIs(out, 30, 25, 255, 158, 158));
    EXPECT_TRUE(colourIs(out, 80, 25, 158, 158, 255));
    EXPECT_TRUE(colourIs(out, 61, 11, 255, 255, 255)) << "ellipse corner";
    // Freehand: 18 wide whatever the stroke width.
    EXPECT_TRUE(colourIs(out, 150, 58, 255, 158, 158));
    EXPECT_TRUE(colourIs(out, 150, 42, 255, 158, 158));
    EXPECT_TRUE(colourIs(out, 150, 61, 255, 255, 255));
}

TEST(Renderer, TextIsOpaqueAndTurnsAboutItsCentre)
{
    const QImage white = filled(300, 300, Qt::white);
    const TextStyle style = dejaVu(30);
    const QString value = QStringLiteral("HHHHHH");
    const QImage flat = renderOk(white, {el(E::Text{{50, 50}, value, style}, RGBAColor{0, 0, 1, 0.2})});
    const auto blue = [](QColor c) { return c.blue() > 200 && c.red() < 60; };
    const QRect ink = inkBox(flat, blue);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GT(ink.width(), 2 * ink.height());
    // Drawn opaque although the colour is translucent.
    EXPECT_FALSE(inkBox(flat, [](QColor c) { return isColour(c, 0, 0, 255, 0); }).isEmpty());
    // The ink sits inside the measured box.
    const QSizeF size = style.measure(value);
    EXPECT_TRUE(QRectF(50, 50, size.width(), size.height()).contains(QRectF(ink)));

    TextStyle turned = style;
    turned.rotationDegrees = 90;
    const QImage rotated = renderOk(white, {el(E::Text{{50, 50}, value, turned}, kBlue)});
    const QRect turnedInk = inkBox(rotated, blue);
    EXPECT_GT(turnedInk.height(), 2 * turnedInk.width());
    EXPECT_NEAR(turnedInk.center().x(), ink.center().x(), 3);
    EXPECT_NEAR(turnedInk.center().y(), ink.center().y(), 3);
    // Clockwise: the first letters end up at the top... of an upside-down
    // free layout the "H" run is symmetric, so check with a marker glyph.
    const QImage marked = renderOk(white, {el(E::Text{{50, 50}, QStringLiteral("■……"), turned}, kBlue)});
    const QRect markedInk = inkBox(marked, blue);
    const QRect topHalf = inkBox(marked.copy(0, 0, 300, markedInk.center().y()), blue);
    const QRect bottomHalf =
        inkBox(marked.copy(0, markedInk.center().y(), 300, 300 - markedInk.center().y()), blue);
    EXPECT_GT(topHalf.width(), bottomHalf.width()) << "the start of the text turns to the top";

    // An underline runs under the whole text, also between the letters.
    TextStyle underlined = style;
    underlined.underline = true;
    const QString spaced = QStringLiteral("i      i");
    const QImage plainLine = renderOk(white, {el(E::Text{{50, 150}, spaced, style}, kBlue)});
    const QImage underLine = renderOk(white, {el(E::Text{{50, 150}, spaced, underlined}, kBlue)});
    const QRect plainInk = inkBox(plainLine, blue), underInk = inkBox(underLine, blue);
    EXPECT_GT(underInk.bottom(), plainInk.bottom());
    EXPECT_TRUE(blue(at(underLine, plainInk.center().x(), underInk.bottom())));
    EXPECT_FALSE(blue(at(plainLine, plainInk.center().x(), underInk.bottom())));

    // Empty text draws nothing.
    EXPECT_EQ(renderOk(white, {el(E::Text{{50, 50}, QString(), style}, kBlue)}), renderOk(white, {}));
}

TEST(Renderer, CountersAndLabelSizes)
{
    const QImage black = filled(300, 100, Qt::black);
    const QImage out = renderOk(black, {
        el(E::Counter{{50, 50}, 9, CounterStyle::arabic}, kBlue),
        el(E::Counter{{150, 50}, 100, CounterStyle::arabic}, kBlue),
        el(E::Counter{{250, 50}, 2, CounterStyle::letters}, kBlue),
    });
    EXPECT_TRUE(colourIs(out, 50 + 11, 50, 0, 0, 255)) << "disc of diameter 28";
    EXPECT_TRUE(colourIs(out, 50 + 15, 50, 0, 0, 0));
    EXPECT_TRUE(colourIs(out, 50, 50 - 15, 0, 0, 0));
    const auto whiteInk = [](QColor c) { return c.red() > 200 && c.green() > 200; };
    const QRect nine = inkBox(out.copy(37, 37, 27, 27), whiteInk);
    const QRect hundred = inkBox(out.copy(137, 37, 27, 27), whiteInk);
    const QRect letterB = inkBox(out.copy(237, 37, 27, 27), whiteInk);
    ASSERT_FALSE(nine.isEmpty());
    ASSERT_FALSE(hundred.isEmpty());
    ASSERT_FALSE(letterB.isEmpty());
    // 14-pixel digits stand taller than the 10-pixel ones of a three-character label.
    EXPECT_GT(nine.height(), hundred.height());
    EXPECT_GE(nine.height(), 9);
    EXPECT_LE(hundred.height(), 9);
    // Labels are centred on the disc.
    EXPECT_NEAR(37 + nine.center().x(), 50, 2);
    EXPECT_NEAR(37 + nine.center().y(), 50, 2);
    EXPECT_NEAR(237 + letterB.center().x(), 250, 2);
}

TEST(Renderer, SpotlightDimsAllButTheRegion)
{
    const QImage white = filled(100, 80, Qt::white);
    const QImage out = renderOk(white, {el(E::Spotlight{{Shape::rectangle, {20, 20, 40, 30}, {}}})});
    EXPECT_TRUE(colourIs(out, 40, 35, 255, 255, 255));
    EXPECT_TRUE(colourIs(out, 5, 5, 128, 128, 128, 2));
    EXPECT_TRUE(colourIs(out, 90, 70, 128, 128, 128, 2));

    // Past the image edge the region's outside part is darkened over the margin.
    const QImage margin = renderOk(white, {el(E::Spotlight{{Shape::rectangle, {80, 20, 40, 30}, {}}})},
                                   BackgroundStyle::solid(AnnotationColor::white));
    EXPECT_TRUE(colourIs(margin, 48 + 90, 48 + 35, 255, 255, 255)) << "inside region, inside image";
    EXPECT_TRUE(colourIs(margin, 48 + 110, 48 + 35, 128, 128, 128)) << "inside region, over margin";
    EXPECT_TRUE(colourIs(margin, 48 + 110, 48 + 70, 255, 255, 255)) << "margin outside the region";
    EXPECT_TRUE(colourIs(margin, 48 + 50, 48 + 70, 128, 128, 128)) << "image outside the region";

    // A freehand spotlight keeps a 22-pixel band clear, with no holes at a bend.
    const QImage band = renderOk(white, {el(E::Spotlight{AnnotationRegion::freehand(
                                            {QPointF(10, 40), QPointF(50, 40), QPointF(50, 10), QPointF(20, 70)})})});
    EXPECT_TRUE(colourIs(band, 15, 40 + 9, 255, 255, 255));
    EXPECT_TRUE(colourIs(band, 5, 40 + 15, 128, 128, 128));
    EXPECT_TRUE(colourIs(band, 50, 40, 255, 255, 255)) << "where the band overlaps itself";
    EXPECT_TRUE(colourIs(band, 45, 30, 255, 255, 255));
}

TEST(Renderer, BlurPatches)
{
    const QImage edge = edgeImage(240, 100);
    const auto blur = [](CGRectCodable r, bool secure) { return el(E::Blur{{Shape::rectangle, r, {}}, secure}); };
    const QImage soft = renderOk(edge, {blur({60, 10, 120, 80}, false)});
    const QImage secure = renderOk(edge, {blur({60, 10, 120, 80}, true)});
    // Outside the patch nothing changes.
    EXPECT_TRUE(colourIs(soft, 100, 5, 0, 0, 0));
    EXPECT_TRUE(colourIs(soft, 190, 50, 255, 255, 255));
    // At the edge the two sides meet half-way.
    EXPECT_NEAR(at(soft, 120, 50).red(), 128, 12);
    EXPECT_NEAR(at(secure, 120, 50).red(), 128, 12);
    // 20 pixels into the dark side the strong blur carries more light in
    // than the soft one (Gaussian with standard deviation 28 against 12).
    const int softAt20 = at(soft, 100, 50).red();
    const int secureAt20 = at(secure, 100, 50).red();
    EXPECT_GT(softAt20, 8);
    EXPECT_LT(softAt20, 40);
    EXPECT_GT(secureAt20, 45);
    EXPECT_LT(secureAt20, 90);
    // The edges of the patch do not fade: its own edge pixels extend it, so
    // the patch's top row is as dark as the image at its left end.
    EXPECT_TRUE(colourIs(soft, 61, 10, 0, 0, 0, 3));
    const QImage greyImage = filled(100, 100, QColor(90, 140, 200));
    const QImage flat = renderOk(greyImage, {blur({0, 0, 100, 100}, true), blur({10, 10, 30, 30}, false)});
    for (QPoint p : {QPoint(0, 0), QPoint(99, 99), QPoint(50, 0), QPoint(10, 39)})
        EXPECT_TRUE(colourIs(flat, p.x(), p.y(), 90, 140, 200, 1)) << p.x() << "," << p.y();
    // A patch less than 2 pixels high draws nothing.
    EXPECT_EQ(renderOk(edge, {blur({60, 10, 120, 1}, true)}), renderOk(edge, {}));
    // Partly outside the visible image: only the inside part is filtered.
    const QImage clipped = renderOk(edge, {blur({100, 50, 200, 200}, true)}, BackgroundStyle::solid(AnnotationColor::white));
    EXPECT_TRUE(colourIs(clipped, 48 + 150, 48 + 100 + 10, 255, 255, 255)) << "margin untouched";
    EXPECT_GT(at(clipped, 48 + 110, 48 + 60).red(), 40);
}

TEST(Renderer, PixellatePatches)
{
    const QImage board = checkerboard(64, 64);
    const auto pix = [](qint64 block) {
        return el(E::Pixelate{{Shape::rectangle, {8, 8, 40, 40}, {}}, block});
    };
    struct Case {
        qint64 blockSize;
        int cell;
    } cases[] = {{1, 4}, {4, 4}, {5, 5}, {6, 6}, {12, 12}};
    for (const Case &c : cases) {
        const QImage out = renderOk(board, {pix(c.blockSize)});
        // Inside one cell every pixel is the same grey; the next cell starts
        // after `cell` pixels from the patch corner.
        const QColor first = at(out, 8, 8);
        for (int y = 8; y < 8 + c.cell; ++y)
            for (int x = 8; x < 8 + c.cell; ++x) ASSERT_EQ(at(out, x, y), first) << c.blockSize << " " << x << "," << y;
        EXPECT_NEAR(first.red(), 128, 30) << c.blockSize;
        // Outside the patch the board is untouched.
        EXPECT_EQ(at(out, 4, 4), at(board, 4, 4));
        EXPECT_EQ(at(out, 50, 50), at(board, 50, 50));
    }
    // Block size 1 gives scale 4, not a no-op: odd cells of a 1-pixel board average evenly.
    const QImage four = renderOk(board, {pix(1)});
    EXPECT_EQ(at(four, 9, 8), at(four, 8, 9));
}

TEST(Renderer, PatchesShowTheBaseImageAndElementOrder)
{
    const QImage white = filled(200, 100, Qt::white);
    const auto arrow = el(E::Line{{20, 50}, {180, 50}}, kRed, StrokeWidth::thick);
    const auto blur = el(E::Blur{{Shape::rectangle, {60, 20, 80, 60}, {}}, true});
    const QImage hidden = renderOk(white, {arrow, blur});
    EXPECT_TRUE(colourIs(hidden, 100, 50, 255, 255, 255)) << "the blur shows the base image without the line";
    EXPECT_TRUE(colourIs(hidden, 30, 50, 255, 0, 0));
    const QImage over = renderOk(white, {blur, arrow});
    EXPECT_TRUE(colourIs(over, 100, 50, 255, 0, 0));
}

TEST(Renderer, CropMovesElementsWithTheImage)
{
    const QImage white = filled(100, 100, Qt::white);
    const auto square = el(E::Rectangle{{40, 40, 10, 10}, true}, kBlue);
    const QImage cropped = renderOk(white, {square}, BackgroundStyle::none(), CGRectCodable(30, 30, 50, 50));
    EXPECT_EQ(cropped.size(), QSize(50, 50));
    EXPECT_TRUE(colourIs(cropped, 15, 15, 0, 0, 255));
    EXPECT_TRUE(colourIs(cropped, 5, 5, 255, 255, 255));
    const QImage withMargin = renderOk(white, {square}, BackgroundStyle::solid(AnnotationColor::black),
                                       CGRectCodable(30, 30, 50, 50));
    EXPECT_TRUE(colourIs(withMargin, 48 + 15, 48 + 15, 0, 0, 255));

    // A crop reaching past the image's top-left corner keeps the elements on
    // their content: the square at (40, 40) stays at (40, 40) of the pixels.
    QImage marked = white.copy();
    QPainter(&marked).fillRect(40, 40, 10, 10, Qt::green);
    const QImage past = renderOk(marked, {square}, BackgroundStyle::none(), CGRectCodable(-20, -20, 80, 80));
    EXPECT_EQ(past.size(), QSize(60, 60));
    EXPECT_TRUE(colourIs(past, 45, 45, 0, 0, 255)) << "over the green square it covers";
    EXPECT_TRUE(colourIs(past, 52, 45, 255, 255, 255));
}

TEST(Renderer, FailuresAndSourceUntouched)
{
    AnnotationDocument doc(QSizeF(50, 50));
    EXPECT_EQ(render(QImage(), doc, BackgroundStyle::none()).error(), AnnotationRenderer::RenderError::imageFailed);
    doc.cropRect = CGRectCodable(100, 100, 20, 20);
    const QImage image = edgeImage(50, 50);
    EXPECT_EQ(render(image, doc, BackgroundStyle::none()).error(), AnnotationRenderer::RenderError::imageFailed);
    doc.cropRect = CGRectCodable(qQNaN(), 0, 20, 20);
    EXPECT_EQ(render(image, doc, BackgroundStyle::none()).error(), AnnotationRenderer::RenderError::imageFailed);

    const QImage before = image.copy();
    doc.cropRect.reset();
    doc.elements = {el(E::Blur{{Shape::rectangle, {0, 0, 50, 50}, {}}, true}),
                    el(E::Pixelate{{Shape::ellipse, {0, 0, 50, 50}, {}}, 8}),
                    el(E::Rectangle{{5, 5, 20, 20}, true})};
    const auto out = render(image, doc, BackgroundStyle::gradient(AnnotationColor::black, AnnotationColor::white));
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(image, before);
    EXPECT_NE(out->constBits(), image.constBits());
}
