#pragma once
#include <cstdint>
#include <optional>

// What a sound source's deliveries say about the sound still to come. A
// source delivers in a rhythm of its own (every 10 ms, or seconds at once
// for a sound server that buffers a network or Bluetooth source, or a
// synthetic one): that rhythm is the longest ordinary gap between two
// deliveries (the wait for its first sound counts as one), the longest a
// block took to arrive after it was captured, or the most sound it handed
// over ahead of the time it took to hand it over, whichever is longer. A
// source that hands over two seconds at once shows it with that hand-over,
// whatever its blocks' times say (a busy machine can make a source's first
// blocks look fresh when they were not, and a synthetic source's blocks can
// be of the time to come).
// A source that has handed over once shows no rhythm yet (a source may
// start with a little and then hand over seconds at a time): until it
// hands over again it is given the longest rhythm believed.
// While the source keeps its rhythm,
// sound of the time before may still be on its way; once it has said
// nothing for longer than its rhythm allows, none will come, and the time
// before is silence: a source that went quiet (or never spoke) holds
// neither the file nor the stop up. Before its first sound no rhythm is
// known: the stop waits for it a moment only, while the file lays no
// silence before the longest rhythm believed has passed (a first block of
// seconds would be cut); one that never spoke by then has no sound on its
// way, and what it says later is of its own time. Times are on the
// monotonic clock. Not thread-safe: the recorder asks it with its state
// lock held.
class SoundArrivals {
public:
    // The source is opened at `nowNs`.
    void reset(int64_t nowNs);
    // The source delivered at `arrivalNs` a block of `lengthNs` of sound
    // whose first sample was captured at `capturedNs`.
    void heard(int64_t arrivalNs, int64_t capturedNs, int64_t lengthNs);
    int64_t rhythmNs() const { return m_rhythmNs; }
    // How long the source may say nothing before it counts as quiet: twice
    // its rhythm, within limits.
    int64_t quietAfterNs() const;
    // It has said nothing for longer than that at `nowNs`: no sound is on
    // its way.
    bool quietAt(int64_t nowNs) const;
    // At `nowNs`, the moment before which no more sound will come (the
    // sound of that time is silence); nothing while it keeps its rhythm.
    std::optional<int64_t> silentBefore(int64_t nowNs) const;
    // At `nowNs`, until when sound still on its way is worth waiting for;
    // nothing when the source is quiet already.
    std::optional<int64_t> awaitUntil(int64_t nowNs) const;

    // A source quiet this briefly still counts as speaking: a sound
    // server's own delivery jitter, and a busy machine's hold on the thread
    // that reads it.
    static constexpr int64_t kQuietMinNs = 500'000'000;
    // A rhythm is believed up to this, and a source is waited for no
    // longer; a gap longer than it is a stall. A synthetic source hands
    // over two seconds at a time, and a busy machine makes it later still.
    static constexpr int64_t kRhythmMaxNs = 4'000'000'000;

private:
    int64_t m_lastNs = 0;
    int64_t m_rhythmNs = 0;
    // The hand-over under way: sound delivered faster than it plays, from
    // the moment it began.
    int64_t m_runStartNs = 0;
    int64_t m_runSoundNs = 0;
    int m_runs = 0;  // hand-overs since it was opened
    bool m_heard = false;  // it delivered since it was opened
};
