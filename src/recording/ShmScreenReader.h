#pragma once
#include "platform/ScreenGrabber.h"
#include "platform/x11/X11ScreenGrabber.h"

#include <QRect>
#include <cstdint>
#include <expected>

// Reads root-window pixels into one shared-memory segment that is reused
// frame after frame, and hands out a view of it (32-bit BGRX rows, stride
// width × 4) without copying. The recorder's capture thread owns one.
class ShmScreenReader {
public:
    // The pixels of `rect` (root pixels), valid until the next call.
    std::expected<uint8_t *, GrabError> read(const QRect &rect) { return m_grabber.readRootView(rect); }

private:
    X11ScreenGrabber m_grabber;
};
