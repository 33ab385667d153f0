/*
 * Builds a picture that resembles a report window, puts annotations of many kinds on it and
 * renders the editor to an image. The elements go straight into the document through the
 * controller, without mouse input, and the view is then shown and laid out before it is grabbed.
 * The checks are coarse colour counts instead of a comparison with a stored picture, so small
 * differences in fonts or smoothing do not matter.
 */
#include "EditorTestSupport.h"
#include "imageeditor/ImageEditorCanvas.h"
#include "imageeditor/ImageEditorView.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// A window-like picture to annotate.
QImage desktopPicture()
{
    QImage image(1600, 900, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(246, 247, 249));
    QPainter p(&image);
    p.fillRect(0, 0, 1600, 70, QColor(52, 58, 70));
    p.fillRect(0, 70, 300, 830, QColor(232, 235, 240));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(26);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(30, 46, QStringLiteral("Quarterly report — draft"));
    p.setPen(QColor(40, 40, 40));
    // Baselines run from y = 130 to 130 + 13 * 52 = 806, so the last row still lies inside the 900
    // pixel high picture.
    for (int i = 0; i < 14; ++i)
        p.drawText(340, 130 + i * 52, QStringLiteral("Row %1   Revenue %2   Customer %3@example.com").arg(i + 1).arg(1000 + i * 37).arg(i));
    return image;
}

// Wraps a kind into an element with an id of its own, so two elements with equal contents remain
// distinct.
AnnotationElement make(AnnotationElement::Kind kind, RGBAColor color, StrokeWidth width = StrokeWidth::medium)
{
    return AnnotationElement{QUuid::createUuid(), std::move(kind), color, width};
}

}  // namespace

// Every element kind on the canvas at once; kept as the editor's picture in
// the documentation when VELLUMARK_EDITOR_SCREENSHOT names a file.
TEST(ImageEditorView, ShowsEveryElementKindOnTheCanvas)
{
    // The view keeps using the host it is given, so the host is declared first and destroyed last.
    RecordingHost host;
    ImageEditorView view(ImageEditorSession::fromImage(QStringLiteral("/tmp/Quarterly.png"), desktopPicture()), &host);
    const RGBAColor red{0.92, 0.25, 0.25, 1}, blue = rgba(AnnotationColor::accentBlue);
    using E = AnnotationElement;
    using Shape = AnnotationRegion::Shape;
    AnnotationElement text = make(E::Text{{700, 60}, QStringLiteral("Check these numbers"), TextStyle{}}, red);
    // The kind is a variant; the text is built outside the change so that its style can be turned
    // by 8 degrees before it is added.
    std::get<E::Text>(text.kind).style.rotationDegrees = 8;
    view.controller().applyDocumentChange([&](AnnotationDocument &d) {
        d.add(make(E::Arrow{{1250, 420}, {1010, 300}}, red, StrokeWidth::thick));
        d.add(make(E::Line{{340, 860}, {900, 860}}, blue));
        d.add(make(E::Rectangle{{330, 290, 420, 70}, false}, red));
        d.add(make(E::Rectangle{{1380, 760, 160, 80}, true}, rgba(AnnotationColor::accentGreen)));
        d.add(make(E::Ellipse{{320, 500, 300, 90}}, blue));
        d.add(make(E::Pencil{{{1300, 560}, {1340, 520}, {1390, 580}, {1440, 510}, {1500, 590}}}, rgba(AnnotationColor::accentPurple)));
        // The band from y = 400 to 444 lies over the seventh row, whose baseline is 130 + 6 * 52 =
        // 442.
        d.add(make(E::Highlighter{{Shape::rectangle, {330, 400, 520, 44}, {}}}, rgba(AnnotationColor::accentYellow), StrokeWidth::thick));
        d.add(make(E::Counter{{300, 318}, 1, CounterStyle::arabic}, red));
        d.add(make(E::Counter{{300, 545}, 2, CounterStyle::arabic}, red));
        d.add(make(E::Spotlight{{Shape::rectangle, {1000, 620, 300, 120}, {}}}, RGBAColor{0.07, 0.08, 0.10, 1}));
        d.add(make(E::Blur{{Shape::rectangle, {850, 150, 330, 40}, {}}, false}, red));
        d.add(make(E::Pixelate{{Shape::ellipse, {850, 700, 330, 110}, {}}, 12}, red));
        d.add(text);
    });
    view.controller().selectTool(AnnotationTool::text);
    view.resize(1180, 720);
    view.show();
    // Layout work waits in the event queue after show(), and a grab before it has run could catch
    // unplaced widgets.
    GuiStallProbe::runPostedEvents();  // laid out
    const QImage shot = view.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(view.controller().document().elements.size(), 13);

    // The canvas shows the marks: the arrow's red and the selection handle's accent.
    const QImage canvas = view.canvas()->grab().toImage();
    int reds = 0, accents = 0;
    // Every second pixel in both directions is looked at, a quarter of the total, so 50 hits stand
    // for roughly 200 pixels.
    for (int y = 0; y < canvas.height(); y += 2)
        for (int x = 0; x < canvas.width(); x += 2) {
            const QColor c = canvas.pixelColor(x, y);
            // Each condition adds 0 or 1. The red used above is about (235, 64, 64) in bytes, well
            // within these limits even after slight blending.
            reds += c.red() > 200 && c.green() < 90 && c.blue() < 90;
            accents += c.red() < 50 && c.green() > 90 && c.green() < 130 && c.blue() > 200;
        }
    EXPECT_GT(reds, 50);
    EXPECT_GT(accents, 5);
    if (const QString out = qEnvironmentVariable("VELLUMARK_EDITOR_SCREENSHOT"); !out.isEmpty()) shot.save(out);
}
