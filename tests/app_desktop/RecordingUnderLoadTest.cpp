// The real program recording while other programs keep every processor
// busy: the movie opens on the screen of the moment the program says the
// recording began, however long the recorder took to get ready, and the
// camera movie follows the recording without freezing.
#include "app_desktop/CameraRunDriver.h"
#include "app_desktop/RealProcessDriver.h"
#include "app_desktop/RecordingConditions.h"
#include "app_desktop/RecordingRunSetup.h"
#include "common/MovieFrames.h"
#include "common/X11TestWindow.h"
#include "platform/AudioCapture.h"
#include "platform/x11/XConnection.h"
#include "recording/RecordingConfig.h"
#include "recording/camera/RecordingWebcamSidecarWriter.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using realprocess::historyItems;

// A patch of the screen that shows a new colour every tenth of a second,
// and remembers when each went up: a recorded picture of it tells the
// moment it was taken. An override-redirect window of the test's own, kept
// above every other window (the countdown's too).
class SteppingPatch {
public:
    struct Span {
        int64_t earliestNs = 0;  // the colour was not on screen before
        int64_t latestNs = 0;    // nor after
    };

    explicit SteppingPatch(const QRect &geometry)
        : m_window({geometry, {}, QStringLiteral("Vellumark Stepping Patch"), QStringLiteral("vellumark-test"),
                    QStringLiteral("VellumarkTest"), true})
    {
    }
    ~SteppingPatch() { stop(); }
    bool ok() { return m_window.ok() && m_window.waitShown(); }
    // Keeps the colour shown last from now on.
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    void start()
    {
        m_thread = std::thread([this] {
            for (int step = 0; !m_stop.load(); ++step) {
                show(step);
                std::this_thread::sleep_for(100ms);  // paces the patch: one colour a tenth of a second
            }
        });
    }
    // When the colour nearest `rgb` was on screen; nothing when no colour
    // shown is near it.
    std::optional<Span> whenShown(QRgb rgb)
    {
        const std::optional<int> index = paletteIndex(rgb);
        if (!index) return std::nullopt;
        std::lock_guard lk(m_lock);
        // The colours come round again after a while: the latest showing.
        for (int step = int(m_shown.size()) - 1; step >= 0; --step)
            if (step % kColours == *index)
                return Span{m_shown[size_t(step)].first,
                            size_t(step) + 1 < m_shown.size() ? m_shown[size_t(step) + 1].second : monotonicNowNs()};
        return std::nullopt;
    }

private:
    // Seven levels a channel, far enough apart for the encoder's rounding.
    static constexpr int kLevels = 7, kStep = 34;
    static constexpr int kColours = kLevels * kLevels * kLevels;
    static QRgb colour(int step)
    {
        const int i = step % kColours;
        return qRgb(16 + kStep * (i % kLevels), 16 + kStep * (i / kLevels % kLevels), 16 + kStep * (i / kLevels / kLevels));
    }
    static std::optional<int> paletteIndex(QRgb rgb)
    {
        int levels[3];
        const int values[3] = {qRed(rgb), qGreen(rgb), qBlue(rgb)};
        for (int c = 0; c < 3; ++c) {
            const int level = (values[c] - 16 + kStep / 2) / kStep;
            if (level < 0 || level >= kLevels || std::abs(values[c] - (16 + kStep * level)) > 14) return std::nullopt;
            levels[c] = level;
        }
        return levels[0] + kLevels * levels[1] + kLevels * kLevels * levels[2];
    }
    void show(int step)
    {
        XConnection &x = m_window.connection();
        const uint32_t pixel = colour(step) & 0xFFFFFFu;
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        const int64_t before = monotonicNowNs();
        xcb_change_window_attributes(x, m_window.id(), XCB_CW_BACK_PIXEL, &pixel);
        xcb_configure_window(x, m_window.id(), XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_clear_area(x, 0, m_window.id(), 0, 0, 0, 0);
        // The server has done all of it once it answers a request sent after.
        free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
        std::lock_guard lk(m_lock);
        m_shown.emplace_back(before, monotonicNowNs());
    }

    X11TestWindow m_window;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::vector<std::pair<int64_t, int64_t>> m_shown;  // per step: asked, done
};

// A picture is grabbed a moment after the recorder notes its time; on a
// busy machine that moment can stretch to a few tenths of a second.
constexpr int64_t kGrabSlackNs = 300'000'000;

// No countdown at all: the recorder can't be ready when the count is over,
// as it is not on a busy machine with a countdown of a few seconds. The
// movie must not open on a picture taken later than the moment the program
// names as its beginning, standing in for the seconds it was not ready.
TEST(RecordingUnderLoad, TheMovieOpensOnTheScreenOfTheMomentItBegan)
{
    realprocess::freshRecordings([](RecordingConfig &c) { c.countdownSeconds = 0; });
    realprocess::RecordingVellumark app;
    ASSERT_TRUE(app.start());
    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    // On the left monitor, clear of the countdown's card in its middle.
    SteppingPatch patch(QRect(160, 160, 240, 240));
    ASSERT_TRUE(patch.ok());
    patch.start();

    realprocess::BusyMachine busy;
    ASSERT_TRUE(realprocess::beginLeftMonitorRecording(app, input));
    std::this_thread::sleep_for(2s);  // paces input: the recording runs as long as a user lets it
    ASSERT_TRUE(realprocess::stopRecordingInto(1));
    patch.stop();
    ASSERT_FALSE(app.stopped().empty());
    const QString movie = realprocess::historyFilePath(0);
    EXPECT_TRUE(realprocess::coversRecording(realprocess::videoSeconds(movie), app.began().front(), app.stopped().front()));

    const std::vector<double> times = moviefixtures::packetTimes(movie);
    ASSERT_FALSE(times.empty());
    EXPECT_NEAR(times.front(), 0.0, 0.001);
    const QImage first = moviefixtures::frameAt(movie, 0);
    ASSERT_FALSE(first.isNull());
    const QRgb seen = first.pixel(280, 280);
    const auto shown = patch.whenShown(seen);
    ASSERT_TRUE(shown) << "the patch is not in the first picture: " << std::hex << seen;
    const int64_t began = app.began().front();
    std::fprintf(stderr, "the first picture shows the screen of %.3f to %.3f s after the named beginning\n",
                 (shown->earliestNs - began) / 1e9, (shown->latestNs - began) / 1e9);
    EXPECT_LE(shown->earliestNs, began + kGrabSlackNs) << "the first picture was taken later than the named beginning";
    EXPECT_GE(shown->latestNs, began - kGrabSlackNs) << "the first picture was taken before the named beginning";
}

// The camera (the test pattern, read as a camera is) gives its newest
// picture to a reader the busy machine holds up, so its movie, placed after
// recording, has pictures all through the recording.
TEST(RecordingUnderLoad, TheCameraMovieFollowsTheRecordingWithoutFreezing)
{
    realprocess::freshRecordings(camerarun::cameraPlacedAfterRecording());
    camerarun::CameraVellumark app;
    ASSERT_TRUE(app.start());
    realprocess::Input input;
    ASSERT_TRUE(input.ok());

    realprocess::BusyMachine busy;
    ASSERT_TRUE(realprocess::beginLeftMonitorRecording(app, input));
    std::this_thread::sleep_for(8s);  // paces input: the recording runs as long as a user lets it
    ASSERT_TRUE(realprocess::stopRecordingInto(1));
    const QString movie = realprocess::historyFilePath(0);
    const double seconds = realprocess::videoSeconds(movie);
    const QString camera = RecordingWebcamSidecarWriter::sidecarURL(movie);
    ASSERT_TRUE(QFileInfo::exists(camera)) << "no camera movie beside the recording";

    const std::vector<double> times = moviefixtures::packetTimes(camera);
    ASSERT_FALSE(times.empty());
    double longest = times.front();
    for (size_t i = 1; i < times.size(); ++i) longest = std::max(longest, times[i] - times[i - 1]);
    longest = std::max(longest, seconds - times.back());
    std::fprintf(stderr, "camera movie: %zu pictures over %.3f s, the longest standing %.3f s\n", times.size(), seconds,
                 longest);
    // A busy machine delivers the pattern sparsely; a reader that skipped
    // what was late until it was two seconds behind left it standing that
    // long.
    EXPECT_LT(longest, 1.5) << "the camera stood still in the recording";
}

}  // namespace
