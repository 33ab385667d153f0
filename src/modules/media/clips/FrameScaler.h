#pragma once

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <cstdint>

struct SwsContext;

// A libswscale converter kept for as long as its sizes and formats stay the
// same, working in slices on several threads (a 1080p conversion on one
// thread costs more than the drawing around it).
class FrameScaler {
public:
    FrameScaler() = default;
    ~FrameScaler();
    FrameScaler(const FrameScaler &) = delete;
    FrameScaler &operator=(const FrameScaler &) = delete;

    bool scale(const uint8_t *const source[], const int sourceStride[], int sourceWidth, int sourceHeight,
               AVPixelFormat sourceFormat, uint8_t *const target[], const int targetStride[], int targetWidth,
               int targetHeight, AVPixelFormat targetFormat);

private:
    SwsContext *m_context = nullptr;
    int m_key[6] = {};
};
