#include "platform/x11/X11ShmSegment.h"

#include "platform/x11/XConnection.h"

#include <xcb/shm.h>

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

bool X11ShmSegment::ensure(XConnection &conn, size_t bytes)
{
    if (m_addr && m_size >= bytes) return true;
    release(conn);
    if (!conn.ok()) return false;
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return false;
    void *addr = shmat(id, nullptr, 0);
    if (addr == reinterpret_cast<void *>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    // A fresh segment's pages are made on first touch, one fault at a time,
    // first in the server as it writes the picture and then here as it is
    // read: thousands for a monitor's worth of pixels, which after an idle
    // release fall on the next grab. Made in one call instead; a kernel
    // without the call leaves them to the faults as before.
    madvise(addr, bytes, MADV_POPULATE_WRITE);
    const uint32_t seg = xcb_generate_id(conn);
    XReply<xcb_generic_error_t> err(xcb_request_check(conn, xcb_shm_attach_checked(conn, seg, static_cast<uint32_t>(id), 0)));
    // Marked for removal now: the segment goes once both sides detach.
    shmctl(id, IPC_RMID, nullptr);
    if (err) {
        shmdt(addr);
        return false;
    }
    m_seg = seg;
    m_addr = addr;
    m_size = bytes;
    return true;
}

void X11ShmSegment::release(XConnection &conn)
{
    if (conn.ok()) {
        if (m_seg) xcb_shm_detach(conn, m_seg);
        xcb_flush(conn);
    }
    if (m_addr) shmdt(m_addr);
    m_seg = 0;
    m_addr = nullptr;
    m_size = 0;
}

bool x11PixelsAre32Bit(XConnection &conn, uint8_t depth)
{
    const xcb_setup_t *setup = xcb_get_setup(conn);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == depth) return it.data->bits_per_pixel == 32;
    return false;
}
