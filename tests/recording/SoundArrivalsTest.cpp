// What a sound source's deliveries say about the sound still to come: while
// it keeps its rhythm more is on its way; once it has said nothing for
// longer than that, the time before is silence. Before it spoke, the stop
// waits for it a moment only, the file the longest rhythm believed.
#include "recording/SoundArrivals.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

constexpr int64_t kMs = 1'000'000;

TEST(SoundArrivals, ASourceQuietLongerThanItsRhythmBringsNoMoreSound)
{
    struct Block {
        int64_t arrivalMs, capturedMs;
        int64_t lengthMs = 10;
    };
    // Delivered `lateMs` after it was captured, at each of `times`.
    const auto late = [](int64_t lateMs, std::vector<int64_t> times) {
        std::vector<Block> blocks;
        for (int64_t t : times) blocks.push_back({t, t - lateMs});
        return blocks;
    };
    // Two seconds in 10 ms blocks read within 10 ms from 100 ms on, each
    // timed as if it had just been captured (a busy machine misleads the
    // timing of a first hand-over; a synthetic source's blocks are of the
    // time to come).
    std::vector<Block> twoSecondsTimedAsTheyCame;
    for (int64_t i = 0; i < 200; ++i) twoSecondsTimedAsTheyCame.push_back({100 + i / 20, 90 + i / 20});
    std::vector<int64_t> everyTenMs;
    for (int64_t t = 10; t <= 1000; t += 10) everyTenMs.push_back(t);
    const struct {
        const char *name;
        std::vector<Block> blocks;  // got ready at 0
        int64_t nowMs;
        std::optional<int64_t> silentBeforeMs;  // none: still in its rhythm
        std::optional<int64_t> awaitUntilMs;    // none: quiet already
    } cases[] = {
        {"never spoke, just got ready", {}, 100, std::nullopt, 500},
        // The stop no longer waits for it; the file still does, for a first
        // block of seconds.
        {"never spoke, within the longest rhythm", {}, 3900, std::nullopt, std::nullopt},
        {"never spoke", {}, 5000, 4500, std::nullopt},
        {"every 10 ms, a moment ago", late(10, everyTenMs), 1100, std::nullopt, 1500},
        {"every 10 ms, then quiet", late(10, everyTenMs), 1600, 1100, std::nullopt},
        {"1.2 s at once, within its rhythm", late(10, {1200, 2400}), 4000, std::nullopt, 4800},
        {"1.2 s at once, then quiet", late(10, {1200, 2400}), 5000, 2600, std::nullopt},
        {"2 s handed over at once, told by its first block", {{100, -1900}, {105, -1890}}, 2500, std::nullopt, 4105},
        {"2 s handed over at once, then quiet", {{100, -1900}, {105, -1890}}, 4200, 200, std::nullopt},
        {"2 s handed over at once, told by the amount", twoSecondsTimedAsTheyCame, 2500, std::nullopt, 109 + 4000},
        {"2 s handed over at once, told by the amount, then quiet", twoSecondsTimedAsTheyCame, 4200, 200, std::nullopt},
        // A first hand-over of a little says nothing of the source's rhythm.
        {"a little handed over once", late(10, {100, 100, 100}), 2500, std::nullopt, 4100},
        {"a little handed over once, then quiet", late(10, {100, 100, 100}), 4200, 200, std::nullopt},
        {"a little handed over once, then again", late(10, {100, 100, 100, 2100}), 4200, std::nullopt, 6100},
        {"a stall is no rhythm", late(10, {10, 20, 4600}), 5200, 4700, std::nullopt},
        {"its rhythm is believed up to a limit", late(10, {2400, 4800}), 9000, 5000, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SoundArrivals arrivals;
        arrivals.reset(0);
        for (const Block &b : c.blocks) arrivals.heard(b.arrivalMs * kMs, b.capturedMs * kMs, b.lengthMs * kMs);
        const int64_t now = c.nowMs * kMs;
        EXPECT_EQ(arrivals.quietAt(now), !c.awaitUntilMs.has_value());
        EXPECT_EQ(arrivals.silentBefore(now), c.silentBeforeMs ? std::optional(*c.silentBeforeMs * kMs) : std::nullopt);
        EXPECT_EQ(arrivals.awaitUntil(now), c.awaitUntilMs ? std::optional(*c.awaitUntilMs * kMs) : std::nullopt);
    }
}

}  // namespace
