#pragma once
#include <QImage>

// The two redaction filters. Both treat the image as extended without bound
// by repeating its edge pixels, and return an image of the same size, so the
// edges of a patch never fade. Results are premultiplied ARGB32.
namespace ImageFilters {

// A Gaussian blur with standard deviation `sigma` pixels, computed as three
// successive box blurs whose combined variance matches sigma², which keeps
// the cost per pixel independent of the radius.
QImage gaussianBlurred(const QImage &image, double sigma);

// A mosaic of `blockSize` × `blockSize` cells laid from the top-left corner,
// each cell the average of the pixels it covers.
QImage pixellated(const QImage &image, int blockSize);

}  // namespace ImageFilters
