#pragma once
#include <QRect>
#include <cstdint>
#include <vector>

class EncoderFrame;

// Converts (and scales) 32-bit BGRX pictures into the encoder's frames. A
// picture whose proportions differ from the frame's (a window resized while
// it is recorded) is fitted in with black bars, never stretched.
class PictureConverter {
public:
    virtual ~PictureConverter() = default;
    virtual bool convert(const uint8_t *bgrx, int stride, int width, int height, EncoderFrame &frame) = 0;
    // Brings `frame`, which holds the conversion of the picture before, up
    // to date with a picture that differs from it only in `changes` (picture
    // pixels); the frame ends up the same, byte for byte, as a whole
    // conversion would make it.
    virtual bool convertChanges(const uint8_t *bgrx, int stride, int width, int height,
                                const std::vector<QRect> &changes, EncoderFrame &frame) = 0;
};
