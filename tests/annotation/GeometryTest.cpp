// Hit testing, crop geometry and quarter turns, with the worked examples.
#include "annotation/AnnotationDocument.h"
#include "annotation/CropGeometry.h"
#include "annotation/QuarterTurns.h"

#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using E = AnnotationElement;

// Every element gets a fresh id and the same opaque red, so the cases differ only in kind and
// width.
AnnotationElement element(E::Kind kind, StrokeWidth width = StrokeWidth::medium)
{
    return AnnotationElement{QUuid::createUuid(), std::move(kind), RGBAColor{1, 0, 0, 1}, width};
}

// The points matter for freehand shapes only; the rectangle and ellipse cases leave them empty.
AnnotationRegion region(AnnotationRegion::Shape shape, CGRectCodable rect, QList<AnnotationPoint> points = {})
{
    return AnnotationRegion{shape, rect, points};
}

// All three style flags are off, so size and rotation alone vary between the text cases.
TextStyle dejaVu(double size, double degrees)
{
    return TextStyle{QStringLiteral("DejaVu Sans"), size, false, false, false, degrees};
}

// The tolerance of 0.01 lets expected values be written with two decimals: 177.78 stands for
// 177.777…, which is about 0.002 away.
void expectRectNear(const QRectF &actual, const QRectF &expected, double eps = 0.01)
{
    EXPECT_NEAR(actual.x(), expected.x(), eps);
    EXPECT_NEAR(actual.y(), expected.y(), eps);
    EXPECT_NEAR(actual.width(), expected.width(), eps);
    EXPECT_NEAR(actual.height(), expected.height(), eps);
}

}  // namespace

