#pragma once
#include <QSize>
#include <climits>
#include <cstdint>
#include <vector>

class XConnection;

// The sizes a client lets its window take (WM_NORMAL_HINTS): a window
// manager rounds a requested size down to the client's size steps (a
// terminal's character cells) and keeps it between the minimum and maximum,
// so a move lands as near as these allow rather than on the pixel asked.
struct X11SizeHints {
    struct Axis {
        int min = 1;
        int max = INT_MAX;
        int step = 1;
        // Whether `got` is as near to `wanted` as this axis allows: within
        // one step (or a pixel of rounding) of the wanted size kept between
        // the minimum and maximum.
        bool allows(int wanted, int got) const;
        bool operator==(const Axis &) const = default;
    };
    Axis width, height;

    // Client sizes, in pixels.
    bool allows(const QSize &wanted, const QSize &got) const
    {
        return width.allows(wanted.width(), got.width()) && height.allows(wanted.height(), got.height());
    }
    bool operator==(const X11SizeHints &) const = default;

    // From the property's 32-bit words; a missing or malformed property
    // allows every size.
    static X11SizeHints fromWords(const std::vector<uint32_t> &words);
    static X11SizeHints read(XConnection &c, uint32_t window);
};
