#include "platform/x11/X11ScreenGrabber.h"

#include "platform/x11/X11FrameExtents.h"
#include "platform/x11/X11ShmSegment.h"
#include "platform/x11/XConnection.h"

#include <xcb/composite.h>
#include <xcb/shm.h>


#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Copies server rows into a premultiplied ARGB32 image; the server leaves the
// top byte undefined on depth-24 drawables, so every pixel is made opaque.
void copyOpaque(const uint8_t *src, int w, int h, int srcStride, QImage &into)
{
    if (into.width() != w || into.height() != h || into.format() != QImage::Format_ARGB32_Premultiplied)
        into = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        const auto *s = reinterpret_cast<const uint32_t *>(src + static_cast<size_t>(y) * srcStride);
        auto *d = reinterpret_cast<uint32_t *>(into.scanLine(y));
        for (int x = 0; x < w; ++x) d[x] = s[x] | 0xFF000000u;
    }
}

}  // namespace

X11ScreenGrabber::X11ScreenGrabber() : m_conn(std::make_unique<XConnection>())
{
    if (!m_conn->ok()) return;
    auto cookie = xcb_shm_query_version(*m_conn);
    XReply<xcb_shm_query_version_reply_t> reply(xcb_shm_query_version_reply(*m_conn, cookie, nullptr));
    m_shmAvailable = reply != nullptr;
}

X11ScreenGrabber::~X11ScreenGrabber()
{
    m_shm.release(*m_conn);
    releaseWindowPixels();
}

void X11ScreenGrabber::releaseIdleMemory()
{
    m_shm.release(*m_conn);
    releaseWindowPixels();
    std::vector<uint8_t>().swap(m_fallback);
}

std::expected<uint8_t *, GrabError> X11ScreenGrabber::readDrawable(uint32_t drawable, const QRect &r)
{
    xcb_connection_t *c = *m_conn;
    const size_t bytes = static_cast<size_t>(r.width()) * r.height() * 4;
    if (m_shmAvailable && m_shm.ensure(*m_conn, bytes)) {
        auto cookie = xcb_shm_get_image(c, drawable, static_cast<int16_t>(r.x()), static_cast<int16_t>(r.y()),
                                        static_cast<uint16_t>(r.width()), static_cast<uint16_t>(r.height()),
                                        ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, m_shm.id(), 0);
        xcb_generic_error_t *e = nullptr;
        XReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(c, cookie, &e));
        XReply<xcb_generic_error_t> err(e);
        if (!reply) return std::unexpected(m_conn->ok() ? GrabError::failed : GrabError::noServer);
        if (!x11PixelsAre32Bit(*m_conn, reply->depth)) return std::unexpected(GrabError::failed);
        return m_shm.data();
    }
    auto cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<int16_t>(r.x()),
                                static_cast<int16_t>(r.y()), static_cast<uint16_t>(r.width()),
                                static_cast<uint16_t>(r.height()), ~0u);
    xcb_generic_error_t *e = nullptr;
    XReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(c, cookie, &e));
    XReply<xcb_generic_error_t> err(e);
    if (!reply) return std::unexpected(m_conn->ok() ? GrabError::failed : GrabError::noServer);
    if (!x11PixelsAre32Bit(*m_conn, reply->depth) || static_cast<size_t>(xcb_get_image_data_length(reply.get())) < bytes)
        return std::unexpected(GrabError::failed);
    m_fallback.assign(xcb_get_image_data(reply.get()), xcb_get_image_data(reply.get()) + bytes);
    return m_fallback.data();
}

std::expected<void, GrabError> X11ScreenGrabber::grabDrawable(uint32_t drawable, const QRect &r, QImage &into)
{
    auto pixels = readDrawable(drawable, r);
    if (!pixels) return std::unexpected(pixels.error());
    copyOpaque(*pixels, r.width(), r.height(), r.width() * 4, into);
    return {};
}

std::expected<uint8_t *, GrabError> X11ScreenGrabber::readRootView(const QRect &pixels)
{
    if (!m_conn->ok()) return std::unexpected(GrabError::noServer);
    const QRect rootRect(0, 0, m_conn->screen()->width_in_pixels, m_conn->screen()->height_in_pixels);
    const QRect r = pixels.normalized();
    if (r.isEmpty() || !rootRect.contains(r)) return std::unexpected(GrabError::outsideScreen);
    return readDrawable(m_conn->root(), r);
}

std::expected<void, GrabError> X11ScreenGrabber::grabRootInto(const QRect &pixels, QImage &into)
{
    if (!m_conn->ok()) return std::unexpected(GrabError::noServer);
    const QRect rootRect(0, 0, m_conn->screen()->width_in_pixels, m_conn->screen()->height_in_pixels);
    const QRect r = pixels.normalized().intersected(rootRect);
    if (r.isEmpty()) return std::unexpected(GrabError::outsideScreen);
    return grabDrawable(m_conn->root(), r, into);
}

std::expected<QImage, GrabError> X11ScreenGrabber::grabRoot(const QRect &pixels)
{
    QImage image;
    auto ok = grabRootInto(pixels, image);
    if (!ok) return std::unexpected(ok.error());
    return image;
}

