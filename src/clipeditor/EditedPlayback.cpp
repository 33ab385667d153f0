/*
 * Decides from the kept segments and the current time whether playback goes on, jumps to a later
 * segment or stops; step() combines the lookups above it and keeps no state between ticks.
 */
#include "clipeditor/EditedPlayback.h"

#include <algorithm>
#include <cmath>

namespace edited_playback {

bool contains(const ClipProject::Segment &segment, double t)
{
    return segment.start - 0.0005 <= t && t < segment.end - 0.0005;
}

std::optional<size_t> keptSegmentIndex(const Segments &segments, double t)
{
    for (size_t i = 0; i < segments.size(); ++i)
        if (contains(segments[i], t)) return i;
    return std::nullopt;
}

// Empty both inside a kept segment and after the last one; step() asks only once the first case is
// ruled out.
std::optional<double> nextKeptStart(const Segments &segments, double t)
{
    if (keptSegmentIndex(segments, t)) return std::nullopt;
    for (const auto &s : segments)
        if (s.start - 0.0005 > t) return s.start;
    return std::nullopt;
}

namespace {
// A long segment ending at 10 stops at 9.95; one shorter than 0.05 s stops at its own start.
double stopTime(const ClipProject::Segment &last) { return std::max(last.start, last.end - 0.05); }
}  // namespace

std::optional<Step> step(const Segments &segments, bool isSkipping, double t)
{
    if (segments.empty() || !std::isfinite(t) || isSkipping) return std::nullopt;
    if (segments.size() == 1) {
        const auto &only = segments.front();
        if (t < only.start - 0.02) return Step{Step::Kind::skip, only.start};
        if (t >= only.end - 0.02) return Step{Step::Kind::stop, stopTime(only)};
        return Step{Step::Kind::advance, t};
    }
    if (const auto i = keptSegmentIndex(segments, t)) {
        const auto &s = segments[*i];
        // 12% of the length, held within 8 to 50 ms: 0.2 s gives 0.024, 1 s gives 0.05.
        const double margin = std::clamp(0.12 * (s.end - s.start), 0.008, 0.05);
        if (t >= s.end - margin) {
            if (*i + 1 < segments.size()) return Step{Step::Kind::skip, segments[*i + 1].start};
            return Step{Step::Kind::stop, stopTime(s)};
        }
        return Step{Step::Kind::advance, t};
    }
    if (const auto next = nextKeptStart(segments, t)) return Step{Step::Kind::skip, *next};
    return Step{Step::Kind::stop, stopTime(segments.back())};
}

}  // namespace edited_playback