TEST(HitTest, ElementsByKind)
{
    using Shape = AnnotationRegion::Shape;
    // The reach of an arrow is tolerance plus stroke width, limit included: 8 + 8 = 16 for thick
    // and 8 + 2 = 10 for thin. Past the tip it is a straight distance to the end point, so (106,
    // 8) is √(36 + 64) = 10 away and hits, while (107, 8) is about 10.6 away and misses.
    const auto thick = element(E::Arrow{{0, 0}, {100, 0}}, StrokeWidth::thick);
    const auto thin = element(E::Arrow{{0, 0}, {100, 0}}, StrokeWidth::thin);
    // A line without length acts as a point. At medium width the reach is 8 + 4 = 12, so y = 62
    // hits and 62.5 does not.
    const auto dotLine = element(E::Line{{50, 50}, {50, 50}});
    // Grown by the tolerance of 8, the box runs from 2 to 118 across and from 2 to 68 down. The
    // left and top limits belong to it, the right and bottom ones do not, and the stroke width
    // adds nothing.
    const auto outline = element(E::Rectangle{{10, 10, 100, 50}, false});
    // An ellipse element is tested by its bounding rectangle, unlike the ellipse regions below,
    // which follow the curve.
    const auto ellipse = element(E::Ellipse{{0, 0, 100, 100}});
    const auto pencil = element(E::Pencil{{{0, 0}, {100, 0}, {100, 100}}}, StrokeWidth::thick);
    // A single point reaches 8, the tolerance alone, even though the stroke is thick: 18 is 8 away
    // and hits, 19 is 9 away and misses.
    const auto dot = element(E::Pencil{{{10, 10}}}, StrokeWidth::thick);
    // With no points there is nothing to measure to, so even a tolerance of 100 must not give a
    // hit.
    const auto empty = element(E::Pencil{{}});
    const auto counterEl = element(E::Counter{{0, 0}, 1, CounterStyle::arabic}, StrokeWidth::thick);
    // A freehand region is measured from its points and not from its rectangle, which grown by 8
    // would end at y = 9. The reach is 10 + 8 = 18 for this thin stroke and for the medium
    // one-point region alike.
    const auto blurFree = element(E::Blur{region(Shape::freehand, {0, 0, 100, 1}, {{0, 0}, {100, 0}}), false},
                                  StrokeWidth::thin);
    const auto blurDot = element(E::Blur{region(Shape::freehand, {0, 0, 1, 1}, {{0, 0}}), true});
    // The rectangle has no width, so at tolerance 0 the ellipse has no inside and its radius of 0
    // must not be divided by. A tolerance of 1 gives it a positive width and the centre hits.
    const auto flatEllipse = element(E::Highlighter{region(Shape::ellipse, {50, 0, 0, 100})});
    // The centre is (50, 25) and the radii are 50 and 25. For (99, 25) the sum is 0.98² = 0.96,
    // which is inside; for (95, 45) it is 0.81 + 0.64 = 1.45, outside the curve though within the
    // rectangle.
    const auto spotEllipse = element(E::Spotlight{region(Shape::ellipse, {0, 0, 100, 50})});
    // Grown by 8 the region runs from -8 to 18, with -8 inside and 18 outside.
    const auto pixRect = element(E::Pixelate{region(Shape::rectangle, {0, 0, 10, 10}), 8});

    struct Case {
        // Points at one of the locals above, which outlive the table; several cases share an
        // element.
        const AnnotationElement *e;
        QPointF p;
        double tol;
        bool hit;
        const char *why;
    } cases[] = {
        {&thick, {50, 16}, 8, true, "thick arrow: 16 from the shaft"},
        {&thick, {50, 16.1}, 8, false, "thick arrow: beyond 16"},
        {&thin, {50, 10}, 8, true, "thin arrow: 10 from the shaft"},
        {&thin, {50, 10.5}, 8, false, "thin arrow: beyond 10"},
        {&thin, {109, 0}, 8, true, "beyond the tip measured to the tip"},
        {&thin, {106, 8}, 8, true, "beyond the tip, diagonal 10"},
        {&thin, {107, 8}, 8, false, "beyond the tip, diagonal > 10"},
        {&dotLine, {50, 62}, 8, true, "line with start = end: within tol + w"},
        {&dotLine, {50, 62.5}, 8, false, "line with start = end: beyond"},
        {&outline, {60, 35}, 8, true, "unfilled rectangle hit at its centre"},
        {&outline, {2, 2}, 8, true, "grown rectangle: left/top edge belongs"},
        {&outline, {118, 30}, 8, false, "grown rectangle: right edge does not"},
        {&outline, {50, 68}, 8, false, "grown rectangle: bottom edge does not"},
        {&ellipse, {1, 1}, 0, true, "ellipse hit in the corner of its rectangle"},
        {&pencil, {108, 50}, 8, true, "pencil second segment"},
        {&pencil, {50, 50}, 8, false, "pencil inside the bend"},
        {&dot, {18, 10}, 8, true, "one-point pencil: tolerance alone"},
        {&dot, {19, 10}, 8, false, "one-point pencil: width does not count"},
        {&empty, {0, 0}, 100, false, "pencil without points"},
        {&counterEl, {23, 0}, 8, true, "counter 23 away"},
        {&counterEl, {0, 25}, 8, false, "counter 25 away"},
        {&blurFree, {50, 18}, 8, true, "freehand region 18 from the path"},
        {&blurFree, {50, 18.5}, 8, false, "freehand region beyond 18 whatever the width"},
        {&blurDot, {0, 18}, 8, true, "one-point freehand region"},
        {&flatEllipse, {50, 50}, 0, false, "collapsed ellipse without tolerance"},
        {&flatEllipse, {50, 50}, 1, true, "collapsed ellipse grown by a positive tolerance"},
        {&spotEllipse, {99, 25}, 0, true, "ellipse region near its right end"},
        {&spotEllipse, {95, 45}, 0, false, "ellipse region outside the curve"},
        {&pixRect, {-8, -8}, 8, true, "rectangle region grown"},
        {&pixRect, {18, 5}, 8, false, "rectangle region max edge"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.e->contains(c.p, c.tol), c.hit) << c.why;

    // Start and end coincide, so there is no direction to project onto and the distance is the one
    // to the point: a 3-4-5 triangle gives 5.
    EXPECT_DOUBLE_EQ(distanceToSegment(QPointF(3, 4), QPointF(0, 0), QPointF(0, 0)), 5);
    EXPECT_DOUBLE_EQ(distanceToSegment(QPointF(5, -3), QPointF(0, 0), QPointF(10, 0)), 3);
}

TEST(HitTest, RotatedTextTurnsAboutItsCentre)
{
    const TextStyle style = dejaVu(20, 90);
    const QString value = QStringLiteral("A wide text line");
    const QSizeF size = style.measure(value);
    // The checks below tell the upright box from the flat one only if the text is clearly wider
    // than high. Otherwise a point half a width from the centre could lie in both.
    ASSERT_GT(size.width(), 3 * size.height());
    const auto text = element(E::Text{{0, 0}, value, style});
    // The origin is the top-left corner of the unturned box, so half the measured size leads to
    // the centre.
    const QPointF c(size.width() / 2, size.height() / 2);
    // Turned by 90°, the box stands upright about its centre.
    EXPECT_TRUE(text.contains(c + QPointF(0, size.width() / 2 - 2), 0));
    // Sideways the upright box reaches only half the text height, far less than half its width.
    EXPECT_FALSE(text.contains(c + QPointF(size.width() / 2 - 2, 0), 0));
    // Just inside the upper right corner of the upright box, one pixel from both edges.
    EXPECT_TRUE(text.contains(c + QPointF(size.height() / 2 - 1, -size.width() / 2 + 1), 0));
    EXPECT_FALSE(text.contains(c + QPointF(size.height() / 2 + 1, 0), 0));
    // Unturned, the same points swap roles.
    const auto flat = element(E::Text{{0, 0}, value, dejaVu(20, 0)});
    EXPECT_FALSE(flat.contains(c + QPointF(0, size.width() / 2 - 2), 0));
    EXPECT_TRUE(flat.contains(c + QPointF(size.width() / 2 - 2, 0), 0));
    // An empty text is measured as "Text".
    const auto empty = element(E::Text{{0, 0}, QString(), dejaVu(20, 0)});
    // The point is one pixel inside the right edge of the word "Text". Measuring with the turned
    // style is fine, because measure gives the unturned size.
    EXPECT_TRUE(empty.contains(QPointF(style.measure(QStringLiteral("Text")).width() - 1, 1), 0));
}

TEST(HitTest, TopmostElementWins)
{
    AnnotationDocument doc(QSizeF(200, 200));
    const auto lower = element(E::Rectangle{{0, 0, 100, 100}, true});
    const auto upper = element(E::Ellipse{{50, 50, 100, 100}});
    doc.add(lower);
    doc.add(upper);
    // (75, 75) lies in both elements, and the one added later is on top and must win. (10, 10) is
    // well clear of the upper one, whose rectangle starts at 50.
    EXPECT_EQ(doc.hitTest(QPointF(75, 75)), upper.id);
    EXPECT_EQ(doc.hitTest(QPointF(10, 10)), lower.id);
    EXPECT_FALSE(doc.hitTest(QPointF(190, 10)).has_value());
}

TEST(CropGeometry, HitTestStartsTheRightGesture)
{
    // The rectangle spans 100 to 300 across and 100 to 200 down, so with a tolerance of 10 a point
    // such as (200, 103) is in the top band while (200, 150) is in no band.
    const QRectF r(100, 100, 200, 100);
    const double tol = 10;
    struct Case {
        std::optional<QRectF> rect;
        // Edge handles exist only with the free aspect. With a locked one, a point in the top band
        // moves the rectangle when inside it and starts a new one when outside.
        CropAspect aspect;
        QPointF p;
        // The mode carries what the gesture needs later: the starting point for a new rectangle,
        // the original rectangle and grab point for a move, the handle and original rectangle for
        // a resize.
        CropDragMode expected;
        const char *why;
    } cases[] = {
        {std::nullopt, CropAspect::free, {5, 5}, {CropDragMode::Create{{5, 5}}}, "no rectangle"},
        {QRectF(10, 10, 0, 50), CropAspect::free, {10, 20}, {CropDragMode::Create{{10, 20}}}, "empty rectangle"},
        {r, CropAspect::free, {200, 103}, {CropDragMode::Resize{CropHandle::top, r}}, "inside top edge, free"},
        {r, CropAspect::square, {200, 103}, {CropDragMode::Move{r, {200, 103}}}, "inside top edge, locked"},
        {r, CropAspect::square, {200, 97}, {CropDragMode::Create{{200, 97}}}, "outside top edge, locked"},
        {r, CropAspect::free, {200, 97}, {CropDragMode::Resize{CropHandle::top, r}}, "outside top edge, free"},
        {r, CropAspect::free, {105, 104}, {CropDragMode::Resize{CropHandle::topLeft, r}}, "corner before edge"},
        {r, CropAspect::sixteenNine, {296, 197}, {CropDragMode::Resize{CropHandle::bottomRight, r}}, "corner locked"},
        {r, CropAspect::free, {200, 199}, {CropDragMode::Resize{CropHandle::bottom, r}}, "bottom edge"},
        {r, CropAspect::free, {101, 150}, {CropDragMode::Resize{CropHandle::left, r}}, "left edge"},
        {r, CropAspect::free, {305, 150}, {CropDragMode::Resize{CropHandle::right, r}}, "right edge"},
        {r, CropAspect::free, {200, 150}, {CropDragMode::Move{r, {200, 150}}}, "inside"},
        {QRectF(0, 0, 20, 100), CropAspect::free, {10, 2}, {CropDragMode::Move{QRectF(0, 0, 20, 100), {10, 2}}},
         "narrow: top band empty"},
        {QRectF(0, 0, 100, 20), CropAspect::free, {1, 8}, {CropDragMode::Resize{CropHandle::topLeft, QRectF(0, 0, 100, 20)}},
         "short: corner still works"},
        {QRectF(0, 0, 100, 20), CropAspect::free, {-2, 10}, {CropDragMode::Create{{-2, 10}}}, "short: left band empty"},
    };
    // Corners are tested before edges, and an edge band stops one tolerance short of each corner.
    // At a width of 20 the top band would run from 0 + 10 to 20 - 10, so it is empty and (10, 2)
    // becomes a move.
    for (const Case &c : cases) EXPECT_EQ(CropHandles::hitTest(c.rect, c.aspect, c.p, tol), c.expected) << c.why;

    EXPECT_EQ(CropHandles::positions(r, CropAspect::free).size(), 8);
    const auto locked = CropHandles::positions(r, CropAspect::square);
    EXPECT_EQ(locked.size(), 4);
    // y grows downwards, so the bottom left corner of the rectangle is (100, 200).
    EXPECT_EQ(locked.value(CropHandle::bottomLeft), QPointF(100, 200));
    EXPECT_EQ(CropHandles::positions(r, CropAspect::free).value(CropHandle::right), QPointF(300, 150));
    EXPECT_TRUE(isCorner(CropHandle::bottomLeft));
    EXPECT_FALSE(isCorner(CropHandle::left));
}

TEST(CropGeometry, DragsFitsAndMinimums)
{
    // Every drag is limited to these bounds, so the edges to watch for in the expected values are
    // 0, 1000 and 800.
    const QRectF bounds(0, 0, 1000, 800);
    const QRectF o(100, 100, 200, 100);
    struct Case {
        // A mode keeps the rectangle from the start of the drag, so each result follows from that
        // state and the current pointer alone.
        CropDragMode mode;
        CropAspect aspect;
        // The pointer may lie outside the bounds. A move from (150, 150) to (1500, 150) would put
        // the left edge at 1450, and the limit brings it back to 1000 - 200 = 800.
        QPointF p;
        // Free resizing keeps at least 8 per side: dragging the top edge to 195 stops it at 200 -
        // 8 = 192. A locked ratio goes before that floor, so a 16:9 rectangle 8 wide is only 4.5
        // high.
        QRectF expected;
        const char *why;
    } cases[] = {
        {{CropDragMode::Create{{100, 100}}}, CropAspect::square, {400, 200}, {100, 100, 100, 100}, "square create"},
        {{CropDragMode::Create{{100, 100}}}, CropAspect::sixteenNine, {400, 200}, {100, 100, 177.78, 100}, "16:9"},
        {{CropDragMode::Create{{100, 100}}}, CropAspect::fourThree, {260, 100}, {100, 100, 160, 120}, "no dy"},
        {{CropDragMode::Create{{100, 100}}}, CropAspect::free, {100, 100}, {100, 100, 0, 0}, "a click"},
        {{CropDragMode::Create{{900, 700}}}, CropAspect::free, {1200, 600}, {900, 600, 100, 100}, "free room"},
        {{CropDragMode::Create{{900, 100}}}, CropAspect::square, {1100, 400}, {900, 100, 100, 100}, "locked room"},
        {{CropDragMode::Create{{100, 100}}}, CropAspect::free, {40, 30}, {40, 30, 60, 70}, "dragging up-left"},
        {{CropDragMode::Move{o, {150, 150}}}, CropAspect::free, {1500, 150}, {800, 100, 200, 100}, "move past right"},
        {{CropDragMode::Move{o, {150, 150}}}, CropAspect::free, {0, 0}, {0, 0, 200, 100}, "move past top-left"},
        {{CropDragMode::Move{QRectF(0, 0, 1200, 100), {10, 10}}}, CropAspect::free, {50, 10}, {-200, 0, 1200, 100},
         "larger than bounds ends flush"},
        {{CropDragMode::Resize{CropHandle::top, o}}, CropAspect::free, {0, 195}, {100, 192, 200, 8}, "top min"},
        {{CropDragMode::Resize{CropHandle::top, o}}, CropAspect::free, {0, -50}, {100, 0, 200, 200}, "top bound"},
        {{CropDragMode::Resize{CropHandle::bottom, o}}, CropAspect::free, {0, 900}, {100, 100, 200, 700}, "bottom"},
        {{CropDragMode::Resize{CropHandle::left, o}}, CropAspect::free, {500, 0}, {292, 100, 8, 100}, "left min"},
        {{CropDragMode::Resize{CropHandle::right, o}}, CropAspect::free, {2000, 0}, {100, 100, 900, 100}, "right"},
        {{CropDragMode::Resize{CropHandle::bottomRight, o}}, CropAspect::free, {50, 50}, {100, 100, 8, 8},
         "corner never flips"},
        {{CropDragMode::Resize{CropHandle::bottomRight, o}}, CropAspect::free, {1100, 900}, {100, 100, 900, 700},
         "corner room"},
        {{CropDragMode::Resize{CropHandle::topLeft, o}}, CropAspect::square, {0, 50}, {150, 50, 150, 150},
         "locked corner"},
        {{CropDragMode::Resize{CropHandle::topRight, o}}, CropAspect::sixteenNine, {50, 0}, {100, 195.5, 8, 4.5},
         "16:9 below the floor"},
        {{CropDragMode::Resize{CropHandle::bottomLeft, o}}, CropAspect::square, {-500, 1000}, {0, 100, 300, 300},
         "locked corner scaled into room"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // For the locked top-left corner the fixed point is (300, 200). The pointer at (0, 50)
        // asks for 300 by 150, the square takes the smaller side, and the result starts at (150,
        // 50). For the bottom-left case the fixed point is (300, 100) and there is room for 300 to
        // the left, so a wish for 800 shrinks to 300.
        expectRectNear(c.mode.apply(c.aspect, c.p, bounds), c.expected);
    }

    // The largest square in 400 by 200 has side 200 and is centred: (400 - 200) / 2 = 100.
    expectRectNear(fit(CropAspect::square, QRectF(0, 0, 400, 200)), QRectF(100, 0, 200, 200));
    expectRectNear(fit(CropAspect::sixteenNine, QRectF(0, 0, 400, 200)), QRectF(22.22, 0, 355.56, 200));
    // Here the width is the limit: 100 · 3 / 4 = 75 high, with (400 - 75) / 2 = 162.5 above it.
    expectRectNear(fit(CropAspect::fourThree, QRectF(0, 0, 100, 400)), QRectF(0, 162.5, 100, 75));
    EXPECT_EQ(fit(CropAspect::free, QRectF(0, 0, 400, 200)), QRectF(0, 0, 400, 200));
    // A rectangle without width cannot hold any ratio and comes back unchanged.
    EXPECT_EQ(fit(CropAspect::square, QRectF(5, 5, 0, 200)), QRectF(5, 5, 0, 200));
    EXPECT_EQ(cropAspectFromRaw(QStringLiteral("sixteenNine")), CropAspect::sixteenNine);
    // The raw value is the enum spelling; a label such as "16:9" is not accepted.
    EXPECT_FALSE(cropAspectFromRaw(QStringLiteral("16:9")).has_value());
}

TEST(QuarterTurns, PointsRectsAndAngles)
{
    // In a 400 by 300 image a clockwise turn maps (x, y) to (300 - y, x), here (280, 10). The
    // other direction maps it to (y, 400 - x), here (20, 390).
    EXPECT_EQ(rotatePointQuarterTurn(QPointF(10, 20), true, 400, 300), QPointF(280, 10));
    EXPECT_EQ(rotatePointQuarterTurn(QPointF(10, 20), false, 400, 300), QPointF(20, 390));
    // The new left edge comes from the old bottom edge: 300 - 20 - 50 = 230. Width and height
    // change places.
    EXPECT_EQ(rotateRectQuarterTurn(QRectF(10, 20, 100, 50), true, 400, 300), QRectF(230, 10, 50, 100));
    EXPECT_EQ(rotateRectQuarterTurn(QRectF(10, 20, 100, 50), false, 400, 300), QRectF(20, 290, 50, 100));

    // Four clockwise turns bring every element back.
    const QList<AnnotationElement> elements = {
        element(E::Arrow{{10, 20}, {30, 40}}),
        element(E::Rectangle{{10, 20, 100, 50}, true}),
        element(E::Ellipse{{1, 2, 3, 4}}),
        element(E::Pencil{{{1, 2}, {3, 4}}}),
        element(E::Counter{{10, 20}, 4, CounterStyle::roman}),
        element(E::Highlighter{region(AnnotationRegion::Shape::freehand, {1, 2, 30, 40}, {{1, 2}, {31, 42}})}),
        element(E::Blur{region(AnnotationRegion::Shape::ellipse, {1, 2, 30, 40}), true}),
        element(E::Pixelate{region(AnnotationRegion::Shape::rectangle, {1, 2, 30, 40}), 9}),
        element(E::Text{{40, 50}, QStringLiteral("Turn me"), dejaVu(18, 350)}),
    };
    QList<AnnotationElement> turned = elements;
    double W = 400, H = 300;
    for (int i = 0; i < 4; ++i) {
        turned = rotateElementsQuarterTurn(turned, true, W, H);
        // Each turn swaps the sides of the image, so the next one must be given the swapped size.
        // With the old size the elements would not return to where they began.
        std::swap(W, H);
    }
    ASSERT_EQ(turned.size(), elements.size());
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (std::holds_alternative<E::Text>(elements[i].kind)) {
            const auto &a = std::get<E::Text>(elements[i].kind), &b = std::get<E::Text>(turned[i].kind);
            // A text's origin is worked out from its centre using measured sizes, so rounding may
            // leave a tiny difference. The other kinds are compared exactly.
            EXPECT_NEAR(a.origin.x, b.origin.x, 1e-9);
            EXPECT_NEAR(a.origin.y, b.origin.y, 1e-9);
            // 350 + 4 · 90 = 710, which wraps round to 350.
            EXPECT_DOUBLE_EQ(b.style.rotationDegrees, 350);
        } else {
            EXPECT_EQ(turned[i], elements[i]) << caseName(elements[i].kind).toStdString();
        }
    }
    const auto once = rotateElementsQuarterTurn(elements, true, 400, 300);
    EXPECT_EQ(std::get<E::Rectangle>(once[1].kind), (E::Rectangle{{230, 10, 50, 100}, true}));
    // Settings that are not geometry, such as the secure flag and the block size, must come
    // through a turn untouched.
    EXPECT_EQ(std::get<E::Blur>(once[6].kind).secure, true);
    EXPECT_EQ(std::get<E::Pixelate>(once[7].kind).blockSize, 9);
    // The id survives, so a selection stored by id still finds the element after a turn.
    EXPECT_EQ(once[4].id, elements[4].id);
    EXPECT_EQ(std::get<E::Counter>(once[4].kind), (E::Counter{{280, 10}, 4, CounterStyle::roman}));
    EXPECT_TRUE(rotateElementsQuarterTurn({}, false, 1, 1).isEmpty());

    struct Angle {
        double from;
        bool clockwise;
        // Angles wrap into the range from 0 up to but not including 360: 350 + 90 gives 80, 0 - 90
        // gives 270, and 270 + 90 gives 0.
        double to;
    } angles[] = {{350, true, 80}, {0, false, 270}, {90, true, 180}, {270, true, 0}};
    for (const Angle &a : angles) {
        const auto t = rotateElementsQuarterTurn({element(E::Text{{0, 0}, QStringLiteral("x"), dejaVu(12, a.from)})},
                                                 a.clockwise, 100, 100);
        EXPECT_DOUBLE_EQ(std::get<E::Text>(t[0].kind).style.rotationDegrees, a.to) << a.from;
    }
}

TEST(QuarterTurns, TextStaysOverItsContent)
{
    // The box turns about its centre, so the centre must follow the image:
    // after the turn it sits exactly where the old centre maps to.
    const TextStyle style = dejaVu(24, 0);
    const QString value = QStringLiteral("Label text");
    const QSizeF size = style.measure(value);
    const AnnotationPoint origin(50, 60);
    const QPointF centre(origin.x + size.width() / 2, origin.y + size.height() / 2);
    for (bool clockwise : {true, false}) {
        const auto turned =
            rotateElementsQuarterTurn({element(E::Text{origin, value, style})}, clockwise, 400, 300);
        const auto &t = std::get<E::Text>(turned[0].kind);
        // The unturned size serves for the new centre too, because a turn changes the origin and
        // the angle but leaves the text and its box as they are.
        const QPointF newCentre(t.origin.x + size.width() / 2, t.origin.y + size.height() / 2);
        const QPointF expected = rotatePointQuarterTurn(centre, clockwise, 400, 300);
        EXPECT_NEAR(newCentre.x(), expected.x(), 1e-9) << clockwise;
        EXPECT_NEAR(newCentre.y(), expected.y(), 1e-9) << clockwise;
        EXPECT_EQ(t.value, value);
    }
}

TEST(QuarterTurns, Images)
{
    QImage image(4, 3, QImage::Format_ARGB32_Premultiplied);
    // Each pixel gets its own colour, and the sides differ, so a mirrored or wrongly sized result
    // would show. Full alpha keeps the premultiplied values exact.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) image.setPixel(x, y, qRgba(x * 40, y * 80, 7, 255));
    for (int turns : {0, 4, -4}) {
        const auto same = rotateImageQuarterTurns(image, turns);
        ASSERT_TRUE(same.has_value());
        // Equal cache keys mean the same image data came back: a whole number of full turns makes
        // no new picture.
        EXPECT_EQ(same->cacheKey(), image.cacheKey()) << turns;
    }
    const auto cw = rotateImageQuarterTurns(image, 1);
    // Stops the test here if the result is empty, because the lines below dereference it.
    ASSERT_TRUE(cw.has_value());
    EXPECT_EQ(cw->size(), QSize(3, 4));
    // Pixel (x, y) moves to (H − 1 − y, x).
    EXPECT_EQ(cw->pixel(2, 0), image.pixel(0, 0));
    EXPECT_EQ(cw->pixel(0, 3), image.pixel(3, 2));
    const auto ccw = rotateImageQuarterTurn(image, false);
    // A negative count turns the other way, so -1 must equal a single counterclockwise turn.
    EXPECT_EQ(*ccw, *rotateImageQuarterTurns(image, -1));
    // Counterclockwise, pixel (x, y) moves to (y, W − 1 − x), so the top left one lands at (0, 4 -
    // 1) = (0, 3).
    EXPECT_EQ(ccw->pixel(0, 3), image.pixel(0, 0));
    QImage back = image;
    for (int i = 0; i < 4; ++i) back = *rotateImageQuarterTurn(back, true);
    EXPECT_EQ(back, image);
    // A null image gives no result, whether it is turned once or by a count.
    EXPECT_FALSE(rotateImageQuarterTurn(QImage(), true).has_value());
    EXPECT_FALSE(rotateImageQuarterTurns(QImage(), 2).has_value());
}
