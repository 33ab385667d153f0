#pragma once
#include "platform/ScreenGrabber.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <expected>
#include <optional>

// Where a window being read stands right now.
enum class WindowPresence { viewable, hidden, gone, noServer };

// Reads the screen frame after frame for a recording. One reader belongs to
// one thread (the recorder's capture thread): it keeps its buffers between
// frames so a frame is never allocated or copied on the way in.
class ScreenReader {
public:
    virtual ~ScreenReader() = default;

    // The pixels of a rectangle of the root (root pixels) as 32-bit BGRX rows
    // of width × 4 bytes, valid until the next call.
    virtual std::expected<uint8_t *, GrabError> read(const QRect &rect) = 0;
    // A top-level window's own picture (its visible frame, without invisible
    // borders or shadows), also where other windows cover it.
    virtual std::expected<QImage, GrabError> grabWindow(uint32_t windowId) = 0;
    virtual WindowPresence windowPresence(uint32_t windowId) = 0;
    // The window's top-left corner in root pixels.
    virtual std::optional<QPoint> windowOrigin(uint32_t windowId) = 0;
    // False once the connection to the display server is lost.
    virtual bool isConnected() = 0;
};
