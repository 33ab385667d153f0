#pragma once
#include <cstdint>

// What floating panels and full-screen overlays need from the display server
// that Qt has no interface for. Window ids are native window ids (winId()).
// Safe to call from any thread.
class OverlayWindowSupport {
public:
    virtual ~OverlayWindowSupport() = default;
    // True when windows can be translucent (a compositing manager runs).
    virtual bool compositorRunning() = 0;
    // Puts the window on every desktop, before or after it is shown.
    virtual void setOnAllDesktops(uint32_t window) = 0;
    // True when the window is mapped and all its ancestors are.
    virtual bool isViewable(uint32_t window) = 0;
};
