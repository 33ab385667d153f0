#pragma once
#include "platform/WindowIcons.h"

// Reads _NET_WM_ICON over a connection of the calling thread's own.
class X11WindowIcon : public WindowIconReader {
public:
    std::optional<QImage> icon(uint32_t window, int preferredSize) override;

    // The most of the property read: a 256 × 256 icon and a few smaller ones.
    static constexpr uint32_t kMaxCardinals = 4 * 1024 * 1024 / 4;
};
