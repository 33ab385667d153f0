/*
 * Computes where windows go, as pure functions on rectangles with no state. targetFrame() is the
 * centre: it maps an action, a usable area and the window's frame to a new frame, leaning on the
 * inset, portrait, fitting and scaling helpers. The others tile windows in a grid, carry a frame
 * to another display, or step through actions and screens. The y axis grows upwards, so QRectF's
 * top() is a frame's lower edge on the screen and "top" actions use the largest y.
 */
#include "windows/SnapFrameGeometry.h"

#include <algorithm>
#include <cmath>

// Returns nothing when the insets use up more than the rectangle: a width of 30 with an inset of
// 24 would leave -18. A remaining size of exactly 0 is still returned.
std::optional<QRectF> insetRect(const QRectF &rect, double inset)
{
    const double w = rect.width() - 2 * inset;
    const double h = rect.height() - 2 * inset;
    // A null rectangle would carry infinite coordinates into a window move.
    if (w < 0 || h < 0 || std::isnan(w) || std::isnan(h)) return std::nullopt;
    return QRectF(rect.x() + inset, rect.y() + inset, w, h);
}

// On an area taller than wide, the thirds are stacked instead of set side by side, the first one
// lowest. With a height of 1200 and a gap of 12, each is (1200 - 24) / 3 = 392 high and they start
// at 0, 404 and 808. A square area or another action gives nothing, and targetFrame() goes on to
// its general cases.
std::optional<QRectF> portraitThirdFrame(WindowSnapAction action, const QRectF &u, double gap)
{
    if (!(u.height() > u.width())) return std::nullopt;
    int k = 0;
    switch (action) {
    case WindowSnapAction::firstThird: k = 0; break;
    case WindowSnapAction::centerThird: k = 1; break;
    case WindowSnapAction::lastThird: k = 2; break;
    default: return std::nullopt;
    }
    const double g = std::max(gap, 0.0);
    const double h3 = (u.height() - 2 * g) / 3;
    return QRectF(u.x(), u.y() + k * (h3 + g), u.width(), h3);
}

