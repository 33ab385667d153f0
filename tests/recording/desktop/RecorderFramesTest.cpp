#include "DesktopHelpers.h"
#include "RecorderFixture.h"
#include "platform/x11/X11WindowList.h"
#include "support/MediaProbe.h"

#include <QImage>
#include <gtest/gtest.h>

#include <chrono>
#include <vector>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The window as listed, once it is in the state `ready` asks for.
std::optional<WindowInfo> listed(uint32_t id, std::function<bool(const WindowInfo &)> ready = {})
{
    std::optional<WindowInfo> found;
    waitUntil([&] {
        for (const auto &w : X11WindowList().windows())
            if (w.id == id && (!ready || ready(w))) found = w;
        return found.has_value();
    });
    return found;
}

bool isGreen(QRgb c) { return qGreen(c) > 160 && qRed(c) < 90 && qBlue(c) < 90; }
bool isBlack(QRgb c) { return qRed(c) < 24 && qGreen(c) < 24 && qBlue(c) < 24; }

// The extent of the window's green inside a decoded frame: the rows and
// columns that are mostly green (a stray green pixel of the title bar's
// icon or of the colour planes' edges does not count).
QRect greenExtent(const QImage &frame)
{
    std::vector<int> rows(static_cast<size_t>(frame.height())), columns(static_cast<size_t>(frame.width()));
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (isGreen(frame.pixel(x, y))) {
                ++rows[static_cast<size_t>(y)];
                ++columns[static_cast<size_t>(x)];
            }
    int top = -1, bottom = -1, left = -1, right = -1;
    for (int y = 0; y < frame.height(); ++y)
        if (rows[static_cast<size_t>(y)] > frame.width() / 4) {
            if (top < 0) top = y;
            bottom = y;
        }
    for (int x = 0; x < frame.width(); ++x)
        if (columns[static_cast<size_t>(x)] > frame.height() / 4) {
            if (left < 0) left = x;
            right = x;
        }
    return top < 0 || left < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// A window grown by 200 px while it is recorded keeps the file's size; its
// later frames show it whole with its own proportions between black bars.
TEST_F(RecorderFixture, WindowGrownWhileRecordedIsFittedBetweenBarsNotStretched)
{
    TestWindow window(300, 250, 400, 300, false, 0x00FF00);
    ASSERT_TRUE(window.waitViewable());
    // Recorded once the window manager has framed it (title bar and all;
    // an earlier test's window may have had the same id and another size).
    const auto before = listed(window.id(), [](const WindowInfo &w) {
        return w.pixelFrame.height() > 300 && w.pixelFrame.width() < 450;
    });
    ASSERT_TRUE(before);
    const QSize firstSize = evenPixelSize(before->pixelFrame.width(), before->pixelFrame.height());

    const QString file = path("grown.mp4");
    ASSERT_TRUE(recorder.startSession(file, leftDisplay().id, std::nullopt, config30(), window.id()));
    ASSERT_TRUE(recorder.isWindowCapture());
    // Grown once the recording holds pictures of it as it was.
    ASSERT_TRUE(waitForPictures(2));
    window.resize(600, 300);
    const auto after =
        listed(window.id(), [&](const WindowInfo &w) { return w.pixelFrame.width() >= before->pixelFrame.width() + 200; });
    ASSERT_TRUE(after) << "the window manager did not resize the window; its frame is "
                       << listed(window.id())->pixelFrame.width() << "x" << listed(window.id())->pixelFrame.height()
                       << ", was " << before->pixelFrame.width() << "x" << before->pixelFrame.height();
    // Stopped once it holds pictures of it grown.
    ASSERT_TRUE(waitForPictures(3));
    auto result = recorder.stop();
    ASSERT_TRUE(result);
    EXPECT_EQ(QSize(result->pixelWidth, result->pixelHeight), firstSize);

    const ProbedMedia m = probeMedia(file, false);
    ASSERT_TRUE(m.video());
    EXPECT_EQ(QSize(m.video()->width, m.video()->height), firstSize);

    // Before: the window fills the frame, green as large as the window.
    const QImage early = videoFrameAt(file, 0.0);
    ASSERT_EQ(early.size(), firstSize);
    const QRect earlyGreen = greenExtent(early);
    EXPECT_NEAR(earlyGreen.width(), 400, 6);
    EXPECT_NEAR(earlyGreen.height(), 300, 6);

    // After: scaled to the first width, bars above and below.
    const QImage late = videoFrameAt(file, probeMedia(file).frameTimes.back());  // the last picture
    ASSERT_EQ(late.size(), firstSize);
    const double scale = double(firstSize.width()) / after->pixelFrame.width();
    const int bar = (firstSize.height() - int(after->pixelFrame.height() * scale)) / 2;
    ASSERT_GT(bar, 10);
    for (int y : {0, bar / 2, bar - 3, late.height() - bar + 3, late.height() - 1})
        for (int x = 0; x < late.width(); x += 7) ASSERT_TRUE(isBlack(late.pixel(x, y))) << x << "," << y;
    const QRect lateGreen = greenExtent(late);
    EXPECT_NEAR(lateGreen.width(), 600 * scale, 6);
    EXPECT_NEAR(lateGreen.height(), 300 * scale, 6);
    // Stretched, the green would be 300 px high again, about 1.5 : 1 instead of 2 : 1.
    EXPECT_NEAR(double(lateGreen.width()) / lateGreen.height(), 2.0, 0.06);
}

// While paused nothing is grabbed, converted or counted; after the resume
// frames flow again and the file runs on without a hole.
TEST_F(RecorderFixture, PausedRecorderGrabsNothingAndResumesWithoutAGap)
{
    TestWindow window(200, 200, 320, 240, true, 0x202020);
    ASSERT_TRUE(window.waitViewable());
    const QString file = path("paused-counters.mp4");
    ASSERT_TRUE(beginNow(file, leftDisplay().id, QRectF(200, 200, 320, 240), config30()));
    ASSERT_TRUE(waitForPictures(16));
    const auto running = recorder.counters();
    EXPECT_GE(running.grabbed, running.captured);

    // Paused, at most the picture the capture was taking goes on; then
    // nothing for a while (a negative wait).
    const int64_t pausedAt = monotonicNowNs();
    recorder.pause();
    const auto paused = recorder.counters();
    std::this_thread::sleep_for(1s);
    const auto stillPaused = recorder.counters();
    EXPECT_LE(stillPaused.grabbed, paused.grabbed + 1);
    EXPECT_EQ(stillPaused.captured, paused.captured);
    EXPECT_LE(stillPaused.dropped, paused.dropped + 1);

    const int64_t resumedAt = monotonicNowNs();
    recorder.resume();
    ASSERT_TRUE(waitForPictures(16));
    const auto resumed = recorder.counters();
    const int64_t ticksSinceResume = (monotonicNowNs() - resumedAt) * 30 / 1'000'000'000;
    EXPECT_GE(resumed.grabbed, stillPaused.grabbed + 16);
    // The pause's ticks are not counted as frames lost: since the resume,
    // no more frames were taken or skipped than ticks passed, give or take
    // the counting's edges (the tick at the resume itself, part-ticks at
    // either end); the pause's thirty ticks would be far more.
    EXPECT_LE(resumed.grabbed - stillPaused.grabbed + resumed.dropped - stillPaused.dropped, ticksSinceResume + 3);
    auto result = stopNow();
    ASSERT_TRUE(result);
    // Nor is the pause in the file.
    EXPECT_NEAR(result->durationSeconds, span() - secondsBetween(pausedAt, resumedAt), 0.3);

    const ProbedMedia m = probeMedia(file);
    ASSERT_EQ(int64_t(m.frameTimes.size()), result->framesWritten);
    double widest = 0;
    for (size_t i = 1; i < m.frameTimes.size(); ++i) widest = std::max(widest, m.frameTimes[i] - m.frameTimes[i - 1]);
    // The pause lasted a second; a busy machine may still drop a few frames
    // (counted above), which is no hole.
    EXPECT_LT(widest, 0.6) << "a hole in the timeline";
}

}  // namespace
