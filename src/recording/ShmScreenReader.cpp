/*
 * Copies a rectangle of the X11 root window into memory and hands back a pointer to its pixels,
 * four bytes each, rows without padding. A read goes through a shared memory segment that the X
 * server fills directly, kept from one read to the next; where the server lacks the extension or
 * the segment can't be set up, the pixels come over the connection into m_fallback. The pointer
 * belongs to the reader, and the next read may overwrite or free what it points to.
 */
#include "recording/ShmScreenReader.h"

#include "platform/x11/XConnection.h"

#include <xcb/shm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

namespace {
// A depth doesn't tell the storage size: pixels of depth 24 may take 24 or 32 bits. The server's
// format list decides, and a depth missing from it counts as unsupported.
bool isFourBytePixels(xcb_connection_t *c, uint8_t depth)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == depth) return it.data->bits_per_pixel == 32;
    return false;
}
}  // namespace

ShmScreenReader::ShmScreenReader() : m_conn(std::make_unique<XConnection>())
{
    if (!m_conn->ok()) return;
    XReply<xcb_shm_query_version_reply_t> reply(xcb_shm_query_version_reply(*m_conn, xcb_shm_query_version(*m_conn), nullptr));
    m_shmAvailable = reply != nullptr;
}

ShmScreenReader::~ShmScreenReader() { releaseShm(); }

void ShmScreenReader::releaseShm()
{
    // The server's side is detached only while the connection lives; our own mapping goes either
    // way. Clearing the fields makes a second call harmless.
    if (m_seg && m_conn->ok()) {
        xcb_shm_detach(*m_conn, m_seg);
        xcb_flush(*m_conn);
    }
    if (m_shmAddr) shmdt(m_shmAddr);
    m_seg = 0;
    m_shmAddr = nullptr;
    m_shmSize = 0;
}

bool ShmScreenReader::ensureShm(size_t bytes)
{
    // The segment only grows: after a 1920 by 1080 read (8,294,400 bytes), a smaller one reuses
    // it.
    if (m_shmAddr && m_shmSize >= bytes) return true;
    releaseShm();
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return false;
    m_shmAddr = shmat(id, nullptr, 0);
    // shmat reports failure as -1, not null; left in place, it would pass for a mapped segment.
    if (m_shmAddr == reinterpret_cast<void *>(-1)) {
        m_shmAddr = nullptr;
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    m_seg = xcb_generate_id(*m_conn);
    // The checked request waits for the server's answer, so a refused attach shows here, before a
    // grab relies on it.
    XReply<xcb_generic_error_t> err(xcb_request_check(*m_conn, xcb_shm_attach_checked(*m_conn, m_seg, static_cast<uint32_t>(id), 0)));
    // Gone once both sides detach.
    shmctl(id, IPC_RMID, nullptr);
    if (err) {
        m_seg = 0;
        shmdt(m_shmAddr);
        m_shmAddr = nullptr;
        return false;
    }
    m_shmSize = bytes;
    return true;
}

std::expected<uint8_t *, GrabError> ShmScreenReader::read(const QRect &rect)
{
    if (!m_conn->ok()) return std::unexpected(GrabError::noServer);
    const QRect root(0, 0, m_conn->screen()->width_in_pixels, m_conn->screen()->height_in_pixels);
    const QRect r = rect.normalized();
    if (r.isEmpty() || !root.contains(r)) return std::unexpected(GrabError::outsideScreen);
    xcb_connection_t *c = *m_conn;
    const size_t bytes = static_cast<size_t>(r.width()) * r.height() * 4;
    if (m_shmAvailable && ensureShm(bytes)) {
        auto cookie = xcb_shm_get_image(c, m_conn->root(), static_cast<int16_t>(r.x()), static_cast<int16_t>(r.y()),
                                        static_cast<uint16_t>(r.width()), static_cast<uint16_t>(r.height()), ~0u,
                                        XCB_IMAGE_FORMAT_Z_PIXMAP, m_seg, 0);
        xcb_generic_error_t *e = nullptr;
        XReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(c, cookie, &e));
        XReply<xcb_generic_error_t> err(e);
        if (!reply) return std::unexpected(m_conn->ok() ? GrabError::failed : GrabError::noServer);
        if (!isFourBytePixels(c, reply->depth)) return std::unexpected(GrabError::failed);
        return static_cast<uint8_t *>(m_shmAddr);
    }
    auto cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_conn->root(), static_cast<int16_t>(r.x()),
                                static_cast<int16_t>(r.y()), static_cast<uint16_t>(r.width()),
                                static_cast<uint16_t>(r.height()), ~0u);
    xcb_generic_error_t *e = nullptr;
    XReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(c, cookie, &e));
    XReply<xcb_generic_error_t> err(e);
    if (!reply) return std::unexpected(m_conn->ok() ? GrabError::failed : GrabError::noServer);
    // The length is checked before the copy below, which takes exactly `bytes` from the reply.
    if (!isFourBytePixels(c, reply->depth) || static_cast<size_t>(xcb_get_image_data_length(reply.get())) < bytes)
        return std::unexpected(GrabError::failed);
    m_fallback.assign(xcb_get_image_data(reply.get()), xcb_get_image_data(reply.get()) + bytes);
    return m_fallback.data();
}
