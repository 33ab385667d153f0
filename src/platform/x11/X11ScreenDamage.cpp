/*
 * Tracks which parts of one area of the root were redrawn and reads the wanted rows into shared
 * memory. start() has to succeed first; until then the other two calls return an error. For each
 * frame takeChanges() comes before readRows(): the other way round, something drawn between them
 * would be cleared from the damage without being in the pixels. Callers see coordinates relative
 * to the area's top left, and m_area shifts them to and from the root.
 */
#include "platform/x11/X11ScreenDamage.h"

#include "platform/x11/XConnection.h"

#include <xcb/damage.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

#include <cstdlib>

X11ScreenDamage::X11ScreenDamage() : m_conn(std::make_unique<XConnection>()) {}

X11ScreenDamage::~X11ScreenDamage() { stop(); }

// Also runs with nothing started, when the zero ids are skipped. The segment is released even on a
// dead connection, because the local mapping still has to be detached.
void X11ScreenDamage::stop()
{
    if (m_conn->ok()) {
        if (m_damage) xcb_damage_destroy(*m_conn, m_damage);
        if (m_region) xcb_xfixes_destroy_region(*m_conn, m_region);
        xcb_flush(*m_conn);
    }
    m_shm.release(*m_conn);
    m_damage = m_region = 0;
}

bool X11ScreenDamage::start(const QRect &area)
{
    stop();
    if (!m_conn->ok() || area.isEmpty()) return false;
    xcb_connection_t *c = *m_conn;
    const QRect root(0, 0, m_conn->screen()->width_in_pixels, m_conn->screen()->height_in_pixels);
    // Refused rather than clipped: the server answers an image request that reaches outside the
    // root with an error.
    if (!root.contains(area)) return false;
    // Each extension answers its version before it may be used.
    auto shmCookie = xcb_shm_query_version(c);
    auto fixesCookie = xcb_xfixes_query_version(c, 2, 0);
    auto damageCookie = xcb_damage_query_version(c, 1, 1);
    XReply<xcb_shm_query_version_reply_t> shm(xcb_shm_query_version_reply(c, shmCookie, nullptr));
    XReply<xcb_xfixes_query_version_reply_t> fixes(xcb_xfixes_query_version_reply(c, fixesCookie, nullptr));
    XReply<xcb_damage_query_version_reply_t> damage(xcb_damage_query_version_reply(c, damageCookie, nullptr));
    if (!shm || !fixes || !damage || fixes->major_version < 2) return false;

    // Four bytes per pixel: 1920 × 1080 needs 8,294,400. The cast comes first so the product is
    // not computed in int.
    if (!m_shm.ensure(*m_conn, static_cast<size_t>(area.width()) * area.height() * 4)) return false;

    // The level that sends one event when the damage stops being empty: the
    // changes are fetched as a region each frame, the events only drained.
    m_region = xcb_generate_id(c);
    xcb_xfixes_create_region(c, m_region, 0, nullptr);
    m_damage = xcb_generate_id(c);
    XReply<xcb_generic_error_t> damageErr(xcb_request_check(
        c, xcb_damage_create_checked(c, m_damage, m_conn->root(), XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY)));
    if (damageErr || !m_conn->ok()) {
        // The damage object was not created, so its id is cleared to keep stop() from destroying
        // it; the region still goes.
        m_damage = 0;
        stop();
        return false;
    }
    m_area = area;
    m_first = true;
    return true;
}

std::expected<std::vector<QRect>, GrabError> X11ScreenDamage::takeChanges()
{
    if (!m_conn->ok()) return std::unexpected(GrabError::noServer);
    if (!m_damage) return std::unexpected(GrabError::failed);
    xcb_connection_t *c = *m_conn;
    // Moves what was drawn so far into the region and empties the damage in
    // one step, so nothing drawn in between is lost.
    xcb_damage_subtract(c, m_damage, XCB_NONE, m_region);
    xcb_generic_error_t *e = nullptr;
    XReply<xcb_xfixes_fetch_region_reply_t> reply(xcb_xfixes_fetch_region_reply(c, xcb_xfixes_fetch_region(c, m_region), &e));
    XReply<xcb_generic_error_t> err(e);
    while (xcb_generic_event_t *event = xcb_poll_for_event(c)) std::free(event);
    if (!reply) return std::unexpected(m_conn->ok() ? GrabError::failed : GrabError::noServer);
    // Tested only after a reply arrived, so a failed first call leaves the flag set and the next
    // one still reports the whole area, which the segment has no picture of yet.
    if (m_first) {
        m_first = false;
        return std::vector<QRect>{QRect(QPoint(0, 0), m_area.size())};
    }
    std::vector<QRect> changes;
    const xcb_rectangle_t *rects = xcb_xfixes_fetch_region_rectangles(reply.get());
    const int count = xcb_xfixes_fetch_region_rectangles_length(reply.get());
    for (int i = 0; i < count; ++i) {
        // With the area at (100, 50), damage of 30 × 30 at (90, 40) is cut to 20 × 20 and returned
        // at (0, 0). Damage wholly outside is dropped, so the list can be empty.
        const QRect r = QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height).intersected(m_area);
        if (!r.isEmpty()) changes.push_back(r.translated(-m_area.topLeft()));
    }
    return changes;
}

std::expected<void, GrabError> X11ScreenDamage::readRows(const std::vector<RowSpan> &rows)
{
    if (!m_conn->ok()) return std::unexpected(GrabError::noServer);
    if (!m_shm.id()) return std::unexpected(GrabError::failed);
    xcb_connection_t *c = *m_conn;
    // All requests go out before the first reply is waited for: one round
    // trip however many spans there are. Each span lands at its own rows
    // of the segment.
    std::vector<xcb_shm_get_image_cookie_t> cookies;
    cookies.reserve(rows.size());
    // For a width of 800 a row takes 3200 bytes, so a span with top 10 is written from byte 32000.
    const uint32_t rowBytes = static_cast<uint32_t>(m_area.width()) * 4;
    for (const auto &span : rows) {
        // A span outside the area is skipped without an error; its rows would fall outside the
        // segment's picture.
        if (span.top < 0 || span.bottom > m_area.height() || span.height() <= 0) continue;
        cookies.push_back(xcb_shm_get_image(c, m_conn->root(), static_cast<int16_t>(m_area.x()),
                                            static_cast<int16_t>(m_area.y() + span.top),
                                            static_cast<uint16_t>(m_area.width()), static_cast<uint16_t>(span.height()),
                                            ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, m_shm.id(),
                                            rowBytes * static_cast<uint32_t>(span.top)));
    }
    bool ok = true;
    // Goes on after a failure, since replies left unclaimed would stay queued in the connection.
    for (auto cookie : cookies) {
        xcb_generic_error_t *e = nullptr;
        XReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(c, cookie, &e));
        XReply<xcb_generic_error_t> err(e);
        if (!reply || !x11PixelsAre32Bit(*m_conn, reply->depth)) ok = false;
    }
    if (!ok) return std::unexpected(m_conn->ok() ? GrabError::failed : GrabError::noServer);
    return {};
}
