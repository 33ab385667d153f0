/*
 * Describes the screen layout and the pointer in pixels of the root window, over the calling
 * thread's own X connection. The list comes from the RandR monitors, or from the root window when
 * they yield nothing; it is then given a primary if it has none and passed on for its point
 * frames. It is read afresh on each call.
 */
#include "platform/x11/X11Displays.h"

#include "platform/x11/XConnection.h"

#include <xcb/randr.h>

std::vector<DisplayInfo> X11Displays::displays()
{
    auto &c = XConnection::forThisThread();
    std::vector<DisplayInfo> out;
    if (!c.ok()) return out;

    // The last argument asks for active monitors only.
    auto cookie = xcb_randr_get_monitors(c, c.root(), 1);
    XReply<xcb_randr_get_monitors_reply_t> reply(xcb_randr_get_monitors_reply(c, cookie, nullptr));
    if (reply) {
        std::vector<xcb_get_atom_name_cookie_t> nameCookies;
        auto it = xcb_randr_get_monitors_monitors_iterator(reply.get());
        for (; it.rem; xcb_randr_monitor_info_next(&it)) {
            const auto *m = it.data;
            // Skipped before either list grows, so a display and its name request share the same
            // index.
            if (m->width == 0 || m->height == 0) continue;
            DisplayInfo d;
            const int nOutputs = xcb_randr_monitor_info_outputs_length(m);
            // A monitor can be defined without outputs; its name atom then serves as the id.
            d.id = nOutputs > 0 ? xcb_randr_monitor_info_outputs(m)[0] : m->name;
            d.pixelFrame = QRect(m->x, m->y, m->width, m->height);
            d.isPrimary = m->primary;
            out.push_back(d);
            nameCookies.push_back(xcb_get_atom_name(c, m->name));
        }
        // The name requests have all been sent by now, so this waits for them together. A failed
        // one leaves that name empty.
        for (size_t i = 0; i < nameCookies.size(); ++i) {
            XReply<xcb_get_atom_name_reply_t> name(xcb_get_atom_name_reply(c, nameCookies[i], nullptr));
            if (name)
                out[i].name = QString::fromUtf8(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get()));
        }
    }
    if (out.empty() && c.screen()) {
        // No RandR: the whole root is one monitor.
        DisplayInfo d;
        d.id = c.root();
        d.name = QStringLiteral("Screen");
        d.pixelFrame = QRect(0, 0, c.screen()->width_in_pixels, c.screen()->height_in_pixels);
        d.isPrimary = true;
        out.push_back(d);
    }
    bool anyPrimary = false;
    for (auto &d : out) anyPrimary = anyPrimary || d.isPrimary;
    if (!anyPrimary && !out.empty()) {
        // Without a primary, the monitor at the root's origin acts as it.
        auto best = out.begin();
        // With monitors at (1920, 0) and (0, 0), the second is chosen; if none starts at the
        // origin, the first in the list stays.
        for (auto i = out.begin(); i != out.end(); ++i)
            if (i->pixelFrame.topLeft() == QPoint(0, 0)) { best = i; break; }
        best->isPrimary = true;
    }
    assignPointFrames(out);
    return out;
}

std::optional<QPoint> X11Displays::pointerPixel()
{
    auto &c = XConnection::forThisThread();
    if (!c.ok()) return std::nullopt;
    XReply<xcb_query_pointer_reply_t> reply(xcb_query_pointer_reply(c, xcb_query_pointer(c, c.root()), nullptr));
    if (!reply) return std::nullopt;
    return QPoint(reply->root_x, reply->root_y);
}
