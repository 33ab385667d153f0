#pragma once
#include <QImage>
#include <QRect>
#include <cstdint>
#include <expected>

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
    // other windows cover it.
    virtual std::expected<QImage, GrabError> grabWindow(uint32_t windowId) = 0;
    // Gives back what the grabber keeps between grabs (shared memory, pixel
    // buffers); the next grab sets it up again.
    virtual void releaseIdleMemory() {}
};
