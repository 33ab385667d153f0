#pragma once
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <optional>

// The icon a window carries itself (_NET_WM_ICON).
class WindowIconReader {
public:
    virtual ~WindowIconReader() = default;
    // The window's icon whose size is nearest `preferredSize` pixels; none
    // when it has none or the property does not hold what it declares. Any
    // thread may call (each thread talks over a connection of its own).
    virtual std::optional<QImage> icon(uint32_t window, int preferredSize) = 0;
};

// Picks the icon nearest `preferredSize` from _NET_WM_ICON's cardinals
// (width, height, then width × height ARGB pixels, repeated). The property
// comes from another program: sizes that overrun the data, zero or huge
// sizes end the walk, so only icons wholly inside the data are considered.
std::optional<QImage> pickWindowIcon(const uint32_t *data, size_t count, int preferredSize);
