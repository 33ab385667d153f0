#include "recording/FrameConverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

constexpr int kSnapPixels = 2;

// Limited-range black, as the encoder's colour conversion writes it.
void fillBlack(AVFrame *yuv)
{
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? yuv->height : (yuv->height + 1) / 2;
        const int bytes = plane == 0 ? yuv->width : (yuv->width + 1) / 2;
        for (int y = 0; y < rows; ++y) std::memset(yuv->data[plane] + y * yuv->linesize[plane], plane == 0 ? 16 : 128, bytes);
    }
}

// The same conversion for the whole picture and for a band of it.
SwsContext *makeContext(int width, int height, QSize target)
{
    SwsContext *sws = sws_alloc_context();
    if (!sws) return nullptr;
    const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
    av_opt_set_int(sws, "srcw", width, 0);
    av_opt_set_int(sws, "srch", height, 0);
    av_opt_set_int(sws, "src_format", AV_PIX_FMT_BGR0, 0);
    av_opt_set_int(sws, "dstw", target.width(), 0);
    av_opt_set_int(sws, "dsth", target.height(), 0);
    av_opt_set_int(sws, "dst_format", AV_PIX_FMT_YUV420P, 0);
    av_opt_set_int(sws, "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_int(sws, "threads", threads, 0);
    if (sws_init_context(sws, nullptr, nullptr) < 0) {
        sws_freeContext(sws);
        return nullptr;
    }
    return sws;
}

// A band converts kBandRows rows with kBandMargin rows above and below: the
// half-height colour planes average over neighbouring rows, and a band cut
// off at its own edge would see a different neighbour than the whole
// picture does. Everything stays on even rows, where the colour rows start.
constexpr int kBandRows = 64;
constexpr int kBandMargin = 8;
constexpr int kBandWindow = kBandRows + 2 * kBandMargin;
constexpr int kColourReach = 2;

}  // namespace

QRect fittedRect(QSize source, QSize target)
{
    const QRect whole(QPoint(0, 0), target);
    if (source.isEmpty() || target.isEmpty()) return whole;
    const double scale = std::min(double(target.width()) / source.width(), double(target.height()) / source.height());
    const double w = source.width() * scale, h = source.height() * scale;
    if (std::abs(w - target.width()) <= kSnapPixels && std::abs(h - target.height()) <= kSnapPixels) return whole;
    const int cw = std::clamp(static_cast<int>(std::lround(w / 2)) * 2, 2, target.width());
    const int ch = std::clamp(static_cast<int>(std::lround(h / 2)) * 2, 2, target.height());
    const int x = (target.width() - cw) / 2 & ~1;
    const int y = (target.height() - ch) / 2 & ~1;
    return QRect(x, y, cw, ch);
}

FrameConverter::~FrameConverter()
{
    sws_freeContext(m_sws);
    sws_freeContext(m_bandSws);
    av_frame_free(&m_band);
    av_frame_free(&m_source);
    av_frame_free(&m_target);
}

bool FrameConverter::prepare(int width, int height, QSize target)
{
    if (m_sws && width == m_srcW && height == m_srcH && target.width() == m_dstW && target.height() == m_dstH) return true;
    sws_freeContext(m_sws);
    m_sws = makeContext(width, height, target);
    if (!m_sws) return false;
    m_srcW = width;
    m_srcH = height;
    m_dstW = target.width();
    m_dstH = target.height();
    if (!m_source) m_source = av_frame_alloc();
    return m_source != nullptr;
}

bool FrameConverter::prepareBand(int width)
{
    if (m_bandSws && m_band && width == m_bandW) return true;
    sws_freeContext(m_bandSws);
    av_frame_free(&m_band);
    m_bandSws = makeContext(width, kBandWindow, QSize(width, kBandWindow));
    m_band = allocateYuvFrame(width, kBandWindow);
    if (!m_source) m_source = av_frame_alloc();
    m_bandW = width;
    return m_bandSws && m_band && m_source;
}

bool FrameConverter::convert(const uint8_t *bgrx, int stride, int width, int height, AVFrame *yuv)
{
    if (!bgrx || !yuv || width <= 0 || height <= 0) return false;
    const QRect rect = fittedRect(QSize(width, height), QSize(yuv->width, yuv->height));
    if (!prepare(width, height, rect.size())) return false;
    m_source->format = AV_PIX_FMT_BGR0;
    m_source->width = width;
    m_source->height = height;
    m_source->data[0] = const_cast<uint8_t *>(bgrx);
    m_source->linesize[0] = stride;
    if (rect.size() == QSize(yuv->width, yuv->height)) return sws_scale_frame(m_sws, yuv, m_source) >= 0;

    // The bars, then the picture into its part of the frame through a view
    // that shares the frame's buffers.
    fillBlack(yuv);
    if (!m_target) m_target = av_frame_alloc();
    if (!m_target || av_frame_ref(m_target, yuv) < 0) return false;
    m_target->width = rect.width();
    m_target->height = rect.height();
    m_target->data[0] += rect.y() * m_target->linesize[0] + rect.x();
    for (int plane = 1; plane < 3; ++plane) m_target->data[plane] += rect.y() / 2 * m_target->linesize[plane] + rect.x() / 2;
    const bool ok = sws_scale_frame(m_sws, m_target, m_source) >= 0;
    av_frame_unref(m_target);
    return ok;
}

bool FrameConverter::convertRows(const uint8_t *bgrx, int stride, int width, int height,
                                 const std::vector<RowSpan> &rows, AVFrame *yuv)
{
    if (!bgrx || !yuv || width <= 0 || height <= 0) return false;
    // Scaled or fitted pictures, odd heights and pictures hardly taller than
    // a band go whole.
    if (width != yuv->width || height != yuv->height || height % 2 || height < 2 * kBandWindow)
        return convert(bgrx, stride, width, height, yuv);
    if (!prepareBand(width)) return false;
    // A colour row averages over the rows next to its own two, so a changed
    // row changes the colour rows around it as well; and spans start on even
    // rows, so a colour row is never half converted.
    std::vector<RowSpan> spans;
    spans.reserve(rows.size());
    for (const auto &r : rows) spans.push_back({(r.top - kColourReach) & ~1, (r.bottom + kColourReach + 1) & ~1});
    spans = mergeRowSpans(std::move(spans), height);
    m_source->format = AV_PIX_FMT_BGR0;
    m_source->width = width;
    m_source->height = kBandWindow;
    m_source->linesize[0] = stride;
    for (const auto &span : spans) {
        for (int top = span.top; top < span.bottom; top += kBandRows) {
            const int bottom = std::min(top + kBandRows, span.bottom);
            const int window = std::clamp(top - kBandMargin, 0, height - kBandWindow) & ~1;
            m_source->data[0] = const_cast<uint8_t *>(bgrx) + static_cast<ptrdiff_t>(window) * stride;
            if (sws_scale_frame(m_bandSws, m_band, m_source) < 0) return false;
            for (int plane = 0; plane < 3; ++plane) {
                const int shift = plane == 0 ? 0 : 1;
                const int bytes = plane == 0 ? width : (width + 1) / 2;
                for (int y = top >> shift; y < bottom >> shift; ++y)
                    std::memcpy(yuv->data[plane] + static_cast<ptrdiff_t>(y) * yuv->linesize[plane],
                                m_band->data[plane] + static_cast<ptrdiff_t>(y - (window >> shift)) * m_band->linesize[plane],
                                static_cast<size_t>(bytes));
            }
        }
    }
    return true;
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
