#include "recording/camera/CameraClock.h"

std::optional<int64_t> CameraClock::taken(int64_t ptsNs, int64_t nowNs)
{
    if (m_lastPtsNs && ptsNs > *m_lastPtsNs) m_frameNs = ptsNs - *m_lastPtsNs;
    m_lastPtsNs = ptsNs;
    if (!m_offsetNs) m_offsetNs = nowNs - ptsNs;
    if (!m_paced) {
        // Read sooner after it was taken than any before: the way is shorter.
        if (nowNs - ptsNs < *m_offsetNs || nowNs - (ptsNs + *m_offsetNs) > kResyncNs) m_offsetNs = nowNs - ptsNs;
        return ptsNs + *m_offsetNs;
    }
    const int64_t late = nowNs - (ptsNs + *m_offsetNs);
    if (late <= kStaleNs) {
        m_skippingSinceNs.reset();
        return ptsNs + *m_offsetNs;
    }
    if (!m_skippingSinceNs) m_skippingSinceNs = nowNs;
    if (nowNs - *m_skippingSinceNs < kStaleNs) return std::nullopt;
    // Skipping did not catch up: this is the picture of now, and later
    // ones keep the pattern's rate.
    *m_offsetNs += m_frameNs > 0 ? late / m_frameNs * m_frameNs : late;
    m_skippingSinceNs.reset();
    return ptsNs + *m_offsetNs;
}
