#pragma once
#include "platform/Displays.h"

// Monitors from RandR 1.5. A monitor's id is its first output's id, or the
// atom of its name for monitors made without an output (xrandr --setmonitor);
// both stay the same while the server runs.
class X11Displays : public DisplayProvider {
public:
    std::vector<DisplayInfo> displays() override;
    std::optional<QPoint> pointerPixel() override;
};
