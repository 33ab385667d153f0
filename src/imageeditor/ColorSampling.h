#pragma once
#include "annotation/AnnotationPrimitives.h"

#include <QImage>
#include <QPointF>
#include <optional>

// The colour of the image's pixel under a point (image pixels, top-left
// origin), read premultiplied and reported opaque; none off the image.
std::optional<RGBAColor> sampleImageColor(const QImage &image, const QPointF &point);
