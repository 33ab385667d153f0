/*
 * Lists the monitors, primary first, each with its whole frame and the part that panels leave
 * free. screens() asks for the displays and, over the calling thread's connection, the root size
 * and the clients' reservations, then hands each monitor to usableArea(). That function is plain
 * geometry in root pixels and asks the server nothing. Conversion to points comes last, so the
 * clipping works on whole pixels.
 */
#include "platform/x11/X11ScreenAreas.h"

#include "platform/Displays.h"
#include "platform/x11/X11Displays.h"
#include "platform/x11/XConnection.h"

#include <algorithm>
#include <cstring>

QRect X11ScreenAreas::usableArea(const QRect &m, const std::vector<Strut> &struts, const QSize &root)
{
    // Each reservation is tested against the whole monitor, not against what is left so far, so
    // the order of the struts does not change the result.
    int left = m.left(), top = m.top();
    int right = m.x() + m.width(), bottom = m.y() + m.height();  // exclusive
    auto span = [](uint32_t start, uint32_t end) {
        // Ends are inclusive in the property: 0 to 1079 becomes 0 and 1080, a length of 1080.
        return std::pair<int, int>(static_cast<int>(start), static_cast<int>(end) + 1);
    };
    for (const auto &s : struts) {
        const uint32_t *v = s.values;
        if (v[0] > 0) {  // left: x in [0, v0), y in [v4, v5]
            auto [y0, y1] = span(v[4], v[5]);
            if (QRect(0, y0, static_cast<int>(v[0]), y1 - y0).intersects(m)) left = std::max(left, static_cast<int>(v[0]));
        }
        if (v[1] > 0) {  // right: x in [root − v1, root), y in [v6, v7]
            auto [y0, y1] = span(v[6], v[7]);
            const int edge = root.width() - static_cast<int>(v[1]);
            // On a root 3840 wide, 60 reserved at the right puts the edge at 3780: a monitor
            // spanning 1920 to 3840 now ends there, while one spanning 0 to 1920 is not reached
            // and keeps its width.
            if (QRect(edge, y0, static_cast<int>(v[1]), y1 - y0).intersects(m)) right = std::min(right, edge);
        }
        if (v[2] > 0) {  // top: y in [0, v2), x in [v8, v9]
            auto [x0, x1] = span(v[8], v[9]);
            if (QRect(x0, 0, x1 - x0, static_cast<int>(v[2])).intersects(m)) top = std::max(top, static_cast<int>(v[2]));
        }
        if (v[3] > 0) {  // bottom: y in [root − v3, root), x in [v10, v11]
            auto [x0, x1] = span(v[10], v[11]);
            const int edge = root.height() - static_cast<int>(v[3]);
            if (QRect(x0, edge, x1 - x0, static_cast<int>(v[3])).intersects(m)) bottom = std::min(bottom, edge);
        }
    }
    if (right <= left || bottom <= top) return QRect();
    return QRect(left, top, right - left, bottom - top);
}

std::vector<ScreenArea> X11ScreenAreas::screens()
{
    X11Displays provider;
    auto displays = provider.displays();
    std::stable_partition(displays.begin(), displays.end(), [](const DisplayInfo &d) { return d.isPrimary; });
    const auto space = CoordinateSpace::fromDisplays(displays);

    auto &c = XConnection::forThisThread();
    std::vector<Strut> struts;
    QSize rootSize;
    if (c.ok()) {
        XReply<xcb_get_geometry_reply_t> root(xcb_get_geometry_reply(c, xcb_get_geometry(c, c.root()), nullptr));
        if (root) rootSize = QSize(root->width, root->height);
        const auto clients = x11::cardinals(c, c.root(), c.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
        const xcb_atom_t partialAtom = c.atom("_NET_WM_STRUT_PARTIAL"), strutAtom = c.atom("_NET_WM_STRUT");
        // Both requests for each window are sent before the first reply is awaited, so many
        // clients don't cost a round trip each.
        std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> cookies;
        for (uint32_t w : clients)
            cookies.emplace_back(xcb_get_property(c, 0, w, partialAtom, XCB_ATOM_CARDINAL, 0, 12),
                                 xcb_get_property(c, 0, w, strutAtom, XCB_ATOM_CARDINAL, 0, 4));
        for (auto &[partialCookie, strutCookie] : cookies) {
            XReply<xcb_get_property_reply_t> partial(xcb_get_property_reply(c, partialCookie, nullptr));
            XReply<xcb_get_property_reply_t> plain(xcb_get_property_reply(c, strutCookie, nullptr));
            Strut s;
            // 48 bytes are twelve 32-bit values; a missing or shorter property falls through to
            // the older one.
            if (partial && partial->format == 32 && xcb_get_property_value_length(partial.get()) >= 48) {
                std::memcpy(s.values, xcb_get_property_value(partial.get()), 48);
            } else if (plain && plain->format == 32 && xcb_get_property_value_length(plain.get()) >= 16) {
                // The older form reserves along the whole edge.
                std::memcpy(s.values, xcb_get_property_value(plain.get()), 16);
                // Last row and last column, since ends are inclusive; the starts stay 0 from the
                // initialiser.
                const uint32_t h = static_cast<uint32_t>(std::max(rootSize.height() - 1, 0));
                const uint32_t w = static_cast<uint32_t>(std::max(rootSize.width() - 1, 0));
                s.values[5] = s.values[7] = h;
                s.values[9] = s.values[11] = w;
            } else {
                continue;
            }
            struts.push_back(s);
        }
    }
    std::vector<ScreenArea> out;
    for (const auto &d : displays) {
        ScreenArea a;
        a.id = d.id;
        a.isPrimary = d.isPrimary;
        a.frame = d.frame;
        // Without the root size the right and bottom edges can't be placed, so the monitor counts
        // as wholly usable.
        const QRect usable = rootSize.isValid() ? usableArea(d.pixelFrame, struts, rootSize) : d.pixelFrame;
        a.visibleFrame = usable.isEmpty() ? QRectF() : space.toPoints(QRectF(usable));
        out.push_back(a);
    }
    return out;
}
