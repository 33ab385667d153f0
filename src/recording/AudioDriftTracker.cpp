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
// A whole half second arriving this much later than the window's best means
// the source lost samples (its count fell behind for good), not a slow
// delivery that catches up: the window starts over from there.
constexpr int64_t kStepNs = 30'000'000;

}  // namespace

void AudioDriftTracker::reset() { *this = AudioDriftTracker(); }

void AudioDriftTracker::closeBucket()
{
    const int64_t windowMin =
        m_minima.empty() ? m_bucketMinNs : *std::min_element(m_minima.begin(), m_minima.end());
    if (!m_minima.empty() && m_bucketMinNs > windowMin + kStepNs) {
        m_minima.clear();
        ++m_steps;
    }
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
        m_driftNs = windowMin - *m_baselineNs;
        if (std::abs(m_driftNs) > std::abs(m_widestNs)) m_widestNs = m_driftNs;
    }
    return stampNs + m_driftNs;
}
