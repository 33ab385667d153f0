#pragma once
#include <QSizeF>

// How a showing lays out its entries: a grid of tiles or a list of rows, and
// the panel size that holds them within a maximum size.
struct WindowPeekLayout {
    int columns = 1;
    int rows = 1;
    QSizeF tileSize;
    QSizeF panelSize;
    bool isList = false;

    bool operator==(const WindowPeekLayout &) const = default;
};

// The size the panel may take on a display with this visible size.
QSizeF windowPeekMaximumPanelSize(const QSizeF &visibleSize);
// The size the move operation lays out for when no panel is shown.
inline constexpr double kWindowPeekFallbackPanelWidth = 800;
inline constexpr double kWindowPeekFallbackPanelHeight = 500;
// The extra height of the panel in arrange mode.
inline constexpr double kWindowPeekArrangeExtraHeight = 88;
