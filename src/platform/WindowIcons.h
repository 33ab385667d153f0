#pragma once
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// The icon a window carries itself (_NET_WM_ICON).
class WindowIconReader {
public:
    virtual ~WindowIconReader() = default;
    // The window's icon whose size is nearest `preferredSize` pixels; none
    // when it has none or the property does not hold what it declares. Any
    // thread may call (each thread talks over a connection of its own).
    virtual std::optional<QImage> icon(uint32_t window, int preferredSize) = 0;
    // The icons of many windows, in their order. The display server is asked
    // for all of them at once where it can be; this default asks one window
    // after another.
    virtual std::vector<std::optional<QImage>> icons(const std::vector<uint32_t> &windows, int preferredSize)
    {
        std::vector<std::optional<QImage>> out;
        out.reserve(windows.size());
        for (uint32_t w : windows) out.push_back(icon(w, preferredSize));
        return out;
    }
};

// Picks the icon nearest `preferredSize` from _NET_WM_ICON's cardinals
// (width, height, then width × height ARGB pixels, repeated). The property
// comes from another program: sizes that overrun the data, zero or huge
// sizes end the walk, so only icons wholly inside the data are considered.
std::optional<QImage> pickWindowIcon(const uint32_t *data, size_t count, int preferredSize);

// Of icons of these sides (width, height), the index of the one nearest
// `preferredSize`: the nearest larger one wins a tie with a smaller one.
// None for an empty list.
std::optional<size_t> nearestWindowIcon(const std::vector<std::pair<uint32_t, uint32_t>> &sides, int preferredSize);

// An icon of _NET_WM_ICON's ARGB pixels, row by row; none for a size out of
// bounds.
std::optional<QImage> windowIconImage(const uint32_t *pixels, uint32_t width, uint32_t height);

// Icons bigger than this on a side are refused before anything is allocated.
inline constexpr uint32_t kMaxWindowIconSide = 1024;
