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
    // Puts the window in the window manager's layer above ordinary windows, or
    // takes it out of it: written on the window itself before it is mapped
    // (the manager reads it then), asked of the manager while it is mapped.
    // GUI thread only: the request must reach the server in order with the
    // toolkit's own requests for that window.
    virtual void setKeptAbove(uint32_t window, bool above) = 0;
};
