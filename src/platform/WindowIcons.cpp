#include "platform/WindowIcons.h"

#include <cstdlib>
#include <cstring>

namespace {

// Icons bigger than this are refused before anything is allocated.
constexpr uint32_t kMaxIconSide = 1024;

}  // namespace

std::optional<QImage> pickWindowIcon(const uint32_t *data, size_t count, int preferredSize)
{
    if (!data) return std::nullopt;
    size_t bestAt = 0;
    uint32_t bestW = 0, bestH = 0;
    long bestScore = -1;
    size_t at = 0;
    while (at < count && count - at >= 2) {
        const uint32_t w = data[at];
        const uint32_t h = data[at + 1];
        if (w == 0 || h == 0 || w > kMaxIconSide || h > kMaxIconSide) break;
        const size_t pixels = static_cast<size_t>(w) * h;
        if (pixels > count - at - 2) break;  // declares more than the property holds
        const long side = static_cast<long>(w > h ? w : h);
        const long score = std::labs(side - preferredSize) * 2 + (side < preferredSize ? 1 : 0);
        if (bestScore < 0 || score < bestScore) {
            bestScore = score;
            bestAt = at + 2;
            bestW = w;
            bestH = h;
        }
        at += 2 + pixels;
    }
    if (bestScore < 0) return std::nullopt;
    QImage image(static_cast<int>(bestW), static_cast<int>(bestH), QImage::Format_ARGB32);
    if (image.isNull()) return std::nullopt;
    for (uint32_t y = 0; y < bestH; ++y)
        std::memcpy(image.scanLine(static_cast<int>(y)), data + bestAt + static_cast<size_t>(y) * bestW, bestW * 4);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
