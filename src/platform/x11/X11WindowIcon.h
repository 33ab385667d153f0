#pragma once
#include "platform/WindowIcons.h"

// Reads _NET_WM_ICON over a connection of the calling thread's own: the
// sizes on offer first, then the pixels of the chosen one alone. Many
// windows are read in rounds, each asked of every window before the first
// answer is read.
class X11WindowIcon : public WindowIconReader {
public:
    std::optional<QImage> icon(uint32_t window, int preferredSize) override;
    std::vector<std::optional<QImage>> icons(const std::vector<uint32_t> &windows, int preferredSize) override;

    // How far into the property icons are looked for: a 1024 × 1024 icon and
    // a few smaller ones.
    static constexpr uint32_t kMaxCardinals = 5 * 1024 * 1024 / 4;
};
