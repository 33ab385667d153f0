/*
 * Learns one figure, the rhythm, from every delivery, and the queries turn it into how long
 * silence must last to count. Each of them measures from the last arrival, or from reset before
 * any sound.
 */
#include "recording/SoundArrivals.h"

#include <algorithm>

void SoundArrivals::reset(int64_t nowNs)
{
    m_lastNs = nowNs;
    m_rhythmNs = 0;
    m_runStartNs = nowNs;
    m_runSoundNs = 0;
    m_runs = 0;
    m_heard = false;
}

void SoundArrivals::heard(int64_t arrivalNs, int64_t capturedNs, int64_t lengthNs)
{
    const int64_t gap = arrivalNs - m_lastNs;
    // A longer gap is left out altogether, while the two measures below are cut to the limit
    // instead.
    if (gap <= kRhythmMaxNs) m_rhythmNs = std::max(m_rhythmNs, gap);
    m_rhythmNs = std::max(m_rhythmNs, std::min(arrivalNs - capturedNs, kRhythmMaxNs));
    // Sound handed over faster than it plays is a hand-over of that much at
    // once, told by the amount, not by the blocks' own times.
    if (m_runSoundNs <= arrivalNs - m_runStartNs) {
        m_runStartNs = arrivalNs;
        m_runSoundNs = 0;
        ++m_runs;
    }
    // Two seconds handed over at once leave 2 s unplayed, so the rhythm becomes 2 s; a block 0.5 s
    // later still joins this run.
    m_runSoundNs += lengthNs;
    m_rhythmNs = std::max(m_rhythmNs, std::min(m_runSoundNs - (arrivalNs - m_runStartNs), kRhythmMaxNs));
    m_lastNs = std::max(m_lastNs, arrivalNs);
    m_heard = true;
}

int64_t SoundArrivals::quietAfterNs() const
{
    if (!m_heard) return kQuietMinNs;
    if (m_runs < 2) return kRhythmMaxNs;
    // A 10 ms rhythm gives 20 ms, raised to 500 ms; 2 s gives 4 s.
    return std::clamp<int64_t>(2 * m_rhythmNs, kQuietMinNs, kRhythmMaxNs);
}

bool SoundArrivals::quietAt(int64_t nowNs) const { return nowNs - m_lastNs > quietAfterNs(); }

std::optional<int64_t> SoundArrivals::silentBefore(int64_t nowNs) const
{
    if (!m_heard) {
        if (nowNs - m_lastNs <= kRhythmMaxNs) return std::nullopt;
        return nowNs - kQuietMinNs;
    }
    if (!quietAt(nowNs)) return std::nullopt;
    return nowNs - quietAfterNs();
}

std::optional<int64_t> SoundArrivals::awaitUntil(int64_t nowNs) const
{
    if (quietAt(nowNs)) return std::nullopt;
    return m_lastNs + quietAfterNs();
}