std::optional<QRectF> targetFrame(WindowSnapAction action, const QRectF &u, const QRectF &f, double gap)
{
    using A = WindowSnapAction;
    const double g = std::max(gap, 0.0);
    if (u.height() > u.width()) {
        if (auto portrait = portraitThirdFrame(action, u, g)) return portrait;
    }
    const double ux = u.x(), uy = u.y(), W = u.width(), H = u.height();
    const double maxX = ux + W, maxY = uy + H;
    // Each size leaves out the gaps between the parts, not at the outer edges. With W = 1200 and g
    // = 12: w2 = 594, w3 = 392, w4 = 291, w6 = 190.
    const double w2 = (W - g) / 2, w3 = (W - 2 * g) / 3, w4 = (W - 3 * g) / 4, w6 = (W - 5 * g) / 6;
    const double h2 = (H - g) / 2, h3 = (H - 2 * g) / 3;
    const double fx = f.x(), fy = f.y(), fw = f.width(), fh = f.height();

    switch (action) {
    case A::leftHalf:
    case A::fillLeft: return QRectF(ux, uy, w2, H);
    case A::rightHalf:
    case A::fillRight: return QRectF(maxX - w2, uy, w2, H);
    case A::topHalf: return QRectF(ux, maxY - h2, W, h2);
    case A::bottomHalf: return QRectF(ux, uy, W, h2);
    case A::topLeft: return QRectF(ux, maxY - h2, w2, h2);
    case A::topRight: return QRectF(maxX - w2, maxY - h2, w2, h2);
    case A::bottomLeft: return QRectF(ux, uy, w2, h2);
    case A::bottomRight: return QRectF(maxX - w2, uy, w2, h2);
    case A::firstThird: return QRectF(ux, uy, w3, H);
    case A::centerThird: return QRectF(ux + (w3 + g), uy, w3, H);
    case A::lastThird: return QRectF(ux + 2 * (w3 + g), uy, w3, H);
    // A span also covers the gaps between its parts: 2 * 392 + 12 = 796, so the right-hand span
    // starts at 404, exactly where the centre third does.
    case A::leftTwoThirds: return QRectF(ux, uy, 2 * w3 + g, H);
    case A::rightTwoThirds: return QRectF(maxX - (2 * w3 + g), uy, 2 * w3 + g, H);
    case A::firstFourth: return QRectF(ux, uy, w4, H);
    case A::secondFourth: return QRectF(ux + (w4 + g), uy, w4, H);
    case A::thirdFourth: return QRectF(ux + 2 * (w4 + g), uy, w4, H);
    case A::lastFourth: return QRectF(ux + 3 * (w4 + g), uy, w4, H);
    case A::firstSixth: return QRectF(ux, uy, w6, H);
    case A::secondSixth: return QRectF(ux + (w6 + g), uy, w6, H);
    case A::thirdSixth: return QRectF(ux + 2 * (w6 + g), uy, w6, H);
    case A::fourthSixth: return QRectF(ux + 3 * (w6 + g), uy, w6, H);
    case A::fifthSixth: return QRectF(ux + 4 * (w6 + g), uy, w6, H);
    case A::lastSixth: return QRectF(ux + 5 * (w6 + g), uy, w6, H);
    case A::leftFiveSixths: return QRectF(ux, uy, 5 * w6 + 4 * g, H);
    case A::rightFiveSixths: return QRectF(ux + w6 + g, uy, 5 * w6 + 4 * g, H);
    case A::maximize: return u;
    case A::almostMaximize: return insetRect(u, 24);
    case A::maximizeHeight: return fitFrameInside(QRectF(fx, uy, fw, H), u);
    case A::maximizeWidth: return fitFrameInside(QRectF(ux, fy, W, fh), u);
    case A::center: {
        const double cw = std::min(W, fw), ch = std::min(H, fh);
        return QRectF(ux + W / 2 - cw / 2, uy + H / 2 - ch / 2, cw, ch);
    }
    // Only the window's size counts here: scaledFrame() centres the result in the area, wherever
    // the window was.
    case A::larger: return scaledFrame(f, 1.1, u);
    case A::smaller: return scaledFrame(f, 0.9, u);
    case A::grid2x2BL: return QRectF(ux, uy, w2, h2);
    case A::grid2x2BR: return QRectF(ux + g + w2, uy, w2, h2);
    case A::grid2x2TL: return QRectF(ux, uy + h2 + g, w2, h2);
    case A::grid2x2TR: return QRectF(ux + g + w2, uy + g + h2, w2, h2);
    case A::grid3x3Center: return QRectF(ux + g + w3, uy + g + h3, w3, h3);
    case A::throwLeft:
    case A::throwRight: {
        const double tw = std::min(W, fw), th = std::min(H, fh);
        const double ty = std::min(maxY - th, std::max(uy, fy));
        const double x = action == A::throwLeft ? ux : maxX - tw;
        return fitFrameInside(QRectF(x, ty, tw, th), u);
    }
    // The visible strip is the window's own width held between 8 and 24: a 600 wide window shows
    // 24 and a 5 wide one is given 8.
    case A::stash: {
        // The window keeps its size; only a strip stays on the display.
        const double s = std::min(std::max(fw, 8.0), 24.0);
        // The upper limit is applied last, so a window taller than the area keeps its upper edge
        // at maxY and hangs out below: with uy = 0, H = 900 and fh = 1000, ty is -100.
        const double ty = std::min(maxY - fh, std::max(uy, fy));
        return QRectF(maxX - s, ty, fw, fh);
    }
    // These have no frame that follows from one area and one window, so the result is empty; the
    // drag preview hides itself in that case.
    case A::nextDisplay:
    case A::previousDisplay:
    case A::restore:
    case A::cycleLeft:
    case A::cycleRight:
    case A::cycleMaximize:
    case A::unstash:
    case A::cascadeApp:
    case A::tileApp:
    case A::saveLayout:
    case A::restoreLayout: return std::nullopt;
    }
    return std::nullopt;
}

// Adds a margin of 8 on all sides once panels take a good share of the screen. On a 1920 wide
// screen, a visible width of 1600 is a ratio of 0.83, so the width becomes 1584; a visible height
// of 1040 out of 1080 (0.96) alone changes nothing. If the margin doesn't fit, the result is a
// null rectangle.
QRectF usableVisibleFrame(const QRectF &s, const QRectF &v)
{
    const bool narrow = s.width() > 0 && v.width() / s.width() < 0.85;
    const bool low = s.height() > 0 && v.height() / s.height() < 0.9;
    if (!narrow && !low) return v;
    return insetRect(v, 8).value_or(QRectF());
}

