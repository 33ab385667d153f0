#pragma once
#include "shared/ClipProject.h"

#include <optional>
#include <vector>

// The edited preview's decisions over the kept segments of a clip: which
// segment holds a time, where the next one starts, and what one playback
// tick does.
namespace edited_playback {

using Segments = std::vector<ClipProject::Segment>;

// A time lies in (s, e) when s - 0.0005 <= t < e - 0.0005.
bool contains(const ClipProject::Segment &segment, double t);
std::optional<size_t> keptSegmentIndex(const Segments &segments, double t);
std::optional<double> nextKeptStart(const Segments &segments, double t);

struct Step {
    enum class Kind { advance, skip, stop };
    Kind kind = Kind::advance;
    double time = 0;
    bool operator==(const Step &) const = default;
};
std::optional<Step> step(const Segments &segments, bool isSkipping, double t);

}  // namespace edited_playback
