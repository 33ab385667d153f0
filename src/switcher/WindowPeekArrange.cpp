#include "switcher/WindowPeekArrange.h"

#include "windows/SnapFrameGeometry.h"
#include "windows/WindowSnapAction.h"

#include <algorithm>

namespace {

struct PresetInfo {
    WindowPeekArrangePreset preset;
    const char *raw;
    const char *title;
};

constexpr PresetInfo kPresets[] = {
    {WindowPeekArrangePreset::tile, "tile", "Tile"},
    {WindowPeekArrangePreset::cascade, "cascade", "Cascade"},
    {WindowPeekArrangePreset::splitLeftRight, "splitLeftRight", "Left | Right"},
    {WindowPeekArrangePreset::thirds, "thirds", "Thirds"},
    {WindowPeekArrangePreset::quarters, "quarters", "Quarters"},
    {WindowPeekArrangePreset::leftHalf, "leftHalf", "Left"},
    {WindowPeekArrangePreset::rightHalf, "rightHalf", "Right"},
    {WindowPeekArrangePreset::topHalf, "topHalf", "Top"},
    {WindowPeekArrangePreset::bottomHalf, "bottomHalf", "Bottom"},
    {WindowPeekArrangePreset::topLeft, "topLeft", "Top Left"},
    {WindowPeekArrangePreset::topRight, "topRight", "Top Right"},
    {WindowPeekArrangePreset::bottomLeft, "bottomLeft", "Bottom Left"},
    {WindowPeekArrangePreset::bottomRight, "bottomRight", "Bottom Right"},
    {WindowPeekArrangePreset::center, "center", "Center"},
    {WindowPeekArrangePreset::maximize, "maximize", "Maximize"},
};

const PresetInfo &info(WindowPeekArrangePreset preset)
{
    return kPresets[static_cast<int>(preset)];
}

bool isMultiWindow(WindowPeekArrangePreset p)
{
    return static_cast<int>(p) <= static_cast<int>(WindowPeekArrangePreset::quarters);
}

WindowSnapAction snapAction(WindowPeekArrangePreset p)
{
    switch (p) {
    case WindowPeekArrangePreset::leftHalf: return WindowSnapAction::leftHalf;
    case WindowPeekArrangePreset::rightHalf: return WindowSnapAction::rightHalf;
    case WindowPeekArrangePreset::topHalf: return WindowSnapAction::topHalf;
    case WindowPeekArrangePreset::bottomHalf: return WindowSnapAction::bottomHalf;
    case WindowPeekArrangePreset::topLeft: return WindowSnapAction::topLeft;
    case WindowPeekArrangePreset::topRight: return WindowSnapAction::topRight;
    case WindowPeekArrangePreset::bottomLeft: return WindowSnapAction::bottomLeft;
    case WindowPeekArrangePreset::bottomRight: return WindowSnapAction::bottomRight;
    case WindowPeekArrangePreset::center: return WindowSnapAction::center;
    default: return WindowSnapAction::maximize;
    }
}

}  // namespace

const std::array<WindowPeekArrangePreset, 15> &allWindowPeekArrangePresets()
{
    static const std::array<WindowPeekArrangePreset, 15> all = [] {
        std::array<WindowPeekArrangePreset, 15> a{};
        for (size_t i = 0; i < a.size(); ++i) a[i] = kPresets[i].preset;
        return a;
    }();
    return all;
}

QString rawValue(WindowPeekArrangePreset preset)
{
    return QString::fromLatin1(info(preset).raw);
}

std::optional<WindowPeekArrangePreset> windowPeekArrangePresetFromRawValue(const QString &text)
{
    for (const auto &p : kPresets)
        if (text == QLatin1String(p.raw)) return p.preset;
    return std::nullopt;
}

QString title(WindowPeekArrangePreset preset)
{
    return QString::fromLatin1(info(preset).title);
}

int minimumWindowCount(WindowPeekArrangePreset preset)
{
    return isMultiWindow(preset) ? 2 : 1;
}

std::vector<WindowPeekArrangePlacement> WindowPeekArrangePlacement::pairing(const std::vector<WindowPeekEntry> &entries,
                                                                            const std::vector<QRectF> &frames)
{
    std::vector<WindowPeekArrangePlacement> out;
    const size_t n = std::min(entries.size(), frames.size());
    for (size_t i = 0; i < n; ++i) out.push_back({entries[i].id, frames[i]});
    return out;
}

std::vector<WindowPeekEntry> arrangeCandidates(const std::vector<WindowPeekEntry> &entries,
                                               const std::optional<QString> &selectedID, int count)
{
    if (count <= 0 || entries.empty()) return {};
    size_t start = 0;
    if (selectedID) {
        auto it = std::find_if(entries.begin(), entries.end(), [&](const WindowPeekEntry &e) { return e.id == *selectedID; });
        if (it != entries.end()) start = static_cast<size_t>(it - entries.begin());
    }
    const size_t take = std::min(entries.size(), static_cast<size_t>(count));
    std::vector<WindowPeekEntry> out;
    for (size_t j = 0; j < take; ++j) out.push_back(entries[(start + j) % entries.size()]);
    return out;
}

std::vector<WindowPeekArrangePlacement> placements(WindowPeekArrangePreset preset,
                                                   const std::vector<WindowPeekEntry> &entries,
                                                   const QRectF &V, double gap)
{
    const double g = gap >= 0 ? gap : 0;
    if (static_cast<int>(entries.size()) < minimumWindowCount(preset)) return {};
    const double W = V.width();
    const double H = V.height();
    const double minX = V.left();
    const double minY = V.top();  // the smaller y: the bottom edge in this space
    const double maxX = minX + W;
    const double maxY = minY + H;
    std::vector<QRectF> frames;
    switch (preset) {
    case WindowPeekArrangePreset::tile:
        frames = gridFrames(static_cast<int>(entries.size()), V, g);
        break;
    case WindowPeekArrangePreset::cascade: {
        const QRectF first = entries.front().bounds;
        const double w = std::min(0.7 * W, first.width());
        const double h = std::min(0.7 * H, first.height());
        for (size_t i = 0; i < entries.size(); ++i) {
            const double step = 28.0 * static_cast<double>(i);
            frames.push_back(fitFrameInside(QRectF(minX + step, maxY - h - step, w, h), V));
        }
        break;
    }
    case WindowPeekArrangePreset::splitLeftRight: {
        const double w = (W - g) * 0.5;
        frames = {QRectF(minX, minY, w, H), QRectF(maxX - w, minY, w, H)};
        break;
    }
    case WindowPeekArrangePreset::thirds: {
        const double w = (W - 2 * g) / 3;
        for (int i = 0; i < 3; ++i) frames.push_back(QRectF(minX + i * (w + g), minY, w, H));
        break;
    }
    case WindowPeekArrangePreset::quarters: {
        const double w = (W - g) * 0.5;
        const double h = (H - g) * 0.5;
        frames = {QRectF(minX, maxY - h, w, h), QRectF(maxX - w, maxY - h, w, h), QRectF(minX, minY, w, h),
                  QRectF(maxX - w, minY, w, h)};
        break;
    }
    default: {
        const auto frame = targetFrame(snapAction(preset), V, entries.front().bounds, g);
        if (!frame) return {};
        frames = {*frame};
        break;
    }
    }
    return WindowPeekArrangePlacement::pairing(entries, frames);
}
