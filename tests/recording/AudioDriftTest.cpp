#include "recording/AudioDriftTracker.h"
#include "recording/AudioPlacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kBlock = 480;
constexpr double kSeconds = 60;
constexpr int64_t kT0 = 5'000'000'000'000;  // an arbitrary moment on the monotonic clock

struct SourceCase {
    const char *name;
    double rateError;   // +0.001: the card's clock runs 0.1 % fast
    int burstBlocks;    // blocks handed over together
    int64_t jitterNs;   // extra delay of each hand-over, up to this
    bool stall;         // the machine stalls for 200 ms half-way
    // Every 4 s, from 2 s on, the reader runs `busyNs` behind for 1.2 s (a
    // busy machine), or for 3 s (a long spell of it).
    int64_t busyNs = 0;
    int64_t busyForNs = 1'200'000'000;
};

struct Outcome {
    std::vector<float> left;
    AudioPlacer::Corrections corrections;
    int64_t finalDriftNs = 0;
};

// A sound card whose clock runs at 48 kHz × (1 + error) against the
// monotonic clock. It times its blocks by counting samples from its first
// block, as a real source does, and hands them over some time after their
// last sample: singly or in bursts, with jitter, once after a stall, or, on
// a busy machine, every one late for more than a whole half second at times.
// The sound is a quiet tone with a loud mark at each whole second of real
// time; the picture's first frame is at kT0, so mark j belongs at j s.
Outcome runSource(const SourceCase &c)
{
    const double rate = 48000.0 * (1.0 + c.rateError);
    auto realTimeNs = [&](int64_t sample) { return kT0 + static_cast<int64_t>(std::llround(sample * 1e9 / rate)); };
    std::mt19937 random(7);
    std::uniform_int_distribution<int64_t> jitter(0, c.jitterNs);

    Outcome out;
    AudioDriftTracker tracker;
    AudioPlacer placer([&](const float *interleaved, int frames) {
        for (int i = 0; i < frames; ++i) out.left.push_back(interleaved[2 * i]);
        return true;
    });
    const int64_t blocks = static_cast<int64_t>(kSeconds * rate / kBlock) + 1;
    int64_t lastArrival = 0;
    std::vector<float> samples(kBlock * 2);
    for (int64_t k = 0; k < blocks; ++k) {
        for (int i = 0; i < kBlock; ++i) {
            const int64_t n = k * kBlock + i;
            const double t = n / rate;
            const double sinceMark = t - std::floor(t);
            float v = 0.2f * static_cast<float>(std::sin(2 * M_PI * 440 * t));
            if (t >= 1 && sinceMark < 0.001) v = 0.9f;
            samples[2 * i] = samples[2 * i + 1] = v;
        }
        const int64_t lastOfBurst = (k / c.burstBlocks + 1) * c.burstBlocks;
        int64_t arrival = realTimeNs(lastOfBurst * kBlock) + 1'000'000 + jitter(random);
        const int64_t stallAt = kT0 + 30'000'000'000;
        if (c.stall && arrival > stallAt && arrival < stallAt + 200'000'000) arrival = stallAt + 200'000'000;
        const int64_t inFour = (arrival - kT0) % 4'000'000'000;
        if (c.busyNs && inFour >= 500'000'000 && inFour < 500'000'000 + c.busyForNs) arrival += c.busyNs;
        arrival = std::max(arrival, lastArrival);
        lastArrival = arrival;
        const int64_t stamp = kT0 + k * kBlock * 1'000'000'000LL / 48000;
        const int64_t corrected = tracker.correct(stamp, arrival, kBlock);
        placer.place(static_cast<int64_t>(std::llround((corrected - kT0) * 48000.0 / 1e9)), samples);
    }
    out.corrections = placer.corrections();
    out.finalDriftNs = tracker.driftNs();
    return out;
}

