#include "modules/media/recording/FrameConverterFfmpeg.h"

extern "C" {
#include <libavutil/buffer.h>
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
SwsContext *makeContext(int width, int height, QSize target, int threads)
{
    SwsContext *sws = sws_alloc_context();
    if (!sws) return nullptr;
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

// A changed pixel changes the colour samples around it too: a colour sample
// averages over the rows and columns next to its own two.
constexpr int kColourReach = 2;
// Around each changed band the converter sees some more of the picture, so
// its filters find the neighbours they find in a whole conversion; the
// copied part leaves these out.
constexpr int kMarginRows = 8;
constexpr int kMarginColumns = 16;
// Bands together larger than this share of the picture: converted whole.
constexpr double kWholeShare = 0.6;
constexpr size_t kKeptContexts = 8;

void keepPixels(void *, uint8_t *) {}

// swscale's frame interface takes a reference to its source, and a source
// that only points at pixels is first copied whole into a new buffer: a
// frame's worth of memory written and, with large allocations mapped afresh,
// faulted in on every frame. A reference that frees nothing lets it read the
// picture where it lies; it is dropped again before the call returns.
class PixelsView {
public:
    PixelsView(AVFrame *frame, const uint8_t *bgrx, int stride, int height) : m_frame(frame)
    {
        m_frame->buf[0] = av_buffer_create(const_cast<uint8_t *>(bgrx), static_cast<size_t>(stride) * height, keepPixels,
                                           nullptr, AV_BUFFER_FLAG_READONLY);
    }
    ~PixelsView() { av_buffer_unref(&m_frame->buf[0]); }
    PixelsView(const PixelsView &) = delete;
    PixelsView &operator=(const PixelsView &) = delete;
    bool ok() const { return m_frame->buf[0] != nullptr; }

private:
    AVFrame *m_frame;
};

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

FrameConverterFfmpeg::~FrameConverterFfmpeg()
{
    sws_freeContext(m_sws);
    for (auto &b : m_bands) {
        sws_freeContext(b.sws);
        av_frame_free(&b.yuv);
    }
    av_frame_free(&m_source);
    av_frame_free(&m_target);
}

bool FrameConverterFfmpeg::prepare(int width, int height, QSize target)
{
    if (m_sws && width == m_srcW && height == m_srcH && target.width() == m_dstW && target.height() == m_dstH) return true;
    sws_freeContext(m_sws);
    m_sws = makeContext(width, height, target, static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u)));
    if (!m_sws) return false;
    m_srcW = width;
    m_srcH = height;
    m_dstW = target.width();
    m_dstH = target.height();
    if (!m_source) m_source = av_frame_alloc();
    return m_source != nullptr;
}

FrameConverterFfmpeg::Band *FrameConverterFfmpeg::bandContext(QSize size)
{
    ++m_bandUse;
    for (auto &b : m_bands)
        if (b.size == size) {
            b.lastUse = m_bandUse;
            return &b;
        }
    if (m_bands.size() >= kKeptContexts) {
        auto oldest = std::min_element(m_bands.begin(), m_bands.end(),
                                       [](const Band &a, const Band &b) { return a.lastUse < b.lastUse; });
        sws_freeContext(oldest->sws);
        av_frame_free(&oldest->yuv);
        m_bands.erase(oldest);
    }
    // One thread: bands are small, and a context of several threads keeps
    // them all.
    Band band{size, makeContext(size.width(), size.height(), size, 1), allocateYuvFrame(size.width(), size.height()),
              m_bandUse};
    if (!band.sws || !band.yuv) {
        sws_freeContext(band.sws);
        av_frame_free(&band.yuv);
        return nullptr;
    }
    m_bands.push_back(band);
    return &m_bands.back();
}

