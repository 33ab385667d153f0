#pragma once
#include <QPoint>
#include <cstdint>
#include <vector>

// The pointer as the user sees it: its picture (premultiplied ARGB, one
// uint32 per pixel, rows of `width`) and where its top-left corner lies in
// root pixels (the hot spot already taken off).
struct PointerImage {
    QPoint topLeft;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// Reads the current pointer image for drawing it into recorded frames. One
// source belongs to one thread.
class PointerImageSource {
public:
    virtual ~PointerImageSource() = default;
    // False when the display server can't hand out the pointer's picture.
    virtual bool isAvailable() = 0;
    // Fills `into` (reusing its buffer); false when no picture could be read.
    virtual bool read(PointerImage &into) = 0;
};
