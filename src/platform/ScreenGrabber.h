#pragma once
#include <QImage>
#include <QRect>
#include <cstdint>
#include <expected>
#include <vector>

enum class GrabError {
    noServer,        // no X server to talk to
    outsideScreen,   // the rectangle is empty or lies outside the root
    windowNotFound,  // the window is gone or not viewable
    failed,          // the server refused or returned nothing usable
};

// Pixel grabs from the screen. Images are premultiplied ARGB32 with every
// pixel opaque. Implementations are safe to call from any one thread at a
// time per instance; callers sharing one serialise their calls.
class ScreenGrabber {
public:
    virtual ~ScreenGrabber() = default;
    // A rectangle of the root window, in root pixels.
    virtual std::expected<QImage, GrabError> grabRoot(const QRect &pixels) = 0;
    // A top-level window with its frame, with its own content even where
    // other windows cover it. A window nobody holds (see holdWindowPixels)
    // is held by this grabber from then on, until released.
    virtual std::expected<QImage, GrabError> grabWindow(uint32_t windowId) = 0;
    // Has the display server keep these windows' own pixels off screen from
    // now on, so grabWindow of any grabber reads them whole, covered or not.
    // A window covered in part paints its hidden part again once held, so
    // its pixels are whole only after it has. Each held window costs the
    // server a copy of its pixels until released.
    virtual void holdWindowPixels(const std::vector<uint32_t> &windowIds) { (void)windowIds; }
    // Lets go of every window this grabber holds.
    virtual void releaseWindowPixels() {}
    // Gives back what the grabber keeps between grabs (shared memory, pixel
    // buffers, held windows); the next grab sets it up again.
    virtual void releaseIdleMemory() {}
};
