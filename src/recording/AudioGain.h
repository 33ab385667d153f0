#pragma once
#include <cstddef>
#include <cstdint>

// Gain on captured sound. Gains within 0.001 of unity leave the samples
// alone; others are clamped to 0...4 and results to full scale.
enum class LPCMSampleFormat { float32, int16, int24, int32, float64 };

// In place on floating-point samples (the microphone's and system audio's
// captured blocks).
void applyGainToPCMBuffer(float *samples, size_t count, double gain);
// In place on raw LPCM bytes: 32-bit float and 16-bit integer samples are
// scaled, every other width is left unchanged.
void applyLPCMGain(void *bytes, size_t byteCount, LPCMSampleFormat format, double gain);
