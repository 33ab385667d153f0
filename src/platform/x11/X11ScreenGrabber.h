#pragma once
#include "platform/ScreenGrabber.h"
#include "platform/x11/X11ShmSegment.h"

#include <memory>
#include <vector>

class XConnection;

// Grabs through MIT-SHM (plain GetImage when the server has no SHM) on a
// connection owned by this grabber; window pictures come from Composite.
class X11ScreenGrabber : public ScreenGrabber {
public:
    X11ScreenGrabber();
    ~X11ScreenGrabber() override;

    std::expected<QImage, GrabError> grabRoot(const QRect &pixels) override;
    std::expected<QImage, GrabError> grabWindow(uint32_t windowId) override;
    void releaseIdleMemory() override;
    // Bytes of the shared-memory segment attached now (0 when none).
    size_t sharedMemoryBytes() const { return m_shm.size(); }

    // Grabs into `into` (resized when needed) to avoid an allocation per
    // frame; used by the recorder's capture thread.
    std::expected<void, GrabError> grabRootInto(const QRect &pixels, QImage &into);

    // The pixels of a rectangle lying wholly inside the root, as 32-bit BGRX
    // rows of width × 4 bytes, without a copy; valid until the next call.
    std::expected<uint8_t *, GrabError> readRootView(const QRect &pixels);

private:
    std::expected<uint8_t *, GrabError> readDrawable(uint32_t drawable, const QRect &r);
    std::expected<void, GrabError> grabDrawable(uint32_t drawable, const QRect &r, QImage &into);

    std::unique_ptr<XConnection> m_conn;
    bool m_shmAvailable = false;
    bool m_redirected = false;
    X11ShmSegment m_shm;
    std::vector<uint8_t> m_fallback;  // pixels when the server has no SHM
};