bool FrameConverterFfmpeg::convert(const uint8_t *bgrx, int stride, int width, int height, AVFrame *yuv)
{
    if (!bgrx || !yuv || width <= 0 || height <= 0) return false;
    const QRect rect = fittedRect(QSize(width, height), QSize(yuv->width, yuv->height));
    if (!prepare(width, height, rect.size())) return false;
    m_source->format = AV_PIX_FMT_BGR0;
    m_source->width = width;
    m_source->height = height;
    m_source->data[0] = const_cast<uint8_t *>(bgrx);
    m_source->linesize[0] = stride;
    const PixelsView view(m_source, bgrx, stride, height);
    if (!view.ok()) return false;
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

bool FrameConverterFfmpeg::convertChanges(const uint8_t *bgrx, int stride, int width, int height,
                                    const std::vector<QRect> &changes, AVFrame *yuv)
{
    if (!bgrx || !yuv || width <= 0 || height <= 0) return false;
    // Scaled or fitted pictures and odd sizes go whole.
    if (width != yuv->width || height != yuv->height || width % 2 || height % 2)
        return convert(bgrx, stride, width, height, yuv);
    // What the changes reach, on even rows and columns so a colour sample is
    // never half converted, joined into bands of rows.
    std::vector<QRect> reach;
    reach.reserve(changes.size());
    const QRect whole(0, 0, width, height);
    for (const QRect &c : changes) {
        const QRect r = c.intersected(whole);
        if (r.isEmpty()) continue;
        const int top = std::max(0, (r.top() - kColourReach) & ~1);
        const int bottom = std::min(height, (r.bottom() + 1 + kColourReach + 1) & ~1);
        const int left = std::max(0, (r.left() - kColourReach) & ~1);
        const int right = std::min(width, (r.right() + 1 + kColourReach + 1) & ~1);
        reach.push_back(QRect(left, top, right - left, bottom - top));
    }
    std::sort(reach.begin(), reach.end(), [](const QRect &a, const QRect &b) { return a.top() < b.top(); });
    std::vector<QRect> bands;
    for (const QRect &r : reach) {
        if (!bands.empty() && r.top() <= bands.back().bottom())
            bands.back() |= r;
        else
            bands.push_back(r);
    }
    double area = 0;
    for (const QRect &b : bands) area += double(b.width()) * b.height();
    if (area > kWholeShare * width * height) return convert(bgrx, stride, width, height, yuv);

    if (!m_source) m_source = av_frame_alloc();
    if (!m_source) return false;
    const PixelsView view(m_source, bgrx, stride, height);
    if (!view.ok()) return false;
    for (const QRect &b : bands) {
        const int wx = std::max(0, b.left() - kMarginColumns) & ~15;
        const int wy = std::max(0, b.top() - kMarginRows) & ~1;
        const int wr = std::min(width, b.right() + 1 + kMarginColumns);
        const int wb = std::min(height, b.bottom() + 1 + kMarginRows);
        Band *band = bandContext(QSize(wr - wx, wb - wy));
        if (!band) return false;
        m_source->format = AV_PIX_FMT_BGR0;
        m_source->width = wr - wx;
        m_source->height = wb - wy;
        m_source->linesize[0] = stride;
        m_source->data[0] = const_cast<uint8_t *>(bgrx) + static_cast<ptrdiff_t>(wy) * stride + static_cast<ptrdiff_t>(wx) * 4;
        if (sws_scale_frame(band->sws, band->yuv, m_source) < 0) return false;
        for (int plane = 0; plane < 3; ++plane) {
            const int shift = plane == 0 ? 0 : 1;
            const int left = b.left() >> shift, bytes = b.width() >> shift;
            for (int y = b.top() >> shift; y < (b.bottom() + 1) >> shift; ++y)
                std::memcpy(yuv->data[plane] + static_cast<ptrdiff_t>(y) * yuv->linesize[plane] + left,
                            band->yuv->data[plane] + static_cast<ptrdiff_t>(y - (wy >> shift)) * band->yuv->linesize[plane] +
                                (left - (wx >> shift)),
                            static_cast<size_t>(bytes));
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

QSize AvEncoderFrame::size() const { return m_frame ? QSize(m_frame->width, m_frame->height) : QSize(); }
