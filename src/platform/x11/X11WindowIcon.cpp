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

// `count` cardinals of _NET_WM_ICON from `offset` (in cardinals); with the
// number of cardinals the property holds after them.
struct IconRead {
    std::vector<uint32_t> values;
    size_t after = 0;
};

std::optional<IconRead> readCardinals(XConnection &c, uint32_t window, uint32_t offset, uint32_t count)
{
    const auto cookie = xcb_get_property(c, 0, window, c.atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL, offset, count);
    XReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_CARDINAL) return std::nullopt;
    const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    const size_t n = static_cast<size_t>(xcb_get_property_value_length(reply.get())) / 4;
    return IconRead{std::vector<uint32_t>(data, data + n), reply->bytes_after / 4};
}

}  // namespace

std::optional<QImage> X11WindowIcon::icon(uint32_t window, int preferredSize)
{
    auto &c = connection();
    if (!c.ok() || window == 0) return std::nullopt;
    // Only the sizes are read first, then the pixels of the one drawn: a
    // program may offer several megabytes of icons where 64 pixels are shown.
    std::vector<std::pair<uint32_t, uint32_t>> sides;
    std::vector<uint32_t> starts;
    size_t total = 0;
    uint32_t at = 0;
    for (;;) {
        const auto head = readCardinals(c, window, at, 2);
        if (!head || head->values.size() < 2) break;
        if (at == 0) total = 2 + head->after;
        const uint32_t w = head->values[0];
        const uint32_t h = head->values[1];
        if (w == 0 || h == 0 || w > kMaxWindowIconSide || h > kMaxWindowIconSide) break;
        const size_t pixels = static_cast<size_t>(w) * h;
        // Declares more than the property holds, or more than is ever read.
        if (pixels > total - at - 2 || at + 2 + pixels > kMaxCardinals) break;
        sides.emplace_back(w, h);
        starts.push_back(at + 2);
        at += static_cast<uint32_t>(2 + pixels);
        if (at + 2 > total) break;
    }
    const auto best = nearestWindowIcon(sides, preferredSize);
    if (!best) return std::nullopt;
    const auto [w, h] = sides[*best];
    const auto pixels = readCardinals(c, window, starts[*best], w * h);
    if (!pixels || pixels->values.size() != static_cast<size_t>(w) * h) return std::nullopt;
    return windowIconImage(pixels->values.data(), w, h);
}
