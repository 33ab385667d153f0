/*
 * Converts pictures between sizes and pixel formats, rebuilding the swscale context only when one
 * of the six values in m_key changes. The caller owns both buffers and supplies their strides.
 */
#include "modules/media/clips/FrameScaler.h"

#include <QThread>
#include <algorithm>

extern "C" {
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

FrameScaler::~FrameScaler() { sws_freeContext(m_context); }

bool FrameScaler::scale(const uint8_t *const source[], const int sourceStride[], int sourceWidth, int sourceHeight,
                        AVPixelFormat sourceFormat, uint8_t *const target[], const int targetStride[], int targetWidth,
                        int targetHeight, AVPixelFormat targetFormat)
{
    const int key[6] = {sourceWidth, sourceHeight, int(sourceFormat), targetWidth, targetHeight, int(targetFormat)};
    if (!m_context || !std::equal(key, key + 6, m_key)) {
        sws_freeContext(m_context);
        m_context = sws_alloc_context();
        if (!m_context) return false;
        av_opt_set_int(m_context, "srcw", sourceWidth, 0);
        av_opt_set_int(m_context, "srch", sourceHeight, 0);
        av_opt_set_int(m_context, "src_format", sourceFormat, 0);
        av_opt_set_int(m_context, "dstw", targetWidth, 0);
        av_opt_set_int(m_context, "dsth", targetHeight, 0);
        av_opt_set_int(m_context, "dst_format", targetFormat, 0);
        av_opt_set_int(m_context, "sws_flags", SWS_BILINEAR, 0);
        av_opt_set_int(m_context, "threads", std::clamp(QThread::idealThreadCount(), 1, 8), 0);
        if (sws_init_context(m_context, nullptr, nullptr) < 0) {
            sws_freeContext(m_context);
            m_context = nullptr;
            return false;
        }
        // The key is stored only after a successful init. A failure leaves m_context null, so the
        // next call builds a new context whatever the key says.
        std::copy(key, key + 6, m_key);
    }
    // sws_scale() returns the number of rows written, so 0 or a negative error code counts as
    // failure.
    return sws_scale(m_context, source, sourceStride, 0, sourceHeight, target, targetStride) > 0;
}
