/*
 * Reduces row spans in any order to a sorted list without overlaps, in one pass after sorting.
 */
#include "platform/ScreenDamage.h"

#include <algorithm>

std::vector<RowSpan> mergeRowSpans(std::vector<RowSpan> spans, int height, int gap)
{
    for (auto &s : spans) {
        s.top = std::clamp(s.top, 0, height);
        s.bottom = std::clamp(s.bottom, 0, height);
    }
    std::erase_if(spans, [](const RowSpan &s) { return s.bottom <= s.top; });
    std::sort(spans.begin(), spans.end(), [](const RowSpan &a, const RowSpan &b) { return a.top < b.top; });
    std::vector<RowSpan> merged;
    for (const auto &s : spans) {
        // With gap 2, [0, 10) and [12, 20) join into [0, 20), but [13, 20) stays apart. The max
        // keeps a nested span from shortening the merged one.
        if (!merged.empty() && s.top <= merged.back().bottom + gap)
            merged.back().bottom = std::max(merged.back().bottom, s.bottom);
        else
            merged.push_back(s);
    }
    return merged;
}
