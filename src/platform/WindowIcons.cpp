/*
 * Walks packed icon records, picks the one nearest the wanted size and copies only that one into
 * an image. The walk fills two parallel vectors, so the index from nearestWindowIcon finds both an
 * icon's sides and its pixels.
 */
#include "platform/WindowIcons.h"

#include <cstdlib>
#include <cstring>

std::optional<size_t> nearestWindowIcon(const std::vector<std::pair<uint32_t, uint32_t>> &sides, int preferredSize)
{
    std::optional<size_t> best;
    long bestScore = -1;
    for (size_t i = 0; i < sides.size(); ++i) {
        const auto [w, h] = sides[i];
        const long side = static_cast<long>(w > h ? w : h);
        // Doubling the distance leaves room for a tie-breaking 1: for a preferred 64, side 48
        // scores 33 and side 80 scores 32, so 80 wins. Among equal scores the first stays.
        const long score = std::labs(side - preferredSize) * 2 + (side < preferredSize ? 1 : 0);
        if (bestScore < 0 || score < bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

std::optional<QImage> windowIconImage(const uint32_t *pixels, uint32_t width, uint32_t height)
{
    if (!pixels || width == 0 || height == 0 || width > kMaxWindowIconSide || height > kMaxWindowIconSide)
        return std::nullopt;
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
    if (image.isNull()) return std::nullopt;
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(image.scanLine(static_cast<int>(y)), pixels + static_cast<size_t>(y) * width, width * 4);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

std::optional<QImage> pickWindowIcon(const uint32_t *data, size_t count, int preferredSize)
{
    if (!data) return std::nullopt;
    std::vector<std::pair<uint32_t, uint32_t>> sides;
    std::vector<size_t> starts;
    size_t at = 0;
    while (at < count && count - at >= 2) {
        const uint32_t w = data[at];
        const uint32_t h = data[at + 1];
        // Icons gathered before a bad record still count.
        if (w == 0 || h == 0 || w > kMaxWindowIconSide || h > kMaxWindowIconSide) break;
        const size_t pixels = static_cast<size_t>(w) * h;
        // Subtracting from count cannot wrap, as the loop condition guarantees two values remain.
        if (pixels > count - at - 2) break;  // declares more than the property holds
        sides.emplace_back(w, h);
        starts.push_back(at + 2);
        at += 2 + pixels;
    }
    const auto best = nearestWindowIcon(sides, preferredSize);
    if (!best) return std::nullopt;
    return windowIconImage(data + starts[*best], sides[*best].first, sides[*best].second);
}
