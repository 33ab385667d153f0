/*
 * Checks how capture times become times in the finished recording. The timeline is reset with a
 * frame rate, begun at an origin, and then asked where each picture and sound belongs. Pictures
 * snap to a grid of frames, sounds keep their exact time, and both lose the time spent paused.
 * Calls must come in order: nothing is placed before begin, and a stop is final. Inputs are in
 * nanoseconds, while picture results are in microseconds.
 */
#include "recording/RecordingTimeline.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kMs = 1'000'000;
// An origin far from zero shows up any place that forgets to subtract it.
constexpr int64_t kOrigin = 5'000 * kMs;

using Fate = RecordingTimeline::Picture::Fate;
using SoundFate = RecordingTimeline::Sound::Fate;

// Gives a timeline at 30 frames a second, one frame being 33,333,333 ns. It got ready one second
// before the origin and has begun but not opened.
RecordingTimeline begun()
{
    RecordingTimeline t;
    t.reset(30, kOrigin - 1'000 * kMs);
    EXPECT_TRUE(t.begin(kOrigin));
    return t;
}

TEST(RecordingTimeline, PicturesTakeTheNearestFreeSlotOfTheFrameGrid)
{
    RecordingTimeline t = begun();
    EXPECT_FALSE(t.begin(kOrigin + 10 * kMs)) << "a recording begins once";
    // The slot is the time divided by the frame length, to the nearest: 67 / 33.33 is 2.01 and 70
    // / 33.33 is 2.1, so both want slot 2 and the later one is left out.
    const struct {
        int64_t takenMs;
        Fate fate;
        int64_t ptsUs;
    } cases[] = {
        {50, Fate::placed, 0},           // the first stands from the origin, however late
        {67, Fate::placed, 66667},       // slot 2
        {70, Fate::leftOut, 0},          // slot 2 again
        {101, Fate::placed, 100000},     // slot 3
        {240, Fate::placed, 233333},     // slot 7: skipped slots stay empty
    };
    for (const auto &c : cases) {
        const auto placed = t.placePicture(kOrigin + c.takenMs * kMs, false);
        EXPECT_EQ(placed.fate, c.fate) << c.takenMs;
        if (c.fate == Fate::placed) {
            EXPECT_EQ(placed.ptsUs, c.ptsUs) << c.takenMs;
        }
    }
    // The last picture counts from its slot, not from the 240 ms at which it was taken. The
    // duration adds one frame for the time it stays on screen.
    EXPECT_EQ(t.lastPicture(), kOrigin + 233'333'333);
    EXPECT_DOUBLE_EQ(t.durationSeconds(0), 0.266666666);
}

TEST(RecordingTimeline, NothingIsPlacedBeforeTheBeginningNorWhilePaused)
{
    RecordingTimeline t;
    t.reset(30, kOrigin - 2'000 * kMs);
    EXPECT_EQ(t.placePicture(kOrigin, false).fate, Fate::notRecording);
    EXPECT_DOUBLE_EQ(t.durationSeconds(kOrigin), 2.0) << "before any picture: the time since it got ready";
    ASSERT_TRUE(t.begin(kOrigin));
    ASSERT_TRUE(t.pause(kOrigin + 10 * kMs));
    EXPECT_FALSE(t.pause(kOrigin + 20 * kMs));
    EXPECT_TRUE(t.pausing());
    EXPECT_EQ(t.placePicture(kOrigin + 30 * kMs, false).fate, Fate::notRecording);
    t.countPauseUntil(kOrigin + 510 * kMs);
    // From 2,000 ms before the origin to 510 after it are 2.51 s, less the 0.5 s since the pause
    // began at 10 ms.
    EXPECT_DOUBLE_EQ(t.durationSeconds(kOrigin + 510 * kMs), 2.01) << "less the pause, counted at the stop";
}

TEST(RecordingTimeline, APauseIsCutOutOfPictureAndSound)
{
    RecordingTimeline t = begun();
    ASSERT_EQ(t.placePicture(kOrigin, false).fate, Fate::placed);
    ASSERT_EQ(t.placePicture(kOrigin + 33'400'000, false).ptsUs, 33333);
    ASSERT_TRUE(t.pause(kOrigin + 50 * kMs));
    ASSERT_TRUE(t.resume(kOrigin + 1'050 * kMs));
    EXPECT_FALSE(t.resume(kOrigin + 1'060 * kMs));
    // The first picture after the pause follows the last one before it by
    // one frame; later times move by as much.
    const auto after = t.placePicture(kOrigin + 1'100 * kMs, false);
    ASSERT_EQ(after.fate, Fate::placed);
    EXPECT_EQ(after.ptsUs, 66667);
    // The cut runs from one frame after the time the last picture was taken, 33.4 ms, to the first
    // picture after the pause: about 1,033.27 ms. That is more than the 1,000 ms between pause and
    // resume, because the gaps on both sides count too.
    const int64_t offset = 1'100 * kMs - 33'400'000 - 33'333'333;
    EXPECT_EQ(t.pausedOffsetNs(), offset);

    const struct {
        int64_t capturedMs;
        SoundFate fate;
        int64_t outNs;
        std::optional<int64_t> keepFrames;
    } sounds[] = {
        {20, SoundFate::placed, 20 * kMs, 1440},  // cut where the pause began
        {500, SoundFate::dropped, 0, {}},         // during the pause
        {1'200, SoundFate::placed, 1'200 * kMs - offset, {}},
        {-10, SoundFate::dropped, 0, {}},         // before the recording began
    };
    for (const auto &s : sounds) {
        const auto placed = t.placeSound(kOrigin + s.capturedMs * kMs);
        EXPECT_EQ(placed.fate, s.fate) << s.capturedMs;
        if (s.fate != SoundFate::placed) continue;
        EXPECT_EQ(placed.outNs, s.outNs) << s.capturedMs;
        EXPECT_EQ(placed.keepFrames, s.keepFrames) << s.capturedMs;
    }
}

TEST(RecordingTimeline, TheStopEndsPictureAndSoundOnTheFrameGrid)
{
    RecordingTimeline t = begun();
    ASSERT_EQ(t.placePicture(kOrigin, false).fate, Fate::placed);
    ASSERT_EQ(t.placePicture(kOrigin + 500 * kMs, false).fate, Fate::placed);
    ASSERT_TRUE(t.endAt(kOrigin + 1'010 * kMs));
    EXPECT_FALSE(t.endAt(kOrigin + 2'000 * kMs)) << "the first stop counts";
    EXPECT_EQ(t.stopAt(), kOrigin + 1'010 * kMs);
    EXPECT_FALSE(t.pause(kOrigin + 1'020 * kMs)) << "no pause once stopped";

    EXPECT_EQ(t.placePicture(kOrigin + 1'020 * kMs, false).fate, Fate::leftOut) << "taken after the stop";
    // The closing picture stands until the stop: the slot before the stop's.
    const auto closing = t.placePicture(kOrigin + 1'040 * kMs, true);
    ASSERT_EQ(closing.fate, Fate::placed);
    EXPECT_EQ(closing.ptsUs, 966667);
    EXPECT_DOUBLE_EQ(t.durationSeconds(0), 1.0);

    EXPECT_EQ(t.placeSound(kOrigin + 1'000 * kMs).fate, SoundFate::pastStop) << "the sound ends with the last frame";
    const auto before = t.placeSound(kOrigin + 990 * kMs);
    ASSERT_EQ(before.fate, SoundFate::placed);
    // The sound is cut at 1,000 ms, where the last frame ends, and not at the stop: 10 ms are 480
    // frames, where 20 ms would be 960.
    EXPECT_EQ(before.keepFrames, 480);
}

TEST(RecordingTimeline, StoppedWhilePausedEndsWhereThePauseBegan)
{
    RecordingTimeline t = begun();
    ASSERT_EQ(t.placePicture(kOrigin, false).fate, Fate::placed);
    ASSERT_TRUE(t.pause(kOrigin + 400 * kMs));
    ASSERT_TRUE(t.endAt(kOrigin + 900 * kMs));
    // The stop moves back to the start of the pause, since nothing after 400 ms was recorded.
    EXPECT_EQ(t.stopAt(), kOrigin + 400 * kMs);
    EXPECT_TRUE(t.pausing());
    t.countPauseUntil(kOrigin + 900 * kMs);
    // Leaving the pause doesn't lift the stop: sound from 400 ms on stays out, and 399 ms still
    // gets in.
    t.leavePause();
    EXPECT_FALSE(t.pausing());
    EXPECT_EQ(t.placeSound(kOrigin + 400 * kMs).fate, SoundFate::pastStop);
    EXPECT_EQ(t.placeSound(kOrigin + 399 * kMs).fate, SoundFate::placed);
}

// The recording opens at its first picture: a recorder slow to get there
// has no picture of the time before, and nothing stands in for it.
TEST(RecordingTimeline, TheRecordingOpensAtItsFirstPicture)
{
    RecordingTimeline t = begun();
    EXPECT_FALSE(t.opened());
    // Opening moves the origin from begin to the first picture, so later times count from there:
    // 734 ms lands in slot 1 and sound from 800 ms comes out at 100 ms.
    EXPECT_EQ(t.open(kOrigin + 700 * kMs), kOrigin + 700 * kMs);
    EXPECT_TRUE(t.opened());
    EXPECT_EQ(t.origin(), kOrigin + 700 * kMs);
    EXPECT_EQ(t.open(kOrigin + 900 * kMs), kOrigin + 700 * kMs) << "it opens once";
    EXPECT_EQ(t.placePicture(kOrigin + 700 * kMs, false).ptsUs, 0);
    EXPECT_EQ(t.placePicture(kOrigin + 734 * kMs, false).ptsUs, 33333);
    EXPECT_EQ(t.placeSound(kOrigin + 650 * kMs).fate, SoundFate::dropped) << "from before the recording opened";
    const auto sound = t.placeSound(kOrigin + 800 * kMs);
    ASSERT_EQ(sound.fate, SoundFate::placed);
    EXPECT_EQ(sound.outNs, 100 * kMs);

    // Where the first picture can't move the beginning, it stays.
    const struct {
        const char *name;
        // A plain function pointer suffices because the lambdas capture nothing; kOrigin and kMs
        // are compile-time constants.
        void (*before)(RecordingTimeline &);
        int64_t firstPictureMs;
    } stays[] = {
        {"a picture taken before the origin", [](RecordingTimeline &) {}, -20},
        {"paused before the first picture", [](RecordingTimeline &r) { r.pause(kOrigin + 100 * kMs); }, 300},
        {"stopped before the first picture", [](RecordingTimeline &r) { r.endAt(kOrigin + 100 * kMs); }, 300},
    };
    for (const auto &c : stays) {
        SCOPED_TRACE(c.name);
        // Each row needs a fresh timeline, because a pause, a stop and an opening all leave their
        // mark.
        RecordingTimeline r = begun();
        c.before(r);
        // The timeline still counts as opened here, but it keeps the origin given to begin.
        EXPECT_EQ(r.open(kOrigin + c.firstPictureMs * kMs), kOrigin);
        EXPECT_TRUE(r.opened());
    }
    RecordingTimeline never;
    never.reset(30, kOrigin);
    EXPECT_FALSE(never.open(kOrigin)) << "not begun";
}

}  // namespace
