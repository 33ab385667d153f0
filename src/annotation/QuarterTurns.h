#pragma once
#include "annotation/AnnotationElement.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <optional>

// Turning an image and its annotations by quarter turns. W and H are the
// pixel size before the turn; clockwise maps (x, y) to (H − y, x),
// counter-clockwise to (y, W − x).

// Turns clockwise by (turns mod 4) quarter turns; 0 mod 4 returns the very
// same image. None when a step fails.
std::optional<QImage> rotateImageQuarterTurns(const QImage &image, int turns);
std::optional<QImage> rotateImageQuarterTurn(const QImage &image, bool clockwise);

QPointF rotatePointQuarterTurn(const QPointF &p, bool clockwise, double W, double H);
QRectF rotateRectQuarterTurn(const QRectF &rect, bool clockwise, double W, double H);
// Same length and order; ids, colours and widths kept.
QList<AnnotationElement> rotateElementsQuarterTurn(const QList<AnnotationElement> &elements, bool clockwise, double W,
                                                   double H);
