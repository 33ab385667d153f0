#pragma once
#include <cstdint>

// Paces a capture at its frame rate on the monotonic clock: ticks fall on a
// fixed grid, and ticks that pass while the capture is busy are skipped and
// counted rather than made up in a burst.
class FrameTicker {
public:
    explicit FrameTicker(int fps);
    // The next tick is now (at the start, and after a pause).
    void restart();
    // Sleeps until the next tick; returns how many ticks were missed before it.
    int64_t wait();

private:
    int64_t m_intervalNs;
    int64_t m_nextNs = 0;
};
