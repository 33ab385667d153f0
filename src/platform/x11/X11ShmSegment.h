#pragma once
#include <cstddef>
#include <cstdint>

class XConnection;

// A System V shared-memory segment the X server writes images into, attached
// on one connection. The segment is marked for removal as soon as both sides
// have it, so nothing is left behind if the process dies.
class X11ShmSegment {
public:
    // Attaches a segment of at least `bytes`, keeping the one attached when
    // it is large enough. False, with none attached, when the system or the
    // server refuses.
    bool ensure(XConnection &conn, size_t bytes);
    void release(XConnection &conn);

    uint32_t id() const { return m_seg; }
    uint8_t *data() const { return static_cast<uint8_t *>(m_addr); }
    size_t size() const { return m_size; }

private:
    uint32_t m_seg = 0;
    void *m_addr = nullptr;
    size_t m_size = 0;
};

// The server stores pixels of this depth as 32-bit little-endian words, the
// BGRX rows every reader here expects.
bool x11PixelsAre32Bit(XConnection &conn, uint8_t depth);
