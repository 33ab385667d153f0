/*
 * Derives a GIF's frame rate and the time each frame is shown from the clip project.
 */
#include "shared/ClipGifTiming.h"

#include <algorithm>

namespace ClipExporter {

int gifFrameRate(const ClipProject &project) { return std::clamp(project.outputFPS, 1, 12); }

double gifFrameDelay(const ClipProject &project, int frameCount)
{
    const double kept = project.keptDuration();
    // Written as !(kept > 0) so that NaN is caught as well.
    if (frameCount <= 0 || !(kept > 0)) return 0.1;
    // 2 s over 24 frames gives about 0.083 s each; 0.5 s over 48 would give about 0.01 and is
    // raised to 0.02.
    return std::max(kept / frameCount, 0.02);
}

}  // namespace ClipExporter
