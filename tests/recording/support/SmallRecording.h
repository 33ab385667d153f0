#pragma once
// The small recordings the writer's and the recovery's tests make: 320x240
// at 30 pictures a second, and a 440 Hz tone, a picture's worth at a time.
#include "recording/Mp4Writer.h"

#include <cmath>
#include <vector>

namespace smallrecording {

inline constexpr int kFps = 30;
// Stereo samples at 48 kHz to each picture.
inline constexpr int kSamplesPerPicture = 48000 / kFps;

inline Mp4WriterSettings settings(const QString &path, bool withAudio)
{
    Mp4WriterSettings s;
    s.path = path;
    s.width = 320;
    s.height = 240;
    s.fps = kFps;
    s.bitRate = 320 * 240 * 4;
    s.withAudio = withAudio;
    return s;
}

// The tone's samples that go with picture `picture`, both channels alike.
inline void toneFor(std::vector<float> &tone, int picture, float amplitude)
{
    tone.resize(size_t(kSamplesPerPicture) * 2);
    for (int k = 0; k < kSamplesPerPicture; ++k)
        tone[2 * k] = tone[2 * k + 1] =
            amplitude * float(std::sin(2 * M_PI * 440 * (picture * kSamplesPerPicture + k) / 48000.0));
}

}  // namespace smallrecording
