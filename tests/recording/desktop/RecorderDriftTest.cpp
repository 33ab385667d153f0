#include "RecorderFixture.h"
#include "support/MediaProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A sound card whose clock runs at 48 kHz × (1 + error) against the
// monotonic clock. Like a real source it times its 10 ms blocks by counting
// samples from its start and hands each over once its last sample is in
// (it paces itself on the clock, as a card does). Its sound is silent but
// for a tone burst 1 s and 9 s into real time.
class DriftingAudio : public AudioCapture {
public:
    explicit DriftingAudio(double rateError) : m_rate(48000.0 * (1.0 + rateError)) {}
    ~DriftingAudio() override { stop(); }
    std::expected<void, AudioCaptureError> start(ChunkHandler onChunk, FailureHandler) override
    {
        m_thread = std::thread([this, onChunk] {
            const int64_t t0 = monotonicNowNs();
            for (int64_t block = 0; !m_stop.load(); ++block) {
                const int64_t ready = t0 + static_cast<int64_t>((block + 1) * 480 * 1e9 / m_rate);
                while (monotonicNowNs() < ready && !m_stop.load()) std::this_thread::sleep_for(1ms);
                AudioChunk c;
                c.captureTimeNs = t0 + block * 10'000'000;
                c.samples.assign(960, 0.0f);
                for (int i = 0; i < 480; ++i) {
                    const double t = (block * 480 + i) / m_rate;
                    if ((t >= 1.0 && t < 1.1) || (t >= 9.0 && t < 9.1))
                        c.samples[2 * i] = c.samples[2 * i + 1] = 0.5f * float(std::sin(2 * M_PI * 1000 * t));
                }
                onChunk(std::move(c));
                m_delivered = (block + 1) * 480 / m_rate;
            }
        });
        return {};
    }
    void stop() override
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }

    std::atomic<double> m_delivered{0};  // seconds of sound handed over

private:
    double m_rate;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Two recordings at once, one with a card 0.3 % slow and one 0.3 % fast:
// the two bursts, 8 s apart in real time, are 8 s apart in each file, not
// the 8 s ± 24 ms their sample counts say.
TEST_F(RecorderFixture, SoundFromADriftingCardKeepsRealTimeInTheFile)
{
    ScreenRecorder fastRecorder;
    std::atomic<DriftingAudio *> slowCard{nullptr}, fastCard{nullptr};
    recorder.setAudioCaptureFactory([&](AudioSourceKind, const std::optional<QString> &) {
        auto card = std::make_unique<DriftingAudio>(-0.003);
        slowCard = card.get();
        return card;
    });
    fastRecorder.setAudioCaptureFactory([&](AudioSourceKind, const std::optional<QString> &) {
        auto card = std::make_unique<DriftingAudio>(0.003);
        fastCard = card.get();
        return card;
    });
    const QString slow = path("slow-card.mp4"), fast = path("fast-card.mp4");
    // Both begin before their cards start, as after a countdown, and stop
    // once each card has handed over its second burst.
    const int64_t began = monotonicNowNs();
    ASSERT_TRUE(recorder.prepareSession(slow, leftDisplay().id, QRectF(0, 0, 160, 120), config30(true), std::nullopt));
    ASSERT_TRUE(fastRecorder.prepareSession(fast, leftDisplay().id, QRectF(0, 0, 160, 120), config30(true), std::nullopt));
    recorder.begin(began);
    fastRecorder.begin(began);
    ASSERT_TRUE(waitUntil([&] { return slowCard.load()->m_delivered > 9.3 && fastCard.load()->m_delivered > 9.3; }));
    ASSERT_TRUE(recorder.stop());
    ASSERT_TRUE(fastRecorder.stop());
    for (const QString &file : {slow, fast}) {
        SCOPED_TRACE(file.toStdString());
        const auto onsets = toneOnsets(probeMedia(file), 0.2f, 0.5);
        ASSERT_EQ(onsets.size(), 2u);
        EXPECT_NEAR(onsets[1] - onsets[0], 8.0, 0.012);
        std::printf("bursts %.1f ms off\n", (onsets[1] - onsets[0] - 8.0) * 1000);
    }
}

// A source that hands its sound over two seconds at a time, each hand-over
// the sound of the two seconds to come (as a synthetic source does, and as a
// busy machine makes a first hand-over look), its blocks timed by counting
// samples from its start. The second hand-over comes a second late. Its
// sound is a steady 440 Hz tone.
class BurstingAudio : public AudioCapture {
public:
    ~BurstingAudio() override { stop(); }
    std::expected<void, AudioCaptureError> start(ChunkHandler onChunk, FailureHandler) override
    {
        m_thread = std::thread([this, onChunk] {
            const int64_t t0 = monotonicNowNs();
            m_t0 = t0;
            for (int burst = 0; !m_stop.load(); ++burst) {
                const int64_t due = t0 + burst * 2'000'000'000LL + (burst >= 1 ? 1'000'000'000LL : 0);
                // Paces input: the source hands its sound over at its own times.
                while (monotonicNowNs() < due && !m_stop.load()) std::this_thread::sleep_for(5ms);
                for (int64_t block = burst * 200; block < (burst + 1) * 200 && !m_stop.load(); ++block) {
                    AudioChunk c;
                    c.captureTimeNs = t0 + block * 10'000'000;
                    c.samples.resize(960);
                    for (int i = 0; i < 480; ++i)
                        c.samples[2 * i] = c.samples[2 * i + 1] =
                            0.5f * float(std::sin(2 * M_PI * 440 * (block * 480 + i) / 48000.0));
                    onChunk(std::move(c));
                }
                m_bursts = burst + 1;
            }
        });
        return {};
    }
    void stop() override
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }

    std::atomic<int> m_bursts{0};  // hand-overs made
    std::atomic<int64_t> m_t0{0};  // the time of its first sample

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Sound handed over late is laid where it belongs, not replaced by silence
// while it is on its way: the tone runs without a hole from the recording's
// beginning to its end.
TEST_F(RecorderFixture, SoundHandedOverLateInBurstsKeepsItsPlaceWithoutAHole)
{
    std::atomic<BurstingAudio *> source{nullptr};
    recorder.setAudioCaptureFactory([&](AudioSourceKind, const std::optional<QString> &) {
        auto s = std::make_unique<BurstingAudio>();
        source = s.get();
        return s;
    });
    const QString file = path("bursts.mp4");
    ASSERT_TRUE(beginNow(file, leftDisplay().id, QRectF(0, 0, 160, 120), config30(false, true)));
    // Until the fourth hand-over: the late one and two on time after it.
    ASSERT_TRUE(waitUntil([&] { return source.load()->m_bursts >= 4; }));
    const int64_t firstSample = source.load()->m_t0;  // the stop ends the source
    auto result = stopNow();
    ASSERT_TRUE(result);
    const ProbedMedia m = probeMedia(file);
    ASSERT_TRUE(m.audioStream());
    // The source's sound begins with its first sample (a busy machine can
    // start it after the recording opened).
    const double from = std::max(0.0, secondsBetween(beganNs, firstSample)) + 0.05;
    const double end = std::min(result->durationSeconds, m.audioStart + m.audio.size() / 48000.0);
    ASSERT_GT(end - from, 4.0) << "sound from " << from << " s to " << end << " s of a " << result->durationSeconds
                               << " s recording";
    const double hole = longestQuiet(m, from, end - 0.05, 0.2f);
    EXPECT_LT(hole, 0.005) << "a hole of " << hole << " s";
    EXPECT_NEAR(zeroCrossingFrequency(m, from, end - 0.05), 440, 5);
}

}  // namespace
