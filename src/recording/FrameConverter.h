#pragma once
#include <cstdint>

struct AVFrame;
struct SwsContext;

// Converts (and scales) 32-bit BGRX pictures into the encoder's YUV 4:2:0
// frames, on several threads.
class FrameConverter {
public:
    FrameConverter() = default;
    ~FrameConverter();
    FrameConverter(const FrameConverter &) = delete;
    FrameConverter &operator=(const FrameConverter &) = delete;

    bool convert(const uint8_t *bgrx, int stride, int width, int height, AVFrame *yuv);

private:
    SwsContext *m_sws = nullptr;
    AVFrame *m_source = nullptr;
    int m_srcW = 0, m_srcH = 0, m_dstW = 0, m_dstH = 0;
};

// A YUV 4:2:0 frame with its own buffers, or nullptr.
AVFrame *allocateYuvFrame(int width, int height);
void freeFrame(AVFrame *frame);
