#pragma once
#include <QRectF>

// Rectangles with a negative width or height are standardised first, so a
// rectangle dragged up or left behaves like one dragged down and right.
QRectF standardized(const QRectF &r);
QRectF clampRect(const QRectF &rect, const QRectF &bounds);
QRectF fitRectToAspect(const QRectF &rect, double ratio);
QRectF snapRectToPixelGrid(const QRectF &rect, double step);
