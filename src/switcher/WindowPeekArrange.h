#pragma once
#include "switcher/WindowPeekEntry.h"

#include <QRectF>
#include <QString>
#include <array>
#include <optional>
#include <vector>

// The layouts arrange mode applies to the windows of a showing. The first
// five place several windows; the others snap the first window alone.
enum class WindowPeekArrangePreset {
    tile, cascade, splitLeftRight, thirds, quarters,
    leftHalf, rightHalf, topHalf, bottomHalf,
    topLeft, topRight, bottomLeft, bottomRight,
    center, maximize,
};

const std::array<WindowPeekArrangePreset, 15> &allWindowPeekArrangePresets();
QString rawValue(WindowPeekArrangePreset preset);
std::optional<WindowPeekArrangePreset> windowPeekArrangePresetFromRawValue(const QString &text);
// "Tile", "Left | Right", "Top Left", …
QString title(WindowPeekArrangePreset preset);
// 2 for the multi-window layouts, 1 for the others.
int minimumWindowCount(WindowPeekArrangePreset preset);

// One window's target frame (global points, bottom-left origin).
struct WindowPeekArrangePlacement {
    QString entryID;
    QRectF frame;

    // The i-th entry with the i-th frame, as many as the shorter list holds.
    static std::vector<WindowPeekArrangePlacement> pairing(const std::vector<WindowPeekEntry> &entries,
                                                           const std::vector<QRectF> &frames);
    bool operator==(const WindowPeekArrangePlacement &) const = default;
};

// Up to `count` entries starting at the selected one and wrapping round.
std::vector<WindowPeekEntry> arrangeCandidates(const std::vector<WindowPeekEntry> &entries,
                                               const std::optional<QString> &selectedID, int count);
// The target frames in `visibleFrame` with `gap` between windows, in entry
// order; empty when there are too few windows for the preset.
std::vector<WindowPeekArrangePlacement> placements(WindowPeekArrangePreset preset,
                                                   const std::vector<WindowPeekEntry> &entries,
                                                   const QRectF &visibleFrame, double gap);
