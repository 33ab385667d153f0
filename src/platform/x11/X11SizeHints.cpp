#include "platform/x11/X11SizeHints.h"

#include "platform/x11/XConnection.h"

#include <algorithm>
#include <cstdlib>

namespace {

// WM_NORMAL_HINTS: flags, four obsolete words, min, max, increments,
// aspects, base size, gravity.
constexpr uint32_t kMinSize = 1u << 4, kMaxSize = 1u << 5, kResizeInc = 1u << 6, kBaseSize = 1u << 8;
constexpr size_t kWords = 15;  // before ICCCM 1, without base size and gravity
// Sizes beyond any screen are a malformed hint, not a limit.
constexpr uint32_t kLargest = 0x7fff;

int sane(uint32_t v, int fallback) { return v >= 1 && v <= kLargest ? static_cast<int>(v) : fallback; }

}  // namespace

bool X11SizeHints::Axis::allows(int wanted, int got) const
{
    // Window managers differ in the order of the two: one keeps the size
    // between the limits and then rounds it down to whole steps, which may
    // leave it a step short of the minimum.
    const int lo = std::max(1, min);
    const int target = std::clamp(wanted, lo, std::max(lo, max));
    return std::abs(got - target) <= std::max(1, step);
}

X11SizeHints X11SizeHints::fromWords(const std::vector<uint32_t> &w)
{
    X11SizeHints hints;
    if (w.size() < kWords) return hints;
    const uint32_t flags = w[0];
    // A base size stands in for a missing minimum (ICCCM 4.1.2.3).
    const bool hasBase = (flags & kBaseSize) && w.size() >= 17;
    const size_t minAt = (flags & kMinSize) ? 5 : 15;
    if ((flags & kMinSize) || hasBase) {
        hints.width.min = sane(w[minAt], 1);
        hints.height.min = sane(w[minAt + 1], 1);
    }
    if (flags & kMaxSize) {
        hints.width.max = sane(w[7], INT_MAX);
        hints.height.max = sane(w[8], INT_MAX);
    }
    if (flags & kResizeInc) {
        hints.width.step = sane(w[9], 1);
        hints.height.step = sane(w[10], 1);
    }
    // A maximum below the minimum is no maximum.
    for (Axis *a : {&hints.width, &hints.height})
        if (a->max < a->min) a->max = INT_MAX;
    return hints;
}

X11SizeHints X11SizeHints::read(XConnection &c, uint32_t window)
{
    return fromWords(x11::propertyWords(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18)));
}
