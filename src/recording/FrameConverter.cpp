#include "recording/FrameConverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <thread>

FrameConverter::~FrameConverter()
{
    sws_freeContext(m_sws);
    av_frame_free(&m_source);
}

bool FrameConverter::convert(const uint8_t *bgrx, int stride, int width, int height, AVFrame *yuv)
{
    if (!bgrx || !yuv || width <= 0 || height <= 0) return false;
    if (!m_sws || width != m_srcW || height != m_srcH || yuv->width != m_dstW || yuv->height != m_dstH) {
        sws_freeContext(m_sws);
        m_sws = sws_alloc_context();
        if (!m_sws) return false;
        const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
        av_opt_set_int(m_sws, "srcw", width, 0);
        av_opt_set_int(m_sws, "srch", height, 0);
        av_opt_set_int(m_sws, "src_format", AV_PIX_FMT_BGR0, 0);
        av_opt_set_int(m_sws, "dstw", yuv->width, 0);
        av_opt_set_int(m_sws, "dsth", yuv->height, 0);
        av_opt_set_int(m_sws, "dst_format", AV_PIX_FMT_YUV420P, 0);
        av_opt_set_int(m_sws, "sws_flags", SWS_BILINEAR, 0);
        av_opt_set_int(m_sws, "threads", threads, 0);
        if (sws_init_context(m_sws, nullptr, nullptr) < 0) {
            sws_freeContext(m_sws);
            m_sws = nullptr;
            return false;
        }
        m_srcW = width;
        m_srcH = height;
        m_dstW = yuv->width;
        m_dstH = yuv->height;
        if (!m_source) m_source = av_frame_alloc();
    }
    m_source->format = AV_PIX_FMT_BGR0;
    m_source->width = width;
    m_source->height = height;
    m_source->data[0] = const_cast<uint8_t *>(bgrx);
    m_source->linesize[0] = stride;
    return sws_scale_frame(m_sws, yuv, m_source) >= 0;
}

AVFrame *allocateYuvFrame(int width, int height)
{
    AVFrame *f = av_frame_alloc();
    if (!f) return nullptr;
    f->format = AV_PIX_FMT_YUV420P;
    f->width = width;
    f->height = height;
    if (av_frame_get_buffer(f, 0) < 0) av_frame_free(&f);
    return f;
}

void freeFrame(AVFrame *frame) { av_frame_free(&frame); }