// Shrinking must come first: once the frame is no larger than the bounds, correcting the far edges
// can't push the near ones out again. In bounds from 0 to 1000, a 300 wide frame at 900 moves to
// 700.
QRectF fitFrameInside(QRectF r, const QRectF &b)
{
    if (r.width() > b.width()) r.setWidth(b.width());
    if (r.height() > b.height()) r.setHeight(b.height());
    if (r.left() < b.left()) r.moveLeft(b.left());
    if (r.top() < b.top()) r.moveTop(b.top());  // QRectF's top is the minimum y
    if (r.right() > b.right()) r.moveLeft(b.right() - r.width());
    if (r.bottom() > b.bottom()) r.moveTop(b.bottom() - r.height());
    return r;
}

std::vector<QRectF> gridFrames(int n, const QRectF &a, double gap)
{
    std::vector<QRectF> out;
    if (n < 1) return out;
    // Five windows give c = 3 columns and r = (5 + 2) / 3 = 2 rows; the sixth cell stays empty and
    // the others don't grow into it.
    const int c = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    const int r = (n + c - 1) / c;
    const double g = std::max(gap, 0.0);
    const double cw = (a.width() - (c - 1) * g) / c;
    const double ch = (a.height() - (r - 1) * g) / r;
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int column = std::min(i % c, c - 1);
        // Counted down from the last row because y grows upwards: the first windows fill the
        // uppermost row.
        const int row = std::min(std::max(r - 1 - i / c, 0), r - 1);
        out.emplace_back(a.left() + column * (cw + g), a.top() + row * (ch + g), cw, ch);
    }
    return out;
}

QRectF frameMovedToDisplay(const QRectF &f, const QRectF &s, const QRectF &d)
{
    // Position and size scale with the displays: x 480 and width 960 on a 1920 wide display become
    // 320 and 640 on a 1280 wide one. A source without width or height would mean dividing by
    // zero, so the window is then centred at its own size, capped to the target.
    if (s.width() > 0 && s.height() > 0) {
        const QRectF moved(d.left() + d.width() * (f.x() - s.left()) / s.width(),
                           d.top() + d.height() * (f.y() - s.top()) / s.height(),
                           d.width() * f.width() / s.width(), d.height() * f.height() / s.height());
        return fitFrameInside(moved, d);
    }
    const double w = std::min(d.width(), f.width()), h = std::min(d.height(), f.height());
    return QRectF(d.center().x() - w / 2, d.center().y() - h / 2, w, h);
}

QRectF scaledFrame(const QRectF &f, double factor, const QRectF &a)
{
    const double k = factor > 2.5 ? 2.5 : std::max(factor, 0.2);
    const double w = std::min(a.width(), f.width() * k), h = std::min(a.height(), f.height() * k);
    return fitFrameInside(QRectF(a.center().x() - w / 2, a.center().y() - h / 2, w, h), a);
}

std::optional<WindowSnapAction> nextCycleAction(std::optional<WindowSnapAction> current,
                                                const std::vector<WindowSnapAction> &list)
{
    if (list.empty()) return std::nullopt;
    if (current) {
        auto it = std::find(list.begin(), list.end(), *current);
        // The search stops at the first match, so an action listed twice always continues from its
        // first place. The last action, an unlisted one and no current action all lead to the
        // front.
        if (it != list.end()) {
            ++it;
            return it == list.end() ? list.front() : *it;
        }
    }
    return list.front();
}

int wrappedIndex(int i, int n, int d)
{
    if (n < 1) return 0;
    // C++'s % keeps the sign of the left operand, hence the added n before the last %: i = 0, n =
    // 3, d = -1 gives -1, then 2.
    return ((((i % n) + n) % n + d) % n + n) % n;
}

std::optional<int> screenIndexOf(uint32_t displayId, const std::vector<uint32_t> &displayIds)
{
    for (size_t i = 0; i < displayIds.size(); ++i)
        if (displayIds[i] == displayId) return static_cast<int>(i);
    return std::nullopt;
}
