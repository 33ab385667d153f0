#include "DesktopHelpers.h"
#include "common/StateWait.h"
#include "platform/x11/X11Displays.h"
#include "recording/ScreenRecorder.h"
#include "support/MediaProbe.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The test desktop's null sink takes a moment before a new monitor stream
// hears anything; the first burst comes well after that.
constexpr int64_t kFirstBurst = 3 * 48000;  // samples
constexpr int64_t kBurstEvery = 72000;      // 1.5 s
constexpr int64_t kBurstLength = 4800;      // 100 ms
constexpr double kFrame = 1.0 / 30.0;
constexpr size_t kFlashes = 19;  // about 30 s of bursts

bool inBurst(int64_t sample)
{
    return sample >= kFirstBurst && (sample - kFirstBurst) % kBurstEvery < kBurstLength;
}

// A window flashes white at the very moments a tone burst reaches the sound
// card; after 30 s of recording every flash and its tone still lie within
// one frame of each other in the file.
TEST(RecordingSync, FlashesAndTonesStayWithinOneFrame)
{
    const QRect area(100, 100, 320, 240);
    TestWindow window(area.x(), area.y(), area.width(), area.height(), true, 0x000000);
    ASSERT_TRUE(window.waitViewable());
    DisplayInfo display = X11Displays().displays().front();
    for (const auto &d : X11Displays().displays())
        if (d.pixelFrame.contains(area)) display = d;

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sync.mp4"));
    ScreenRecorder recorder;
    RecordingConfig config;
    config.fps = 30;
    config.systemAudioEnabled = true;
    config.showCursor = false;
    const QRectF crop(area.x() - display.pixelFrame.x(), area.y() - display.pixelFrame.y(), area.width(), area.height());
    ASSERT_TRUE(recorder.startSession(file, display.id, crop, config, std::nullopt));

    std::mutex mutex;
    std::condition_variable cv;
    std::deque<int64_t> pendingFlashes;
    std::vector<double> lateness;  // how long after its tone each flash was on screen
    size_t flashed = 0;            // flashes on screen and over
    bool done = false;
    auto makePlayer = [&] {
        return std::make_unique<TonePlayer>(
        [](int64_t first, int frames, float *out) {
            for (int i = 0; i < frames; ++i) {
                const int64_t s = first + i;
                const float v = inBurst(s) ? 0.5f * static_cast<float>(std::sin(2 * M_PI * 1000.0 * s / 48000.0)) : 0.0f;
                out[2 * i] = out[2 * i + 1] = v;
            }
        },
        [&](int64_t first, int frames, int64_t playTimeNs) {
            for (int64_t s = first; s < first + frames; ++s)
                if (s >= kFirstBurst && (s - kFirstBurst) % kBurstEvery == 0) {
                    std::lock_guard lk(mutex);
                    pendingFlashes.push_back(playTimeNs + (s - first) * 1'000'000'000LL / 48000);
                    cv.notify_all();
                }
            },
            50ms);  // close to the sink, so that a block's time is read as it plays
    };
    // The sound server may still be settling when the test begins: the
    // player is made again until it opens (paced).
    auto player = makePlayer();
    for (int i = 0; i < 10 && !player->ok(); ++i) {
        std::this_thread::sleep_for(200ms);
        player = makePlayer();
    }
    ASSERT_TRUE(player->ok());
    std::thread flasher([&] {
        for (;;) {
            int64_t at = 0;
            {
                std::unique_lock lk(mutex);
                cv.wait(lk, [&] { return done || !pendingFlashes.empty(); });
                if (pendingFlashes.empty()) return;
                at = pendingFlashes.front();
                pendingFlashes.pop_front();
            }
            // Paced to the moment the tone plays, and lit as long as it lasts.
            while (monotonicNowNs() < at) std::this_thread::sleep_for(std::chrono::nanoseconds(std::min<int64_t>(at - monotonicNowNs(), 1'000'000)));
            window.fill(0xFFFFFF);
            {
                std::lock_guard lk(mutex);
                lateness.push_back((monotonicNowNs() - at) / 1e9);
            }
            std::this_thread::sleep_for(100ms);
            window.fill(0x000000);
            {
                std::lock_guard lk(mutex);
                ++flashed;
            }
            cv.notify_all();
        }
    });
    bool allFlashed = false;
    {
        std::unique_lock lk(mutex);
        allFlashed = cv.wait_for(lk, std::chrono::milliseconds(statewait::untilItHolds()), [&] { return flashed >= kFlashes; });
    }
    player->stop();
    {
        std::lock_guard lk(mutex);
        done = true;
    }
    cv.notify_all();
    flasher.join();
    auto result = recorder.stop();
    ASSERT_TRUE(allFlashed) << "only " << flashed << " flashes";
    ASSERT_TRUE(result);

    const ProbedMedia m = probeMedia(file);
    const auto toneTimes = toneOnsets(m, 0.2f, 0.5);
    std::vector<size_t> flashFrames;
    for (size_t i = 1; i < m.frameBrightness.size(); ++i)
        if (m.frameBrightness[i] >= 128 && m.frameBrightness[i - 1] < 128 && m.frameTimes[i] >= 2.5) flashFrames.push_back(i);
    // Each flash happened between the last dark frame and the first white
    // one, or earlier by as long as the flasher itself came late (a busy
    // machine); its tone must lie within one frame of that interval.
    const double latest = lateness.empty() ? 0.0 : *std::max_element(lateness.begin(), lateness.end());
    int flashes = 0;
    double worst = 0;
    for (size_t i : flashFrames) {
        const double late = flashFrames.size() == lateness.size() ? lateness[static_cast<size_t>(flashes)] : latest;
        ++flashes;
        const double from = m.frameTimes[i - 1] - late, to = m.frameTimes[i];
        double best = 1e9;
        for (double t : toneTimes) {
            const double off = t < from ? from - t : (t > to ? t - to : 0.0);
            best = std::min(best, off);
        }
        worst = std::max(worst, best);
        EXPECT_LE(best, kFrame) << "flash between " << from << " and " << to << " s; the flasher came " << late * 1000
                                << " ms late";
    }
    // A busy machine may skip the frames of a flash or two (100 ms each).
    EXPECT_GE(size_t(flashes), kFlashes - 2) << "the flashes are in the recording";
    EXPECT_GE(toneTimes.size(), kFlashes) << "every tone is in the recording";
    std::printf("sync: %d flashes, %zu tones, worst distance %.1f ms\n", flashes, toneTimes.size(), worst * 1000);
}

}  // namespace
