// When each camera picture was taken, on the monotonic clock: a camera's
// own times kept, and a test pattern read as a camera gives its pictures,
// the newest to a reader that fell behind.
#include "recording/camera/CameraClock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kFrame = 1'000'000'000 / 30;  // the patterns' 30 pictures a second

struct Read {
    int64_t ptsNs;  // on the camera's own clock
    int64_t nowNs;  // when it was read
    int64_t takenNs;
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

TEST(CameraClock, APatternIsTakenAtItsOwnRate)
{
    expectTimes(true, {
                          {0, 1'000 * kMs, 1'000 * kMs},
                          {kFrame, 1'010 * kMs, 1'000 * kMs + kFrame},  // not yet: given at its time
                          {2 * kFrame, 1'080 * kMs, 1'000 * kMs + 2 * kFrame},
                      });
}

// A reader held up gets the picture of now, not the ones it missed one by
// one: the pattern's clock moves on by the whole pictures missed.
TEST(CameraClock, APatternReadLateGivesItsNewestPicture)
{
    for (int64_t lateMs : {101, 150, 700, 2'500, 10'000}) {
        SCOPED_TRACE(lateMs);
        CameraClock clock(true);
        EXPECT_EQ(clock.taken(0, 1'000 * kMs), 1'000 * kMs);
        EXPECT_EQ(clock.taken(kFrame, 1'000 * kMs + kFrame), 1'000 * kMs + kFrame);
        const int64_t now = 1'000 * kMs + 2 * kFrame + lateMs * kMs;
        const int64_t taken = clock.taken(2 * kFrame, now);
        EXPECT_LE(taken, now);
        EXPECT_GT(taken, now - kFrame) << "a picture of now";
        EXPECT_EQ((taken - 1'000 * kMs) % kFrame, 0) << "on the pattern's grid";
        // And the next one follows a picture later.
        EXPECT_EQ(clock.taken(3 * kFrame, now + kMs), taken + kFrame);
    }
    // Late by less than a tenth of a second: read as it comes.
    expectTimes(true, {{0, 1'000 * kMs, 1'000 * kMs}, {kFrame, 1'000 * kMs + kFrame + 90 * kMs, 1'000 * kMs + kFrame}});
}

}  // namespace
