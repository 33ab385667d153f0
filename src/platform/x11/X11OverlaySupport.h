#pragma once
#include <cstdint>

// What floating panels and full-screen overlays need from the X server that
// Qt has no interface for. Calls use the calling thread's own connection.
namespace x11overlay {

// True when a compositing manager owns _NET_WM_CM_S<screen>: only then can
// windows be translucent.
bool compositorRunning();

// Puts the window on every desktop (_NET_WM_DESKTOP 0xFFFFFFFF and the
// sticky state): as properties before it is mapped, as requests to the
// window manager after. Sent on the toolkit's connection where there is one,
// so the properties are in place before the toolkit maps the window.
void setOnAllDesktops(uint32_t window);

// True when the window is mapped and all its ancestors are.
bool isViewable(uint32_t window);

// Adds or removes _NET_WM_STATE_ABOVE: on the property of an unmapped window
// (other states kept), through a _NET_WM_STATE message to the window manager
// for a mapped one. Sent on the toolkit's connection, so it reaches the
// server after the toolkit's requests for the window; GUI thread only.
void setKeptAbove(uint32_t window, bool above);

// Whether the window's _NET_WM_STATE holds _NET_WM_STATE_ABOVE.
bool isKeptAbove(uint32_t window);

}  // namespace x11overlay

#include "platform/OverlayWindows.h"

// The overlay support above behind the platform interface.
class X11OverlayWindowSupport : public OverlayWindowSupport {
public:
    bool compositorRunning() override { return x11overlay::compositorRunning(); }
    void setOnAllDesktops(uint32_t window) override { x11overlay::setOnAllDesktops(window); }
    bool isViewable(uint32_t window) override { return x11overlay::isViewable(window); }
    void setKeptAbove(uint32_t window, bool above) override { x11overlay::setKeptAbove(window, above); }
};
