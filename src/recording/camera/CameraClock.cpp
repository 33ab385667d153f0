#include "recording/camera/CameraClock.h"

int64_t CameraClock::taken(int64_t ptsNs, int64_t nowNs)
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
    if (late > kStaleNs) {
        // The pattern's clock moves on by the whole pictures the reader
        // missed: this one is the picture of now, and later ones keep the
        // pattern's rate.
        *m_offsetNs += m_frameNs > 0 ? late / m_frameNs * m_frameNs : late;
    }
    return ptsNs + *m_offsetNs;
}