std::vector<uint32_t> X11ScreenGrabber::framesOf(const std::vector<uint32_t> &windowIds)
{
    xcb_connection_t *c = *m_conn;
    // The picture is of the top-level frame, so decorations come along. One
    // level of parents is asked for all windows at once; the rare window
    // nested deeper is walked up on its own.
    std::vector<xcb_query_tree_cookie_t> cookies;
    cookies.reserve(windowIds.size());
    for (uint32_t w : windowIds) cookies.push_back(xcb_query_tree(c, w));
    std::vector<uint32_t> frames;
    frames.reserve(windowIds.size());
    for (size_t i = 0; i < windowIds.size(); ++i) {
        xcb_generic_error_t *e = nullptr;
        XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, cookies[i], &e));
        XReply<xcb_generic_error_t> err(e);
        if (!tree) {
            frames.push_back(XCB_WINDOW_NONE);
            continue;
        }
        xcb_window_t frame = windowIds[i];
        xcb_window_t parent = tree->parent;
        while (parent != tree->root && parent != XCB_WINDOW_NONE) {
            frame = parent;
            XReply<xcb_query_tree_reply_t> up(xcb_query_tree_reply(c, xcb_query_tree(c, frame), nullptr));
            if (!up) break;
            parent = up->parent;
        }
        frames.push_back(frame);
    }
    return frames;
}

void X11ScreenGrabber::holdWindowPixels(const std::vector<uint32_t> &windowIds)
{
    if (!m_conn->ok() || windowIds.empty()) return;
    XReply<xcb_composite_query_version_reply_t> version(
        xcb_composite_query_version_reply(*m_conn, xcb_composite_query_version(*m_conn, 0, 4), nullptr));
    if (!version) return;
    for (uint32_t frame : framesOf(windowIds)) {
        if (frame == XCB_WINDOW_NONE || m_held.contains(frame)) continue;
        // Automatic: the server still draws the window on screen itself.
        xcb_composite_redirect_window(*m_conn, frame, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        m_held.insert(frame);
    }
    syncAndDropErrors();
}

void X11ScreenGrabber::releaseWindowPixels()
{
    if (m_held.empty()) return;
    // A window gone meanwhile took its redirection with it; the error for
    // it is dropped with the others of this batch.
    for (uint32_t frame : m_held) xcb_composite_unredirect_window(*m_conn, frame, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    m_held.clear();
    syncAndDropErrors();
}

void X11ScreenGrabber::syncAndDropErrors()
{
    if (!m_conn->ok()) return;
    XReply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(*m_conn, xcb_get_input_focus(*m_conn), nullptr));
    // Errors of requests sent unchecked (a window closed meanwhile) would
    // otherwise wait in the queue for as long as the connection lives.
    while (xcb_generic_event_t *e = xcb_poll_for_queued_event(*m_conn)) free(e);
}

std::expected<QImage, GrabError> X11ScreenGrabber::grabWindow(uint32_t windowId)
{
    if (!m_conn->ok()) return std::unexpected(GrabError::noServer);
    xcb_connection_t *c = *m_conn;

    const xcb_window_t frame = framesOf({windowId}).front();
    if (frame == XCB_WINDOW_NONE) return std::unexpected(GrabError::windowNotFound);
    XReply<xcb_get_window_attributes_reply_t> attrs(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, frame), nullptr));
    if (!attrs || attrs->map_state != XCB_MAP_STATE_VIEWABLE) return std::unexpected(GrabError::windowNotFound);

    XReply<xcb_composite_query_version_reply_t> version(
        xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
    if (!version) return std::unexpected(GrabError::failed);
    auto name = [&](xcb_pixmap_t pixmap) {
        XReply<xcb_generic_error_t> err(xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, frame, pixmap)));
        return !err;
    };
    xcb_pixmap_t pixmap = xcb_generate_id(c);
    if (!name(pixmap)) {
        // Nobody keeps this window off screen: this grabber does from now
        // on. The copy the server starts it with has other windows' pixels
        // where they covered it until it paints those parts again, so the
        // first grab gives it a moment.
        holdWindowPixels({windowId});
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        pixmap = xcb_generate_id(c);
        if (!name(pixmap)) return std::unexpected(GrabError::windowNotFound);
    }
    XReply<xcb_get_geometry_reply_t> geo(xcb_get_geometry_reply(c, xcb_get_geometry(c, pixmap), nullptr));
    QImage image;
    std::expected<void, GrabError> ok = std::unexpected(GrabError::failed);
    if (geo && geo->width > 0 && geo->height > 0) ok = grabDrawable(pixmap, QRect(0, 0, geo->width, geo->height), image);
    xcb_free_pixmap(c, pixmap);
    xcb_flush(c);
    if (!ok) return std::unexpected(ok.error());

    // The decoration window can be larger than the window the user sees
    // (invisible borders to grab, room for shadows), and a client may draw
    // its own shadows: the picture is of the visible frame only.
    const auto visible = X11FrameExtents::visibleFrameOf(*m_conn, windowId);
    XReply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, frame, m_conn->root(), 0, 0), nullptr));
    if (visible && origin) {
        const QRect crop = visible->translated(-origin->dst_x, -origin->dst_y).intersected(image.rect());
        if (!crop.isEmpty() && crop != image.rect()) image = image.copy(crop);
    }
    return image;
}
