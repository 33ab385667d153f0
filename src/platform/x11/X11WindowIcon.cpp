#include "platform/x11/X11WindowIcon.h"

#include "platform/x11/XConnection.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

XConnection &connection()
{
    thread_local std::unique_ptr<XConnection> conn;
    if (!conn || !conn->ok()) conn = std::make_unique<XConnection>();
    return *conn;
}

xcb_get_property_cookie_t askCardinals(XConnection &c, uint32_t window, uint32_t offset, uint32_t count)
{
    return xcb_get_property(c, 0, window, c.atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL, offset, count);
}

// The cardinals asked for, with the number the property holds after them;
// none when the window or the property is gone or of another kind.
struct IconRead {
    std::vector<uint32_t> values;
    size_t after = 0;
};

std::optional<IconRead> takeCardinals(XConnection &c, xcb_get_property_cookie_t cookie)
{
    XReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_CARDINAL) return std::nullopt;
    const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    const size_t n = static_cast<size_t>(xcb_get_property_value_length(reply.get())) / 4;
    return IconRead{std::vector<uint32_t>(data, data + n), reply->bytes_after / 4};
}

// One window's walk along the sizes its property offers.
struct Walk {
    uint32_t window = 0;
    size_t total = 0;
    uint32_t at = 0;
    bool walking = true;
    std::vector<std::pair<uint32_t, uint32_t>> sides;
    std::vector<uint32_t> starts;
    xcb_get_property_cookie_t cookie{};

    // Takes the next size's header; `walking` stays true while more sizes may follow.
    void take(const std::optional<IconRead> &head)
    {
        walking = false;
        if (!head || head->values.size() < 2) return;
        if (at == 0) total = 2 + head->after;
        const uint32_t w = head->values[0];
        const uint32_t h = head->values[1];
        if (w == 0 || h == 0 || w > kMaxWindowIconSide || h > kMaxWindowIconSide) return;
        const size_t pixels = static_cast<size_t>(w) * h;
        // Declares more than the property holds, or more than is ever read.
        if (pixels > total - at - 2 || at + 2 + pixels > X11WindowIcon::kMaxCardinals) return;
        sides.emplace_back(w, h);
        starts.push_back(at + 2);
        at += static_cast<uint32_t>(2 + pixels);
        walking = at + 2 <= total;
    }
};

}  // namespace

std::optional<QImage> X11WindowIcon::icon(uint32_t window, int preferredSize)
{
    return icons({window}, preferredSize).front();
}

std::vector<std::optional<QImage>> X11WindowIcon::icons(const std::vector<uint32_t> &windows, int preferredSize)
{
    std::vector<std::optional<QImage>> out(windows.size());
    auto &c = connection();
    if (!c.ok()) return out;
    c.atom("_NET_WM_ICON");
    // Only the sizes are read first, then the pixels of the one drawn: a
    // program may offer several megabytes of icons where 64 pixels are shown.
    std::vector<Walk> walks(windows.size());
    for (size_t i = 0; i < windows.size(); ++i) {
        walks[i].window = windows[i];
        walks[i].walking = windows[i] != 0;
    }
    for (bool any = true; any;) {
        any = false;
        for (Walk &w : walks)
            if (w.walking) w.cookie = askCardinals(c, w.window, w.at, 2);
        for (Walk &w : walks) {
            if (!w.walking) continue;
            w.take(takeCardinals(c, w.cookie));
            any = any || w.walking;
        }
    }
    std::vector<std::optional<size_t>> chosen(walks.size());
    for (size_t i = 0; i < walks.size(); ++i) {
        Walk &w = walks[i];
        chosen[i] = nearestWindowIcon(w.sides, preferredSize);
        if (chosen[i]) {
            const auto [width, height] = w.sides[*chosen[i]];
            w.cookie = askCardinals(c, w.window, w.starts[*chosen[i]], width * height);
        }
    }
    for (size_t i = 0; i < walks.size(); ++i) {
        if (!chosen[i]) continue;
        const auto [width, height] = walks[i].sides[*chosen[i]];
        const auto pixels = takeCardinals(c, walks[i].cookie);
        if (pixels && pixels->values.size() == static_cast<size_t>(width) * height)
            out[i] = windowIconImage(pixels->values.data(), width, height);
    }
    return out;
}
