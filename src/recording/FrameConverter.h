#pragma once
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

private:
    bool prepare(int width, int height, QSize target);

    SwsContext *m_sws = nullptr;
    AVFrame *m_source = nullptr;
    AVFrame *m_target = nullptr;  // a view of the part of the frame the picture fills
    int m_srcW = 0, m_srcH = 0, m_dstW = 0, m_dstH = 0;
};

// A YUV 4:2:0 frame with its own buffers, or nullptr.
AVFrame *allocateYuvFrame(int width, int height);
void freeFrame(AVFrame *frame);
