// Pinned images under the test desktop: cascade, zoom by the wheel within
// the limits, Escape, copy and close.
#include "OverlayTestSupport.h"
#include "capture/PinnedImageController.h"
#include "platform/x11/X11OverlaySupport.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

QImage picture(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(qRgb(30, 160, 90));
    return image;
}

struct Pins : ::testing::Test {
    TestMonitors monitors;
    PinnedImageController controller;
    void SetUp() override
    {
        ASSERT_TRUE(monitors.ok);
        xdo({"mousemove", "400", "400"});  // the pins go to the left monitor
    }
    QRect centred(QSize s) const
    {
        const QRect v = monitors.left.pixelFrame;  // no panels: the usable area is the monitor
        return QRect(qRound(v.center().x() + 0.5 - s.width() / 2.0), qRound(v.center().y() + 0.5 - s.height() / 2.0),
                     s.width(), s.height());
    }
};

TEST_F(Pins, CascadeAndStartOverWhenAllAreClosed)
{
    for (int i = 0; i < 3; ++i) controller.pin(picture({400, 300}), 1.0);
    ASSERT_EQ(controller.panels().size(), 3u);
    const QRect first = centred({400, 300});
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(waitFor([&] { return controller.panels()[i]->geometry() == first.translated(24 * i, 24 * i); }))
            << i << ": " << controller.panels()[i]->geometry().x() << "," << controller.panels()[i]->geometry().y();
    for (auto *p : controller.panels()) {
        EXPECT_TRUE(waitFor([&] { return x11overlay::isViewable(static_cast<uint32_t>(p->winId())); }));
        EXPECT_TRUE(waitFor([&] { return windowDesktop(static_cast<uint32_t>(p->winId())) == 0xFFFFFFFFu; }))
            << "on every desktop";
    }

    while (!controller.panels().empty()) controller.closePanel(controller.panels().front());
    controller.pin(picture({400, 300}), 1.0);
    EXPECT_TRUE(waitFor([&] { return controller.panels()[0]->geometry() == first; }));
    // A large capture is shrunk to 0.6 of the usable area; scale 2 halves a pin's size.
    controller.pin(picture({3000, 1000}), 1.0);
    EXPECT_EQ(controller.panels()[1]->size(), QSize(1152, 384));
    controller.pin(picture({100, 40}), 2.0);
    EXPECT_EQ(controller.panels()[2]->size(), QSize(50, 20));
}

TEST_F(Pins, WheelZoomsAroundTheCentreWithinLimits)
{
    controller.pin(picture({400, 200}), 1.0);
    PinnedImagePanel *pin = controller.panels().front();
    ASSERT_TRUE(waitFor([&] { return x11overlay::isViewable(static_cast<uint32_t>(pin->winId())); }));
    ASSERT_TRUE(waitFor([&] { return pin->geometry() == centred({400, 200}); }));
    const QPoint centre = pin->geometry().center();
    ASSERT_TRUE(xdo({"mousemove", QString::number(centre.x()), QString::number(centre.y())}));
    // One wheel notch up: × 1.1; one down: × 0.9.
    ASSERT_TRUE(xdo({"click", "4"}));
    ASSERT_TRUE(waitFor([&] { return pin->size() == QSize(440, 220); })) << pin->width();
    EXPECT_LE(std::abs(pin->geometry().center().x() - centre.x()), 1);
    ASSERT_TRUE(xdo({"click", "5"}));
    ASSERT_TRUE(waitFor([&] { return pin->size() == QSize(396, 198); })) << pin->width();

    // Growing stops at the usable area; shrinking at a 60-point short side.
    for (int i = 0; i < 40; ++i) pin->onZoom(1.5);
    EXPECT_EQ(pin->width(), 1920);  // the usable width; each step rounds to whole points
    EXPECT_NEAR(pin->height(), 960, 2);
    for (int i = 0; i < 40; ++i) pin->onZoom(0.5);
    EXPECT_EQ(pin->height(), 60);
    EXPECT_NEAR(pin->width(), 120, 3);

    // A pin smaller than 60 points grows on its first scroll, whatever the direction.
    controller.pin(picture({100, 40}), 2.0);
    PinnedImagePanel *small = controller.panels().back();
    small->onZoom(0.9);
    EXPECT_EQ(small->size(), QSize(150, 60));
}

TEST_F(Pins, EscapeClosesOnlyTheKeyPinAndTheMenuCopiesAndCloses)
{
    controller.pin(picture({300, 200}), 1.0);
    controller.pin(picture({320, 180}), 1.0);
    PinnedImagePanel *second = controller.panels().back();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == second; }));
    ASSERT_TRUE(xdo({"key", "Escape"}));
    ASSERT_TRUE(waitFor([&] { return controller.panels().size() == 1; }));
    PinnedImagePanel *first = controller.panels().front();
    EXPECT_EQ(first->size(), QSize(300, 200));

    // The pin's view: hover shows the close button; Copy gives PNG and TIFF.
    auto *view = first->findChild<PinnedImageView *>();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->accessibleName(), QStringLiteral("Pinned screenshot"));
    const QPoint inside = first->geometry().center();
    ASSERT_TRUE(xdo({"mousemove", QString::number(inside.x()), QString::number(inside.y())}));
    ASSERT_TRUE(waitFor([&] { return view->hovering(); }));
    auto *close = view->findChild<QWidget *>("pinnedImageClose");
    ASSERT_TRUE(close);
    EXPECT_TRUE(close->isVisible());

    ASSERT_TRUE(view->copyToClipboard());
    const QImage png = QImage::fromData(readClipboardAs("image/png"), "PNG");
    ASSERT_EQ(png.size(), QSize(300, 200));
    EXPECT_EQ(png.pixel(5, 5) & 0xFFFFFF, 0x1EA05Au);
    EXPECT_FALSE(QImage::fromData(readClipboardAs("image/tiff"), "TIFF").isNull());

    // A double-click closes it.
    ASSERT_TRUE(xdo({"click", "--repeat", "2", "--delay", "60", "1"}));
    ASSERT_TRUE(waitFor([&] { return controller.panels().empty(); }));
}

}  // namespace
