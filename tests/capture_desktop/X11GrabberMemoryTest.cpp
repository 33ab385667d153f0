#include "app/flows/CaptureSaving.h"
#include "common/StateWait.h"
#include "common/X11TestWindow.h"
#include "platform/x11/X11ScreenGrabber.h"
#include "platform/x11/XConnection.h"

#include <QDeadlineTimer>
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

// Whether the screen shows the cover window's pattern at `area`, read with
// the core protocol's image request, independently of the grabber under test.
bool screenShowsPattern(const QRect &area)
{
    XConnection c;
    XReply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, c.root(), int16_t(area.x()), int16_t(area.y()),
                         uint16_t(area.width()), uint16_t(area.height()), ~0u),
        nullptr));
    if (!image || image->depth < 24 ||
        xcb_get_image_data_length(image.get()) < area.width() * area.height() * 4)
        return false;
    const auto *pixels = reinterpret_cast<const uint32_t *>(xcb_get_image_data(image.get()));
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            if ((pixels[y * area.width() + x] | 0xFF000000u) != X11TestWindow::pattern(area.x() + x, area.y() + y))
                return false;
    return true;
}

// The cover window is up and the server has painted it.
bool coverPainted(X11TestWindow &cover)
{
    if (!cover.waitShown()) return false;
    QDeadlineTimer deadline(statewait::untilItHolds());
    while (!screenShowsPattern(QRect(0, 0, 400, 300))) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(10);  // between two looks at the screen
    }
    return true;
}

TEST(X11GrabberMemory, ReleasedSharedMemoryComesBackOnTheNextGrabWithTheSamePixels)
{
    X11TestWindow cover({QRect(0, 0, 400, 300), &X11TestWindow::pattern, "cover", "c", "C", true});
    ASSERT_TRUE(coverPainted(cover)) << "the cover window never showed its pattern";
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
    ASSERT_TRUE(coverPainted(cover)) << "the cover window never showed its pattern";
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
