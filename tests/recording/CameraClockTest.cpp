// When each camera picture was taken, on the monotonic clock: a camera's
// own times kept, and a test pattern read as a camera gives its pictures:
// at its own rate, dropping what a reader held up missed, and giving a
// reader too slow to catch up its newest picture.
#include "recording/camera/CameraClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kFrame = 1'000'000'000 / 30;  // the patterns' 30 pictures a second

struct Read {
    int64_t ptsNs;  // on the camera's own clock
    int64_t nowNs;  // when it was read
    std::optional<int64_t> takenNs;  // none: dropped
};

void expectTimes(bool paced, const std::vector<Read> &reads)
{
    CameraClock clock(paced);
    for (size_t i = 0; i < reads.size(); ++i)
        EXPECT_EQ(clock.taken(reads[i].ptsNs, reads[i].nowNs), reads[i].takenNs) << "picture " << i;
}

TEST(CameraClock, ACameraKeepsItsOwnTimes)
{
    expectTimes(false, {
                           {5'000 * kMs, 1'000 * kMs, 1'000 * kMs},  // the first lays the clock
                           {5'000 * kMs + kFrame, 1'100 * kMs, 1'000 * kMs + kFrame},  // read late: taken earlier
                           // Read sooner after it was taken than any before: the way is shorter.
                           {5'000 * kMs + 2 * kFrame, 1'050 * kMs, 1'050 * kMs},
                           // The camera's clock jumped back: laid anew.
                           {100 * kMs, 1'200 * kMs, 1'200 * kMs},
                       });
}

TEST(CameraClock, APatternHeldUpOnceDropsWhatItMissedUntilItCatchesUp)
{
    expectTimes(true, {
                          {0, 1'000 * kMs, 1'000 * kMs},
                          {kFrame, 1'010 * kMs, 1'000 * kMs + kFrame},  // not yet: given at its time
                          {2 * kFrame, 1'220 * kMs, std::nullopt},       // held up: dropped
                          {3 * kFrame, 1'222 * kMs, std::nullopt},
                          // Caught up: late by less than a tenth of a second, on its own time.
                          {4 * kFrame, 1'224 * kMs, 1'000 * kMs + 4 * kFrame},
                          {5 * kFrame, 1'226 * kMs, 1'000 * kMs + 5 * kFrame},
                      });
}

// Readers of every speed, each read taking as long as given (and a picture
// not yet due waited for): a picture a tenth of a second late is the
// newest no longer, and none is dropped for longer than that.
TEST(CameraClock, APatternGivesEveryReaderItsNewestPicture)
{
    for (int64_t readMs : {2, 20, 40, 50, 100, 300}) {
        SCOPED_TRACE(readMs);
        CameraClock clock(true);
        const int64_t start = 1'000 * kMs;
        int64_t now = start, lastGiven = start, lastTaken = 0;
        for (int64_t k = 0; now < start + 10'000 * kMs; ++k) {
            const std::optional<int64_t> taken = clock.taken(k * kFrame, now);
            if (taken) {
                EXPECT_LE(now - *taken, CameraClock::kStaleNs + kFrame) << "picture " << k << " is not the newest";
                EXPECT_EQ((*taken - start) % kFrame, 0) << "picture " << k << " off the pattern's grid";
                if (k > 0) EXPECT_GT(*taken, lastTaken);
                lastTaken = *taken;
                now = std::max(now, *taken);
                lastGiven = now;
            }
            EXPECT_LE(now - lastGiven, CameraClock::kStaleNs + readMs * kMs) << "picture " << k << ": dropped too long";
            now += readMs * kMs;
        }
    }
}

}  // namespace
