#include "app/flows/CaptureSaving.h"
#include "common/X11TestWindow.h"
#include "platform/x11/X11ScreenGrabber.h"

#include <QImageReader>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Pixels of the cover window's pattern at `area` (root pixels; the window
// sits at the root's origin).
bool showsPattern(const QImage &image, const QRect &area)
{
    if (image.size() != area.size()) return false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) | 0xFF000000u) != X11TestWindow::pattern(area.x() + x, area.y() + y)) return false;
    return true;
}

TEST(X11GrabberMemory, ReleasedSharedMemoryComesBackOnTheNextGrabWithTheSamePixels)
{
    X11TestWindow cover({QRect(0, 0, 400, 300), &X11TestWindow::pattern, "cover", "c", "C", true});
    ASSERT_TRUE(cover.waitShown());
    QThread::msleep(200);
    X11ScreenGrabber grabber;
    const QRect areas[] = {QRect(10, 20, 300, 200), QRect(0, 0, 64, 48), QRect(5, 5, 390, 290)};
    for (const QRect &area : areas) {
        auto before = grabber.grabRoot(area);
        ASSERT_TRUE(before);
        EXPECT_GE(grabber.sharedMemoryBytes(), static_cast<size_t>(area.width()) * area.height() * 4);
        EXPECT_TRUE(showsPattern(*before, area));
        grabber.releaseIdleMemory();
        EXPECT_EQ(grabber.sharedMemoryBytes(), 0u);
        // The grab taken before the release keeps its own pixels.
        EXPECT_TRUE(showsPattern(*before, area));
        auto after = grabber.grabRoot(area);
        ASSERT_TRUE(after);
        EXPECT_TRUE(showsPattern(*after, area));
    }
}

TEST(X11GrabberMemory, AGrabSavedAsPNGReadsBackPixelForPixel)
{
    // The whole road of a still capture: grab, encode, write, read back.
    X11TestWindow cover({QRect(0, 0, 400, 300), &X11TestWindow::pattern, "cover", "c", "C", true});
    ASSERT_TRUE(cover.waitShown());
    QThread::msleep(200);
    X11ScreenGrabber grabber;
    const QRect area(3, 7, 333, 222);
    auto grabbed = grabber.grabRoot(area);
    ASSERT_TRUE(grabbed);
    QTemporaryDir dir;
    auto path = writeCaptureImage(*grabbed, dir.path(), {QStringLiteral("grab")}, QDateTime::currentDateTime(),
                                  std::nullopt);
    ASSERT_TRUE(path);
    QImageReader reader(*path);
    const QImage back = reader.read();
    ASSERT_FALSE(back.isNull());
    EXPECT_FALSE(back.hasAlphaChannel());  // an opaque grab is written as RGB
    EXPECT_TRUE(showsPattern(back, area));
}

}  // namespace
