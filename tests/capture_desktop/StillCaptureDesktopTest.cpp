/*
 * Drives the still-capture service against a real X desktop and compares what it returns, pixel by
 * pixel, with windows painted in a known pattern. The fixture reads the monitors once per test and
 * requires two of them. Most tests then put a patterned window on screen, wait until it is shown,
 * capture a display, an area or a window, and count differing pixels with mismatches(). Failures
 * are checked by their error value, and the last test carries a capture through saving and loading
 * from disk.
 */
#include "app/flows/CaptureSaving.h"
#include "capture/StillCaptureService.h"
#include "common/QtPrinters.h"
#include "common/X11TestWindow.h"
#include "platform/WindowList.h"
#include "platform/x11/X11Displays.h"
#include "platform/x11/X11WindowList.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// Counts pixels of `image` (from `origin` in it) that differ from the pattern
// at window-local positions starting at `patternOrigin`.
int mismatches(const QImage &image, QRect region, QPoint patternOrigin = {0, 0})
{
    int bad = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence <=. An empty
    // region runs no iteration and gives 0, so a zero count says nothing about the picture's size.
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            const QRgb want = X11TestWindow::pattern(patternOrigin.x() + x - region.left(), patternOrigin.y() + y - region.top());
            // The mask drops alpha, so opacity has to be checked separately.
            if ((image.pixel(x, y) & 0xFFFFFF) != (want & 0xFFFFFF)) ++bad;
        }
    return bad;
}

struct StillCaptureDesktop : ::testing::Test {
    X11Displays displays;
    StillCaptureService service;
    // Initialised from displays, so it must stay declared after it.
    std::vector<DisplayInfo> monitors = displays.displays();

    // A fatal failure here keeps the test body from running, which is why the tests index
    // monitors[0] and monitors[1] without checking.
    void SetUp() override { ASSERT_EQ(monitors.size(), 2u) << "the test desktop has two monitors"; }
};

TEST_F(StillCaptureDesktop, QtSeesTheSameMonitors)
{
    const auto screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    for (const auto &m : monitors) {
        bool matched = false;
        // Qt gives geometry in device-independent pixels, so this equality needs a scale factor of
        // 1. The order of the screens does not matter.
        for (const QScreen *s : screens) matched = matched || s->geometry() == m.pixelFrame;
        EXPECT_TRUE(matched) << m.name.toStdString();
    }
}

TEST_F(StillCaptureDesktop, EachMonitorByItsIdGivesItsPixels)
{
    for (const auto &m : monitors) {
        X11TestWindow cover({m.pixelFrame, &X11TestWindow::pattern, "cover", "c", "C", true});
        ASSERT_TRUE(cover.waitShown());
        auto image = service.captureDisplay(m.id);
        ASSERT_TRUE(image) << rawValue(image.error()).toStdString();
        EXPECT_EQ(image->size(), m.pixelFrame.size());
        EXPECT_EQ(image->format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(mismatches(*image, image->rect()), 0) << m.name.toStdString();
        EXPECT_EQ(qAlpha(image->pixel(5, 5)), 255);
    }
}

TEST_F(StillCaptureDesktop, AreaInPointsGivesExactlyThosePixelsClampedAtTheEdge)
{
    // The pattern starts at this monitor's own corner, so expecting it from (10, 20) shows that
    // areas are measured from the monitor, not from the whole desktop.
    const auto &right = monitors[0].isPrimary ? monitors[1] : monitors[0];
    X11TestWindow cover({right.pixelFrame, &X11TestWindow::pattern, "cover", "c", "C", true});
    ASSERT_TRUE(cover.waitShown());

    auto inner = service.captureArea(QRectF(10, 20, 100, 50), right.id, 1.0);
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->size(), QSize(100, 50));
    EXPECT_EQ(mismatches(*inner, inner->rect(), QPoint(10, 20)), 0);

    // Reaching past the bottom-right corner: cut at the monitor's edge.
    auto edge = service.captureArea(QRectF(1250, 1000, 100, 100), right.id, 1.0);
    ASSERT_TRUE(edge);
    // 1280 - 1250 = 30 and 1024 - 1000 = 24: what is left of a 1280×1024 monitor.
    EXPECT_EQ(edge->size(), QSize(30, 24));
    EXPECT_EQ(mismatches(*edge, edge->rect(), QPoint(1250, 1000)), 0);

    // Dragged up and to the left: standardised first.
    auto backwards = service.captureArea(QRectF(110, 70, -100, -50), right.id, 1.0);
    ASSERT_TRUE(backwards);
    // Normalised, x = 110 - 100 = 10 and y = 70 - 50 = 20: the same area as the first capture.
    EXPECT_EQ(mismatches(*backwards, backwards->rect(), QPoint(10, 20)), 0);
}

