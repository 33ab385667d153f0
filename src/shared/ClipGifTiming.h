#pragma once
#include "shared/ClipProject.h"

namespace ClipExporter {

// The GIF's sampling: rate min(max(outputFPS, 1), 12), at most 48 frames,
// each shown kept duration / n seconds (at least 0.02; 0.1 without any).
int gifFrameRate(const ClipProject &project);
double gifFrameDelay(const ClipProject &project, int frameCount);

}  // namespace ClipExporter
