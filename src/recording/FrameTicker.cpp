/*
 * Sleeps to absolute deadlines on the monotonic clock, so time spent between waits doesn't shift
 * the grid.
 */
#include "recording/FrameTicker.h"

#include "platform/AudioCapture.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

FrameTicker::FrameTicker(int fps) : m_intervalNs(1'000'000'000LL / std::max(1, fps)) { restart(); }

void FrameTicker::restart() { m_nextNs = monotonicNowNs(); }

int64_t FrameTicker::wait()
{
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(m_nextNs / 1000000000LL);
    ts.tv_nsec = static_cast<long>(m_nextNs % 1000000000LL);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
    const int64_t now = monotonicNowNs();
    int64_t missed = 0;
    if (now - m_nextNs >= m_intervalNs) {
        // At 10 fps, waking 250 ms late counts 2 missed ticks: the deadline moves 200 ms here and
        // 100 ms below, landing on the grid ahead.
        missed = (now - m_nextNs) / m_intervalNs;
        m_nextNs += missed * m_intervalNs;
    }
    m_nextNs += m_intervalNs;
    return missed;
}
