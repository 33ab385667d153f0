/*
 * Scales PCM samples in place, clipping to full scale instead of wrapping. Both functions share
 * the same gain limits and leave the buffer untouched for a gain of about 1 or a null pointer.
 */
#include "recording/AudioGain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
bool isUnity(double gain) { return std::abs(gain - 1.0) < 0.001; }
// NaN is caught first because clamp would pass it through; it becomes silence, as a negative gain
// does, and 5.0 becomes 4.0.
float clampedGain(double gain) { return static_cast<float>(std::clamp(std::isnan(gain) ? 0.0 : gain, 0.0, 4.0)); }
}  // namespace

void applyGainToPCMBuffer(float *samples, size_t count, double gain)
{
    if (isUnity(gain) || !samples) return;
    const float g = clampedGain(gain);
    for (size_t i = 0; i < count; ++i) samples[i] = std::clamp(samples[i] * g, -1.0f, 1.0f);
}

void applyLPCMGain(void *bytes, size_t byteCount, LPCMSampleFormat format, double gain)
{
    if (isUnity(gain) || !bytes) return;
    const float g = clampedGain(gain);
    auto *p = static_cast<unsigned char *>(bytes);
    if (format == LPCMSampleFormat::float32) {
        // Only whole samples are changed; leftover bytes at the end stay as they are. Copying with
        // memcpy lets the buffer have any alignment.
        for (size_t i = 0; i + 4 <= byteCount; i += 4) {
            float s;
            std::memcpy(&s, p + i, 4);
            s = std::clamp(s * g, -1.0f, 1.0f);
            std::memcpy(p + i, &s, 4);
        }
    } else if (format == LPCMSampleFormat::int16) {
        for (size_t i = 0; i + 2 <= byteCount; i += 2) {
            int16_t s;
            std::memcpy(&s, p + i, 2);
            // At gain 2, 20000 scales to about 1.22, clips to 1 and is written as 32767.
            const float v = std::clamp((static_cast<float>(s) / 32767.0f) * g, -1.0f, 1.0f);
            const auto out = static_cast<int16_t>(std::clamp(std::trunc(v * 32767.0f), -32768.0f, 32767.0f));
            std::memcpy(p + i, &out, 2);
        }
    }
}
