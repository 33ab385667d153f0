#pragma once
#include <cstdint>
#include <deque>
#include <optional>

// Follows how far a sound source's block times wander from the monotonic
// clock. A source times its blocks by counting samples, so when the sound
// card's clock runs a little fast or slow the times drift from the picture's
// clock, by about a millisecond a second for a 0.1 % error. Only the moment a
// block is handed over tells the truth: it can come late, never early. The
// smallest lateness over a sliding window of a few seconds is the source's
// steady delay; its change since the recording began is the drift, and the
// corrected time of a block is its own time moved by that change, in either
// direction.
class AudioDriftTracker {
public:
    // A block stamped `stampNs` by its source (the time of its first sample),
    // handed over at `arrivalNs`, `frames` frames long at 48 kHz: returns
    // the stamp corrected by the drift found so far.
    int64_t correct(int64_t stampNs, int64_t arrivalNs, int frames);
    int64_t driftNs() const { return m_driftNs; }
    // The drift farthest from none so far.
    int64_t widestDriftNs() const { return m_widestNs; }
    void reset();

private:
    void closeBucket();

    // The window: the smallest lateness per half second of arrivals.
    std::deque<int64_t> m_minima;
    std::optional<int64_t> m_bucketStartNs;
    int64_t m_bucketMinNs = 0;
    std::optional<int64_t> m_baselineNs;  // the steady delay at the start
    int m_baselineBuckets = 0;
    int64_t m_driftNs = 0;
    bool m_driftSet = false;  // the baseline is known and the drift follows it
    std::optional<int64_t> m_lastArrivalNs;
    int64_t m_widestNs = 0;
};
