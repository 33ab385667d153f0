#pragma once
#include "platform/ScreenGrabber.h"

#include <QRect>
#include <cstdint>
#include <expected>
#include <memory>

class XConnection;

// Reads root-window pixels into one shared-memory segment that is reused
// frame after frame, and hands out a view of it (32-bit BGRX rows, stride
// width × 4) without copying. The recorder's capture thread owns one.
class ShmScreenReader {
public:
    ShmScreenReader();
    ~ShmScreenReader();
    ShmScreenReader(const ShmScreenReader &) = delete;
    ShmScreenReader &operator=(const ShmScreenReader &) = delete;

    // The pixels of `rect` (root pixels), valid until the next call.
    std::expected<uint8_t *, GrabError> read(const QRect &rect);

private:
    bool ensureShm(size_t bytes);
    void releaseShm();

    std::unique_ptr<XConnection> m_conn;
    bool m_shmAvailable = false;
    uint32_t m_seg = 0;
    void *m_shmAddr = nullptr;
    size_t m_shmSize = 0;
    std::vector<uint8_t> m_fallback;
};
