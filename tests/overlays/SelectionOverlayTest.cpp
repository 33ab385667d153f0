// The area selection under the test desktop, driven with real pointer and
// key events.
#include "OverlayTestSupport.h"
#include "capture/SelectionOverlayController.h"
#include "capture/StillCaptureService.h"
#include "common/QtPrinters.h"
#include "common/X11TestWindow.h"
#include "platform/x11/X11OverlaySupport.h"

#include <QWindow>
#include <gtest/gtest.h>

namespace {

struct Outcome {
    int completions = 0, cancels = 0;
    QRectF rect;
    uint32_t display = 0;
    double scale = 0;
};

struct SelectionOverlay : ::testing::Test {
    TestMonitors monitors;
    SelectionOverlayController controller;
    Outcome outcome;

    void SetUp() override { ASSERT_TRUE(monitors.ok) << "the test desktop has two monitors"; }
    void TearDown() override { controller.close(); }

    void begin()
    {
        controller.begin(
            [this](const QRectF &r, uint32_t id, double s) {
                ++outcome.completions;
                outcome.rect = r;
                outcome.display = id;
                outcome.scale = s;
            },
            [this] { ++outcome.cancels; });
    }
    bool allViewable(size_t count)
    {
        return waitFor([&] {
            const auto windows = controller.windows();
            if (windows.size() != count) return false;
            for (auto *w : windows)
                if (!x11overlay::isViewable(static_cast<uint32_t>(w->winId()))) return false;
            return true;
        });
    }
    std::vector<uint32_t> windowIds()
    {
        std::vector<uint32_t> ids;
        for (auto *w : controller.windows()) ids.push_back(static_cast<uint32_t>(w->winId()));
        return ids;
    }
};

TEST_F(SelectionOverlay, DragOnTheSecondMonitorReportsItsIdAndLocalRectangle)
{
    // Something recognisable on the right monitor, to capture afterwards.
    X11TestWindow cover({monitors.right.pixelFrame, &X11TestWindow::pattern, "cover", "c", "C", true});
    ASSERT_TRUE(cover.waitShown());

    begin();
    ASSERT_TRUE(allViewable(2)) << "one overlay per monitor";
    const auto ids = windowIds();
    // The overlays cover their monitors exactly.
    std::vector<QRect> geometries;
    for (auto *w : controller.windows()) geometries.push_back(w->geometry());
    EXPECT_NE(std::find(geometries.begin(), geometries.end(), monitors.left.pixelFrame), geometries.end());
    EXPECT_NE(std::find(geometries.begin(), geometries.end(), monitors.right.pixelFrame), geometries.end());

    ASSERT_TRUE(xdo({"mousemove", "2020", "120", "mousedown", "1", "mousemove", "2100", "200", "mousemove", "2220",
                     "320", "mouseup", "1"}));
    ASSERT_TRUE(waitFor([&] { return outcome.completions == 1; }));
    EXPECT_EQ(outcome.cancels, 0);
    EXPECT_EQ(outcome.display, monitors.right.id);
    EXPECT_EQ(outcome.scale, monitors.right.scale);
    EXPECT_EQ(outcome.rect, QRectF(100, 120, 200, 200));  // in the right monitor's own top-left space
    // Every overlay is gone before the capture flow runs.
    EXPECT_TRUE(controller.windows().empty());
    EXPECT_TRUE(waitFor([&] {
        for (uint32_t id : ids)
            if (x11overlay::isViewable(id)) return false;
        return true;
    }));
    EXPECT_EQ(controller.session().phase.kind, SelectionSession::Phase::Kind::idle);

    // The reported area captures exactly those pixels, again with no overlay
    // (as "Capture Previous Area" does with the remembered one).
    StillCaptureService service;
    auto image = service.captureArea(outcome.rect, outcome.display, outcome.scale);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->size(), QSize(200, 200));
    int bad = 0;
    for (int y = 0; y < 200; y += 7)
        for (int x = 0; x < 200; x += 7)
            if ((image->pixel(x, y) & 0xFFFFFF) != (X11TestWindow::pattern(100 + x, 120 + y) & 0xFFFFFF)) ++bad;
    EXPECT_EQ(bad, 0) << "the overlay's dimming must not be in the capture";
}

TEST_F(SelectionOverlay, ClickWithoutDragKeepsOverlaysThenEscapeCancelsAndClosesAll)
{
    // Another program's window has the focus: Escape must still reach the overlay.
    X11TestWindow focused({QRect(200, 200, 300, 200), &X11TestWindow::pattern, "Focused Elsewhere"});
    ASSERT_TRUE(focused.waitShown());
    begin();
    ASSERT_TRUE(allViewable(2));
    const auto ids = windowIds();

    ASSERT_TRUE(xdo({"mousemove", "500", "500", "click", "1"}));

    // Escape in the middle of a drag, with the pointer on the other monitor.
    ASSERT_TRUE(xdo({"mousemove", "2100", "100", "mousedown", "1", "mousemove", "2200", "200"}));
    // The drag under way shows that the click before it has been handled
    // (the server delivers in order): it chose nothing and closed nothing.
    ASSERT_TRUE(waitFor([&] { return controller.session().phase.kind == SelectionSession::Phase::Kind::dragging; }))
        << "the drag after the click never arrived";
    EXPECT_EQ(outcome.completions, 0);
    EXPECT_EQ(controller.windows().size(), 2u);
    ASSERT_TRUE(xdo({"key", "Escape"}));
    ASSERT_TRUE(waitFor([&] { return outcome.cancels == 1; }));
    xdo({"mouseup", "1"});
    // A negative wait: a release that still reached a closed overlay would
    // complete the selection within this time.
    QTest::qWait(100);
    EXPECT_EQ(outcome.completions, 0);
    EXPECT_TRUE(controller.windows().empty());
    EXPECT_TRUE(waitFor([&] {
        for (uint32_t id : ids)
            if (x11overlay::isViewable(id)) return false;
        return true;
    }));
}

TEST_F(SelectionOverlay, ANewSelectionReplacesTheOneShown)
{
    begin();
    ASSERT_TRUE(allViewable(2));
    const auto first = windowIds();
    begin();
    ASSERT_TRUE(allViewable(2));
    EXPECT_TRUE(waitFor([&] {
        for (uint32_t id : first)
            if (x11overlay::isViewable(id)) return false;
        return true;
    }));
    // The drawn selection is the snapped, clamped rectangle.
    ASSERT_TRUE(xdo({"mousemove", "10", "10", "mousedown", "1", "mousemove", "60", "70"}));
    ASSERT_TRUE(waitFor([&] {
        for (auto *w : controller.windows())
            if (w->selectionRect) return *w->selectionRect == QRectF(10, 10, 50, 60);
        return false;
    }));
    ASSERT_TRUE(xdo({"mouseup", "1"}));
    ASSERT_TRUE(waitFor([&] { return outcome.completions == 1; }));
    EXPECT_EQ(outcome.display, monitors.left.id);
    EXPECT_EQ(outcome.rect, QRectF(10, 10, 50, 60));
}

}  // namespace
