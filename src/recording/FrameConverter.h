#pragma once
#include "platform/ScreenDamage.h"

#include <QRect>
#include <QSize>
#include <cstdint>

struct AVFrame;
struct SwsContext;

// Where a picture of `source` size goes in a frame of `target` size: as
// large as fits with its proportions kept, centred (on even pixels, which
// the encoder's half-size colour planes need). A picture within a pixel or
// two of the frame's own proportions (the even rounding and the size cap of
// the recording's first picture) fills the whole frame.
QRect fittedRect(QSize source, QSize target);

// Converts (and scales) 32-bit BGRX pictures into the encoder's YUV 4:2:0
// frames, on several threads. A picture whose proportions differ from the
// frame's (a window resized while it is recorded) is fitted in with black
// bars, never stretched.
class FrameConverter {
public:
    FrameConverter() = default;
    ~FrameConverter();
    FrameConverter(const FrameConverter &) = delete;
    FrameConverter &operator=(const FrameConverter &) = delete;

    bool convert(const uint8_t *bgrx, int stride, int width, int height, AVFrame *yuv);
    // Brings `yuv`, which holds the conversion of the picture before, up to
    // date with a picture that differs from it only in `rows`: those rows
    // are converted again, and the frame ends up the same, byte for byte, as
    // a whole conversion would make it. A picture of another size than the
    // frame is converted whole.
    bool convertRows(const uint8_t *bgrx, int stride, int width, int height, const std::vector<RowSpan> &rows,
                     AVFrame *yuv);

private:
    bool prepare(int width, int height, QSize target);
    bool prepareBand(int width);


    SwsContext *m_sws = nullptr;
    AVFrame *m_source = nullptr;
    AVFrame *m_target = nullptr;  // a view of the part of the frame the picture fills
    int m_srcW = 0, m_srcH = 0, m_dstW = 0, m_dstH = 0;
    // Rows are converted in bands of a fixed height, each with some rows
    // around it so the colour planes' filter sees what it sees in a whole
    // conversion; one context serves every band.
    SwsContext *m_bandSws = nullptr;
    AVFrame *m_band = nullptr;
    int m_bandW = 0;
};

// A YUV 4:2:0 frame with its own buffers, or nullptr.
AVFrame *allocateYuvFrame(int width, int height);
void freeFrame(AVFrame *frame);
