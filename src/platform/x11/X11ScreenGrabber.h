#pragma once
#include "platform/ScreenGrabber.h"
#include "platform/x11/X11ShmSegment.h"

#include <memory>
#include <set>
#include <vector>

class XConnection;

// Grabs through MIT-SHM (plain GetImage when the server has no SHM) on a
// connection owned by this grabber; window pictures come from Composite,
// each window kept off screen only while someone holds it.
class X11ScreenGrabber : public ScreenGrabber {
public:
    X11ScreenGrabber();
    ~X11ScreenGrabber() override;

    std::expected<QImage, GrabError> grabRoot(const QRect &pixels) override;
    std::expected<QImage, GrabError> grabWindow(uint32_t windowId) override;
    void holdWindowPixels(const std::vector<uint32_t> &windowIds) override;
    void releaseWindowPixels() override;
    void releaseIdleMemory() override;
    // The top-level windows this grabber keeps off screen now.
    size_t heldWindows() const { return m_held.size(); }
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
    // The top-level frames of windows (none for a window that is gone).
    std::vector<uint32_t> framesOf(const std::vector<uint32_t> &windowIds);
    void syncAndDropErrors();
    std::set<uint32_t> m_held;  // frames redirected by this connection
    X11ShmSegment m_shm;
    std::vector<uint8_t> m_fallback;  // pixels when the server has no SHM
};
