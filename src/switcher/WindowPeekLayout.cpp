/*
 * Works out tile size, grid and panel size from the number of filtered entries and the session's
 * style settings. A session takes either the list branch or the grid branch; both end in a content
 * size, to which the margins are added before it is capped at the maximum.
 */
#include "switcher/WindowPeekLayout.h"

#include "switcher/WindowPeekSession.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSpacing = 12;
constexpr double kMarginWidth = 48;
constexpr double kMarginHeight = 104;

}  // namespace

QSizeF windowPeekMaximumPanelSize(const QSizeF &visibleSize)
{
    // A visible size of 1000 x 800 gives 920 x 656; 1920 x 1080 hits both caps and gives 1040 x
    // 720.
    return {std::min(visibleSize.width() * 0.92, 1040.0), std::min(visibleSize.height() * 0.82, 720.0)};
}

WindowPeekLayout WindowPeekSession::layout(const QSizeF &maximumSize) const
{
    const double W = maximumSize.width();
    const double H = maximumSize.height();
    const int n = static_cast<int>(filtered.size());
    // An empty showing is laid out as if it had one entry, which keeps the divisions and the
    // (count - 1) spacings below valid.
    const int n1 = std::max(n, 1);
    WindowPeekLayout out;
    QSizeF content;
    const bool list = forceCompactList || style == WindowPeekStyle::titles ||
                      (compactThreshold > 0 && n >= compactThreshold);
    if (list) {
        out.isList = true;
        const double w = W - kMarginWidth < 420 ? W - kMarginWidth : 420;
        const double h = style == WindowPeekStyle::titles ? 36 : 52;
        if (listDirection == WindowPeekListDirection::vertical) {
            // The panel is sized for at most 12 rows, though `rows` still counts all entries: 20
            // entries of height 52 give rows = 20 and a content height of 52 * 12 + 12 * 11 = 756.
            const int t = std::min(n1, 12);
            out.columns = 1;
            out.rows = n1;
            out.tileSize = {w, h};
            content = {w, h * t + kSpacing * (t - 1)};
        } else {
            const int t = std::min(n1, 8);
            out.columns = n1;
            out.rows = 1;
            out.tileSize = {std::min(w, 200.0), h};
            content = {w * t + kSpacing * (t - 1), h};
        }
    } else {
        double tw = 0;
        double th = 0;
        if (autoSize) {
            // Tiles shrink as entries are added: one gives about 253 x 158, while twelve or more
            // reach the lower limits of 120 x 78.
            double v = n1 / 6.0;
            if (v >= 1) v = 1;
            double u = (n1 - 1) / 11.0;
            if (u >= 1) u = 1;
            tw = std::clamp(240 + v * ((320 - 200 * u) - 240), 120.0, 320.0);
            th = std::clamp(150 + v * ((200 - 122 * u) - 150), 78.0, 200.0);
        } else if (style == WindowPeekStyle::appIcons) {
            tw = 88;
            th = 96;
        } else {
            tw = 240;
            th = 150;
        }
        // A row of k tiles has only k - 1 gaps, hence the extra kSpacing. With W = 1040 and tw =
        // 240 this is floor(1004 / 252) = 3.
        const int fit = std::max(1, static_cast<int>(std::floor((W - kMarginWidth + kSpacing) / (tw + kSpacing))));
        // Aims for a square grid, then limits it to what fits: 7 entries give 3 columns and,
        // rounding up, 3 rows.
        int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n1)))));
        columns = std::min({columns, fit, n1});
        const int rows = std::max(1, (n1 + columns - 1) / columns);
        out.columns = columns;
        out.rows = rows;
        out.tileSize = {tw, th};
        content = {columns * tw + kSpacing * (columns - 1), rows * th + kSpacing * (rows - 1)};
    }
    out.panelSize = {std::min(content.width() + kMarginWidth, W), std::min(content.height() + kMarginHeight, H)};
    return out;
}
