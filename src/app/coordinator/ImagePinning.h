#pragma once
#include <QImage>

// Floats images on the screen.
class ImagePinning {
public:
    virtual ~ImagePinning() = default;
    virtual void pin(const QImage &image, double scale) = 0;
};
