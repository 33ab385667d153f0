#pragma once
#include "platform/ScreenReader.h"
#include "platform/x11/X11ScreenGrabber.h"

// Reads the root out of one shared-memory segment reused frame after frame;
// window pictures come from Composite through a grabber of their own, so
// the two never resize each other's segment. Window state and position are
// asked on the calling thread's connection.
class X11ScreenReader : public ScreenReader {
public:
    std::expected<uint8_t *, GrabError> read(const QRect &rect) override { return m_root.readRootView(rect); }
    std::expected<QImage, GrabError> grabWindow(uint32_t windowId) override { return m_window.grabWindow(windowId); }
    WindowPresence windowPresence(uint32_t windowId) override;
    std::optional<QPoint> windowOrigin(uint32_t windowId) override;
    bool isConnected() override;

private:
    X11ScreenGrabber m_root;
    X11ScreenGrabber m_window;
};
