#pragma once
#include "windows/WindowSnapAction.h"

#include <QRectF>
#include <cstdint>
#include <optional>
#include <vector>

// The pure geometry of snapping. Every rectangle is in the global point space
// (origin bottom-left of the primary display, y up): "top" is the larger y.

// The frame `action` gives a window with frame `window` inside the usable
// area `area`; none for actions the snap service carries out itself, and none
// when an inset would leave nothing of the area.
std::optional<QRectF> targetFrame(WindowSnapAction action, const QRectF &area, const QRectF &window, double gap);
// On a portrait area the three thirds become full-width rows, bottom to top.
std::optional<QRectF> portraitThirdFrame(WindowSnapAction action, const QRectF &area, double gap);

// The area snapped windows use on a display. When the visible frame leaves a
// lot of the display out (side docks, big panels) it is inset by 8 points; an
// inset that would leave nothing gives an empty rectangle.
QRectF usableVisibleFrame(const QRectF &displayFrame, const QRectF &visibleFrame);
// `rect` shrunk to at most the size of `bounds` and moved inside it.
QRectF fitFrameInside(QRectF rect, const QRectF &bounds);
// n cells of a near-square grid filling `area`, top row first, left to right.
std::vector<QRectF> gridFrames(int count, const QRectF &area, double gap);
// The frame keeping its relative place and size when moving between areas.
QRectF frameMovedToDisplay(const QRectF &window, const QRectF &source, const QRectF &destination);
// The frame scaled by `factor` (0.2…2.5), centred in and fitted into `area`.
QRectF scaledFrame(const QRectF &window, double factor, const QRectF &area);
// The element after `current` in `list` (wrapping), else the first element.
std::optional<WindowSnapAction> nextCycleAction(std::optional<WindowSnapAction> current,
                                                const std::vector<WindowSnapAction> &list);
// (index + step) wrapped into 0 … count − 1; 0 when count < 1.
int wrappedIndex(int index, int count, int step);
// The position of the display with `displayId` in `displayIds`, none when absent.
std::optional<int> screenIndexOf(uint32_t displayId, const std::vector<uint32_t> &displayIds);
// `rect` inset by `inset` on every side; none when that leaves a negative size.
std::optional<QRectF> insetRect(const QRectF &rect, double inset);
