// The switcher's window pictures in the real program while it is closed:
// a window painted anew shows its new pixels at the next press, and between
// showings the display server keeps no copy of any window for it.
#include "SwitcherProcessDriver.h"

#include <xcb/composite.h>
#include <xcb/res.h>

#include <gtest/gtest.h>

namespace {

using realprocess::waitFor;

// What the test reads of the display server on a connection of its own.
class Server {
public:
    // The root rectangle of the program's viewable window named `title`, at
    // the top level or inside a window manager's frame.
    std::optional<QRect> viewableWindow(qint64 pid, const QByteArray &title)
    {
        XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_c.root()), nullptr));
        if (!tree) return std::nullopt;
        const xcb_window_t *top = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            if (auto r = named(top[i], pid, title)) return r;
            XReply<xcb_query_tree_reply_t> inner(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, top[i]), nullptr));
            if (!inner) continue;
            const xcb_window_t *children = xcb_query_tree_children(inner.get());
            for (int k = 0; k < xcb_query_tree_children_length(inner.get()); ++k)
                if (auto r = named(children[k], pid, title)) return r;
        }
        return std::nullopt;
    }
    // The pixels of `area` nearly of colour `rgb`, as the screen shows them.
    int pixelsOf(const QRect &area, QRgb rgb)
    {
        XReply<xcb_get_image_reply_t> image(xcb_get_image_reply(
            m_c, xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_c.root(), int16_t(area.x()), int16_t(area.y()),
                               uint16_t(area.width()), uint16_t(area.height()), ~0u),
            nullptr));
        if (!image) return 0;
        const auto *px = reinterpret_cast<const uint32_t *>(xcb_get_image_data(image.get()));
        const int n = xcb_get_image_data_length(image.get()) / 4;
        int count = 0;
        for (int i = 0; i < n; ++i)
            count += std::abs(qRed(px[i]) - qRed(rgb)) < 40 && std::abs(qGreen(px[i]) - qGreen(rgb)) < 40 &&
                     std::abs(qBlue(px[i]) - qBlue(rgb)) < 40;
        return count;
    }
    // Whether the server keeps a copy of the window's frame off screen
    // (someone redirected it): only then can its pixmap be named.
    bool keptOffScreen(uint32_t window)
    {
        xcb_window_t frame = window;
        for (;;) {
            XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, frame), nullptr));
            if (!tree || tree->parent == tree->root) break;
            frame = tree->parent;
        }
        XReply<xcb_composite_query_version_reply_t> v(
            xcb_composite_query_version_reply(m_c, xcb_composite_query_version(m_c, 0, 4), nullptr));
        const xcb_pixmap_t pixmap = xcb_generate_id(m_c);
        XReply<xcb_generic_error_t> err(xcb_request_check(m_c, xcb_composite_name_window_pixmap_checked(m_c, frame, pixmap)));
        if (!err) xcb_free_pixmap(m_c, pixmap);
        return !err;
    }
    // The bytes of the pixmaps the process's connections hold.
    uint64_t pixmapBytes(qint64 pid)
    {
        XReply<xcb_res_query_version_reply_t> v(xcb_res_query_version_reply(m_c, xcb_res_query_version(m_c, 1, 2), nullptr));
        xcb_res_client_id_spec_t all{0, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        XReply<xcb_res_query_client_ids_reply_t> ids(
            xcb_res_query_client_ids_reply(m_c, xcb_res_query_client_ids(m_c, 1, &all), nullptr));
        if (!ids) return 0;
        uint64_t bytes = 0;
        for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem; xcb_res_client_id_value_next(&it)) {
            if (xcb_res_client_id_value_value_length(it.data) < 1 || *xcb_res_client_id_value_value(it.data) != pid)
                continue;
            XReply<xcb_res_query_client_pixmap_bytes_reply_t> b(xcb_res_query_client_pixmap_bytes_reply(
                m_c, xcb_res_query_client_pixmap_bytes(m_c, it.data->spec.client), nullptr));
            if (b) bytes += (uint64_t(b->bytes_overflow) << 32) | b->bytes;
        }
        return bytes;
    }

private:
    std::optional<QRect> named(xcb_window_t w, qint64 pid, const QByteArray &title)
    {
        XReply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, w), nullptr));
        if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE) return std::nullopt;
        if (x11::rawProperty(m_c, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY) != title) return std::nullopt;
        const auto owner = x11::cardinals(m_c, w, m_c.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
        if (owner.empty() || owner[0] != pid) return std::nullopt;
        XReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, w), nullptr));
        XReply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
            m_c, xcb_translate_coordinates(m_c, w, m_c.root(), 0, 0), nullptr));
        if (!g || !at) return std::nullopt;
        return QRect(at->dst_x, at->dst_y, g->width, g->height);
    }
    XConnection m_c;
};