TEST_F(StillCaptureDesktop, BadInputGivesTypedErrors)
{
    const uint32_t primaryId = monitors[0].isPrimary ? monitors[0].id : monitors[1].id;
    struct Row { QRectF rect; uint32_t display; StillCaptureError want; const char *what; };
    const Row rows[] = {
        {QRectF(0, 0, 3.9, 10), primaryId, StillCaptureError::invalidSelection, "3.9 wide"},
        {QRectF(0, 0, 0, 0), primaryId, StillCaptureError::invalidSelection, "empty"},
        {QRectF(5000, 10, 50, 50), primaryId, StillCaptureError::invalidSelection, "wholly outside"},
        {QRectF(0, 0, 100, 100), 0xDEADBEEF, StillCaptureError::invalidSelection, "unknown display id"},
    };
    for (const auto &r : rows) {
        auto result = service.captureArea(r.rect, r.display, 1.0);
        // Fatal, because error() is read next and needs a failed result; one bad row ends the
        // whole test.
        ASSERT_FALSE(result) << r.what;
        EXPECT_EQ(result.error(), r.want) << r.what;
    }
    EXPECT_EQ(service.captureWindow(0xFFFFFFF0u).error(), StillCaptureError::windowNotFound);
}

TEST_F(StillCaptureDesktop, AnAreaOfFourPointsIsCaptured)
{
    // The accepted side of the size limit: 3.9 points wide is refused in BadInputGivesTypedErrors,
    // 4 is not.
    auto tiny = service.captureArea(QRectF(0, 0, 4, 4), monitors[0].id, 1.0);
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->size(), QSize(4, 4));
}

TEST_F(StillCaptureDesktop, CoveredWindowIsCapturedWithItsOwnContent)
{
    X11TestWindow target({QRect(200, 150, 320, 240), &X11TestWindow::pattern, "Target Window"});
    ASSERT_TRUE(target.waitShown());
    // As requested, the two overlap from (300, 200) to (519, 389), so 220×190 pixels of the target
    // lie under red.
    X11TestWindow cover({QRect(300, 200, 300, 300), [](int, int) { return qRgb(255, 0, 0); }, "cover", "c", "C", true});
    ASSERT_TRUE(cover.waitShown());

    X11WindowList list;
    WindowInfo info;
    for (const auto &w : list.windows())
        if (w.id == target.id()) info = w;
    // If the list lacks the target, info keeps its default id and the test stops before comparing
    // other fields.
    ASSERT_EQ(info.id, target.id());
    EXPECT_EQ(info.title, "Target Window");
    EXPECT_EQ(info.ownerName, "VellumarkTest");
    EXPECT_EQ(info.pid, ::getpid());
    EXPECT_EQ(info.clientPixelFrame.size(), QSize(320, 240));

    auto image = service.captureWindow(target.id());
    ASSERT_TRUE(image) << rawValue(image.error()).toStdString();
    EXPECT_EQ(image->size(), info.pixelFrame.size()) << "the picture is the whole frame, decorations included";
    // Where the client area starts inside the captured frame: with a frame at (200, 150) and its
    // client at (201, 170), say, the pattern is looked for from (1, 20).
    const QPoint clientOffset = info.clientPixelFrame.topLeft() - info.pixelFrame.topLeft();
    EXPECT_EQ(mismatches(*image, QRect(clientOffset, QSize(320, 240))), 0);
}

TEST_F(StillCaptureDesktop, WindowClosedBeforeTheCaptureIsNotFound)
{
    X11TestWindow gone({QRect(100, 100, 200, 200), &X11TestWindow::pattern, "Soon Gone"});
    ASSERT_TRUE(gone.waitShown());
    // Read while the window still exists, so the capture gets an id that was valid until
    // destroy().
    const uint32_t id = gone.id();
    gone.destroy();
    auto result = service.captureWindow(id);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), StillCaptureError::windowNotFound);
}

TEST_F(StillCaptureDesktop, FullscreenCaptureSavedIntoThePicturesFolderDecodesBack)
{
    const auto &primary = monitors[0].isPrimary ? monitors[0] : monitors[1];
    X11TestWindow cover({primary.pixelFrame, &X11TestWindow::pattern, "cover", "c", "C", true});
    ASSERT_TRUE(cover.waitShown());
    auto image = service.captureDisplay(primary.id);
    ASSERT_TRUE(image);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + "/Vellumark";
    // Checked before saving, so a folder elsewhere ends the test with nothing written.
    ASSERT_TRUE(folder.startsWith(qEnvironmentVariable("HOME"))) << "the test desktop's own pictures folder";
    auto path = saveCaptureImage(*image, folder, {kScreenshotPattern}, QDateTime::currentDateTime(),
                                 StillTokenValues{CaptureMode::fullscreen, image->width(), image->height()});
    ASSERT_TRUE(path);
    QImage back(*path);
    // A file that cannot be decoded gives a null image, for which mismatches() returns 0; this
    // size check is what catches it.
    EXPECT_EQ(back.size(), primary.pixelFrame.size());
    EXPECT_EQ(mismatches(back, back.rect()), 0);
}

}  // namespace
