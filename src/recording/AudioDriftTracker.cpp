#include "recording/AudioDriftTracker.h"

#include "platform/AudioCapture.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int64_t kBucketNs = 500'000'000;
// Four closed half seconds and the open one: long enough for a source that
// hands over its sound in bursts to show its on-time block in every window.
constexpr size_t kWindowBuckets = 4;
// The steady delay is taken from the first second.
constexpr int kBaselineBuckets = 2;
// Sound handed over late for a while (a busy machine, a late burst) looks,
// while it lasts, like a card whose clock fell behind. A card's clock
// drifts slowly, and sound that came late is not lost: the drift moves
// later by no more than 0.5 % of the time passing, which the placer
// follows by stretching, so sound merely late is never moved to make room
// for silence. It moves earlier at once: a block can't come before it was
// captured.
constexpr int64_t kMaxLaterPerSecondNs = 5'000'000;

}  // namespace

void AudioDriftTracker::reset() { *this = AudioDriftTracker(); }

void AudioDriftTracker::closeBucket()
{
    m_minima.push_back(m_bucketMinNs);
    while (m_minima.size() > kWindowBuckets) m_minima.pop_front();
    if (!m_baselineNs || m_baselineBuckets < kBaselineBuckets) {
        m_baselineNs = m_baselineNs ? std::min(*m_baselineNs, m_bucketMinNs) : m_bucketMinNs;
        ++m_baselineBuckets;
    }
}

int64_t AudioDriftTracker::correct(int64_t stampNs, int64_t arrivalNs, int frames)
{
    const int64_t endNs = stampNs + static_cast<int64_t>(frames) * 1'000'000'000LL / kAudioSampleRate;
    const int64_t lateness = arrivalNs - endNs;
    if (m_bucketStartNs && arrivalNs - *m_bucketStartNs >= kBucketNs) {
        closeBucket();
        m_bucketStartNs.reset();
    }
    if (!m_bucketStartNs) {
        m_bucketStartNs = arrivalNs;
        m_bucketMinNs = lateness;
    } else {
        m_bucketMinNs = std::min(m_bucketMinNs, lateness);
    }
    if (m_baselineBuckets >= kBaselineBuckets) {
        int64_t windowMin = m_bucketMinNs;
        for (int64_t m : m_minima) windowMin = std::min(windowMin, m);
        const int64_t target = windowMin - *m_baselineNs;
        const int64_t passedNs = m_lastArrivalNs ? std::max<int64_t>(0, arrivalNs - *m_lastArrivalNs) : 0;
        const int64_t laterAtMost = m_driftNs + passedNs * kMaxLaterPerSecondNs / 1'000'000'000;
        m_driftNs = std::min(target, m_driftSet ? laterAtMost : target);
        m_driftSet = true;
        if (std::abs(m_driftNs) > std::abs(m_widestNs)) m_widestNs = m_driftNs;
    }
    m_lastArrivalNs = arrivalNs;
    return stampNs + m_driftNs;
}