void repaint(uint32_t window, uint32_t rgb)
{
    XConnection c;
    xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXEL, &rgb);
    xcb_clear_area(c, 0, window, 0, 0, 0, 0);
    XReply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

class SwitcherPicturesRealProcess : public ::testing::Test {
protected:
    bool panelUp() { return server.viewableWindow(app.pid(), "Switcher").has_value(); }
    // Alt held, the open key once; the panel's rectangle once it shows.
    std::optional<QRect> open()
    {
        keys.down(XKB_KEY_Alt_L);
        keys.tap(openKey);
        std::optional<QRect> panel;
        waitFor([&] { return (panel = server.viewableWindow(app.pid(), "Switcher")).has_value(); });
        return panel;
    }
    bool close()
    {
        keys.tap(XKB_KEY_Escape);
        keys.up(XKB_KEY_Alt_L);
        return waitFor([&] { return !panelUp(); });
    }

    switcherprocess::Keys keys;
    Server server;
    realprocess::RealVellumark app;
    xkb_keysym_t openKey = XKB_KEY_Tab;
};

// Painted anew while the switcher is closed, a window's tile shows its new
// colour at the next press and its old one no more; closed, with fifty
// windows open and every one read at a showing, none is kept off screen
// and the program holds no pixmaps of theirs.
TEST_F(SwitcherPicturesRealProcess, AStalePictureIsReplacedAtThePressAndClosedNoWindowIsKeptOffScreen)
{
    switcherprocess::ClientWindows client;
    ASSERT_TRUE(client.start(QStringLiteral("VmPaint"), {QStringLiteral("Paint"), QStringLiteral("Plain")},
                             {QColor(0xd0, 0x10, 0x10), QColor(0xf0, 0xf0, 0xf0)}));
    const uint32_t paint = client.ids()[0];
    openKey = switcherprocess::switcherKey();
    ASSERT_TRUE(keys.ok());
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(realprocess::waitForShortcut(openKey, XCB_MOD_MASK_1)) << "the switcher's shortcut was never taken";

    const QRgb red = qRgb(0xd0, 0x10, 0x10), green = qRgb(0x10, 0xb0, 0x10);
    // The tile's picture fills in once the panel is up.
    auto panel = open();
    ASSERT_TRUE(panel) << "no panel";
    EXPECT_TRUE(waitFor([&] { return server.pixelsOf(*panel, red) > 400; })) << "the red window's picture never showed";
    ASSERT_TRUE(close());

    // Closed: the window is painted green, and nothing keeps its pixels.
    repaint(paint, green);
    EXPECT_TRUE(waitFor([&] { return !server.keptOffScreen(paint); })) << "the window is kept off screen while closed";
    panel = open();
    ASSERT_TRUE(panel) << "no panel at the second press";
    EXPECT_TRUE(waitFor([&] { return server.pixelsOf(*panel, green) > 400 && server.pixelsOf(*panel, red) < 50; }))
        << "the stale picture was never replaced: " << server.pixelsOf(*panel, green) << " green, "
        << server.pixelsOf(*panel, red) << " red pixels";
    ASSERT_TRUE(close());

    // Fifty windows, each read at a showing; closed again, none is kept.
    switcherprocess::ClientWindows crowd;
    QStringList titles;
    std::vector<QColor> colours;
    for (int i = 0; i < 48; ++i) {
        titles << QStringLiteral("Crowd %1").arg(i);
        colours.push_back(QColor::fromHsv(i * 7, 160, 220));
    }
    ASSERT_TRUE(crowd.start(QStringLiteral("VmCrowd"), titles, colours));
    ASSERT_TRUE(open()) << "no panel with fifty windows";
    ASSERT_TRUE(close());
    std::vector<uint32_t> all = crowd.ids();
    all.insert(all.end(), client.ids().begin(), client.ids().end());
    auto keptCount = [&] {
        return std::count_if(all.begin(), all.end(), [&](uint32_t w) { return server.keptOffScreen(w); });
    };
    EXPECT_TRUE(waitFor([&] { return keptCount() == 0; })) << keptCount() << " of 50 windows kept off screen";
    // Each window's copy would be 360 × 240 × 4 bytes (about 17 MB for all);
    // what the program holds is its own windows' few.
    EXPECT_LT(server.pixmapBytes(app.pid()), 4u * 1024 * 1024);
}

}  // namespace
