// What a sound source's deliveries say about the sound still to come: while
// it keeps its rhythm more is on its way; once it has said nothing for
// longer than that, the time before is silence.
#include "recording/SoundArrivals.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

constexpr int64_t kMs = 1'000'000;

TEST(SoundArrivals, ASourceQuietLongerThanItsRhythmBringsNoMoreSound)
{
    std::vector<int64_t> everyTenMs;
    for (int64_t t = 10; t <= 1000; t += 10) everyTenMs.push_back(t);
    const struct {
        const char *name;
        std::vector<int64_t> arrivalsMs;  // got ready at 0
        int64_t nowMs;
        std::optional<int64_t> silentBeforeMs;  // none: still in its rhythm
        std::optional<int64_t> awaitUntilMs;    // none: quiet already
    } cases[] = {
        {"never spoke, just got ready", {}, 100, std::nullopt, 250},
        {"never spoke", {}, 5000, 4750, std::nullopt},
        {"every 10 ms, a moment ago", everyTenMs, 1100, std::nullopt, 1250},
        {"every 10 ms, then quiet", everyTenMs, 1300, 1050, std::nullopt},
        {"1.2 s at once, within its rhythm", {1200, 2400}, 4000, std::nullopt, 4800},
        {"1.2 s at once, then quiet", {1200, 2400}, 5000, 2600, std::nullopt},
        {"a stall is no rhythm", {10, 20, 4000}, 4300, 4050, std::nullopt},
        {"its rhythm is believed up to a limit", {2400, 4800}, 7400, 4900, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SoundArrivals arrivals;
        arrivals.reset(0);
        for (int64_t t : c.arrivalsMs) arrivals.heard(t * kMs);
        const int64_t now = c.nowMs * kMs;
        EXPECT_EQ(arrivals.quietAt(now), !c.awaitUntilMs.has_value());
        EXPECT_EQ(arrivals.silentBefore(now), c.silentBeforeMs ? std::optional(*c.silentBeforeMs * kMs) : std::nullopt);
        EXPECT_EQ(arrivals.awaitUntil(now), c.awaitUntilMs ? std::optional(*c.awaitUntilMs * kMs) : std::nullopt);
    }
}

}  // namespace
