#pragma once

// A monitor the start block starts once: snapping by dragging to a screen
// edge, layouts remembered per display arrangement.
class BackgroundMonitoring {
public:
    virtual ~BackgroundMonitoring() = default;
    virtual void start() = 0;
};