TEST(AudioDrift, SoundStaysWithinAFrameOfThePictureWhicheverWayTheCardDrifts)
{
    const SourceCase cases[] = {
        {"steady clock", 0.0, 1, 2'000'000, false},
        {"0.1 % slow", -0.001, 1, 2'000'000, false},
        {"0.1 % fast", 0.001, 1, 2'000'000, false},
        {"0.1 % slow, 200 ms bursts", -0.001, 20, 5'000'000, false},
        {"0.1 % fast, 200 ms bursts", 0.001, 20, 5'000'000, false},
        {"0.1 % slow, a stall", -0.001, 1, 8'000'000, true},
        {"0.1 % fast, a stall", 0.001, 1, 8'000'000, true},
        {"0.1 % slow, a busy machine", -0.001, 1, 8'000'000, false, 60'000'000},
        {"0.1 % fast, a busy machine", 0.001, 1, 8'000'000, false, 60'000'000},
        {"0.1 % slow, long busy spells", -0.001, 1, 8'000'000, false, 300'000'000, 3'000'000'000},
        {"0.1 % fast, 200 ms bursts, long busy spells", 0.001, 20, 5'000'000, false, 300'000'000, 3'000'000'000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = runSource(c);
        // The marks, where they landed in the file.
        std::vector<int64_t> marks;
        for (size_t i = 1; i < out.left.size(); ++i)
            if (out.left[i] >= 0.5f && out.left[i - 1] < 0.5f) marks.push_back(static_cast<int64_t>(i));
        ASSERT_GE(marks.size(), 59u);
        double worst = 0;
        for (size_t j = 0; j < 59; ++j) {
            const double offset = std::abs(marks[j] - (static_cast<int64_t>(j) + 1) * 48000) / 48000.0;
            worst = std::max(worst, offset);
        }
        EXPECT_LE(worst, 1.0 / 60) << "worst offset " << worst * 1000 << " ms";
        // Uncorrected, the card's count would be 60 ms off by the end.
        EXPECT_NEAR(out.finalDriftNs / 1e9, -c.rateError * kSeconds, 0.006);
        // Followed by resampling alone: nothing inserted, nothing cut.
        EXPECT_EQ(out.corrections.gaps, 0);
        EXPECT_EQ(out.corrections.overlaps, 0);
        EXPECT_NEAR(out.corrections.stretchedFrames, -c.rateError * kSeconds * 48000, 500);
        std::printf("%s: worst offset %.1f ms\n", c.name, worst * 1000);
    }
}

TEST(AudioDrift, FarOffBlocksMeetSilenceOrAreTrimmedAndNearOnesAreStretchedByAtMostHalfAPercent)
{
    std::vector<float> written;
    AudioPlacer placer([&](const float *interleaved, int frames) {
        written.insert(written.end(), interleaved, interleaved + frames * 2);
        return true;
    });
    const std::vector<float> block(kBlock * 2, 0.5f);
    // Starts 100 ms in: silence first.
    placer.place(4800, block);
    EXPECT_EQ(placer.nextFrame(), 4800 + kBlock);
    EXPECT_EQ(written[0], 0.0f);
    EXPECT_EQ(written[4800 * 2], 0.5f);
    // 50 ms back over what was written: the overlap is cut.
    placer.place(placer.nextFrame() - 2400, block);
    EXPECT_EQ(placer.nextFrame(), 4800 + kBlock);
    placer.place(placer.nextFrame() - 2400, std::vector<float>(2400 * 2 + kBlock * 2, 0.25f));
    EXPECT_EQ(placer.nextFrame(), 4800 + 2 * kBlock);
    // 5 ms late or early: the block grows or shrinks by two frames, no more.
    const int64_t before = placer.nextFrame();
    placer.place(before + 240, block);
    EXPECT_EQ(placer.nextFrame(), before + kBlock + 2);
    placer.place(placer.nextFrame() - 240, block);
    EXPECT_EQ(placer.nextFrame(), before + 2 * kBlock);
    // At the stop, sound that never came becomes silence up to the picture's end.
    const int64_t end = placer.nextFrame();
    placer.fillTo(end + 400);
    EXPECT_EQ(placer.nextFrame(), end);
    placer.fillTo(end + 4800);
    EXPECT_EQ(placer.nextFrame(), end + 4800);
    EXPECT_EQ(written.back(), 0.0f);
    const auto c = placer.corrections();
    EXPECT_EQ(c.gaps, 2);
    EXPECT_EQ(c.silenceFrames, 9600);
    EXPECT_EQ(c.overlaps, 2);
    EXPECT_EQ(c.trimmedFrames, kBlock + 2400);
    EXPECT_EQ(c.stretchedFrames, 0);
    // A refused write stops there.
    AudioPlacer refusing([](const float *, int) { return false; });
    EXPECT_FALSE(refusing.place(0, block));
    EXPECT_EQ(refusing.nextFrame(), 0);
}

}  // namespace
