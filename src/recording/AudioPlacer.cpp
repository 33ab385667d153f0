/*
 * Tracks in m_next where the written sound ends and compares it with the frame each block is meant
 * to start at. A block more than 480 frames ahead of that end is preceded by silence, one more
 * than 480 behind it loses its head, and one in between is resampled by a few frames or written as
 * it is. m_next moves only after the sink has taken the sound, so a failed write leaves it at what
 * was really written.
 */
#include "recording/AudioPlacer.h"

#include <algorithm>
#include <cmath>

namespace {

// Farther off than 10 ms, a block meets silence or is trimmed at once.
constexpr int64_t kJumpFrames = 480;
// Closer, the distance is worked off at a sixteenth per block, by at most
// 0.5 % of the block (a pitch change of under a tenth of a semitone).
constexpr double kGain = 1.0 / 16.0;
constexpr int kMaxStretchPerMille = 5;

}  // namespace

bool AudioPlacer::writeSilence(int64_t frames)
{
    // One block of 4800 stereo frames serves gaps of every length: 12000 frames go out as 4800,
    // 4800 and 2400.
    static const std::vector<float> silence(4800 * 2, 0.0f);
    while (frames > 0) {
        const int n = static_cast<int>(std::min<int64_t>(frames, 4800));
        if (!m_sink(silence.data(), n)) return false;
        m_next += n;
        m_corrections.silenceFrames += n;
        frames -= n;
    }
    return true;
}

bool AudioPlacer::fillTo(int64_t frame)
{
    // A smaller gap is left for place() to work off; a frame already passed gives a negative
    // distance and ends here too.
    if (frame - m_next <= kJumpFrames) return true;
    ++m_corrections.gaps;
    ++m_corrections.filledGaps;
    const int64_t before = m_corrections.silenceFrames;
    const bool ok = writeSilence(frame - m_next);
    m_corrections.filledFrames += m_corrections.silenceFrames - before;  // what a failed write kept
    return ok;
}

bool AudioPlacer::writeResampled(const float *in, int frames, int outFrames)
{
    m_scratch.resize(static_cast<size_t>(outFrames) * 2);
    // Linear interpolation with both ends kept, so consecutive blocks join
    // without a step.
    const double step = outFrames > 1 ? static_cast<double>(frames - 1) / (outFrames - 1) : 0.0;
    for (int i = 0; i < outFrames; ++i) {
        const double pos = i * step;
        const int j = std::min(static_cast<int>(pos), frames - 1);
        // The last input frame has no right-hand neighbour, so it is blended with itself instead
        // of reading past the block.
        const int k = std::min(j + 1, frames - 1);
        const float f = static_cast<float>(pos - j);
        for (int c = 0; c < 2; ++c)
            m_scratch[static_cast<size_t>(i) * 2 + c] = in[j * 2 + c] + (in[k * 2 + c] - in[j * 2 + c]) * f;
    }
    if (!m_sink(m_scratch.data(), outFrames)) return false;
    m_next += outFrames;
    m_corrections.stretchedFrames += outFrames - frames;
    return true;
}

bool AudioPlacer::place(int64_t startFrame, const std::vector<float> &samples)
{
    int frames = static_cast<int>(samples.size() / 2);
    if (frames <= 0) return true;
    const int64_t diff = startFrame - m_next;
    if (diff > kJumpFrames) {
        ++m_corrections.gaps;
        const bool first = m_next == 0;
        const int64_t before = m_corrections.silenceFrames;
        const bool ok = writeSilence(diff);
        // Measured as a difference, so a write that failed midway counts only the silence that got
        // out.
        if (first) m_corrections.leadFrames = m_corrections.silenceFrames - before;
        if (!ok) return false;
    } else if (diff < -kJumpFrames) {
        ++m_corrections.overlaps;
        // A block of 480 frames due 1000 frames back is skipped whole: that counts as success and
        // m_next stays put.
        const int skip = static_cast<int>(std::min<int64_t>(-diff, frames));
        m_corrections.trimmedFrames += skip;
        frames -= skip;
        if (frames <= 0) return true;
        if (!m_sink(samples.data() + static_cast<size_t>(skip) * 2, frames)) return false;
        m_next += frames;
        return true;
    } else if (frames > 1) {
        // Below 200 frames the per-mille limit rounds down to 0, so at least one frame is allowed.
        // For 480 frames the limit is 2: a distance of 100 asks for 6 and gets 2, one of 8 gets 1,
        // and one of 7 rounds to 0 and is left alone.
        const int limit = std::max(1, frames * kMaxStretchPerMille / 1000);
        const int adjust = static_cast<int>(std::clamp<int64_t>(std::llround(diff * kGain), -limit, limit));
        if (adjust != 0) return writeResampled(samples.data(), frames, frames + adjust);
    }
    if (!m_sink(samples.data(), frames)) return false;
    m_next += frames;
    return true;
}
