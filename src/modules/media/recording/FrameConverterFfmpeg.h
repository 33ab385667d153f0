#pragma once
#include "modules/media/api/PictureConverter.h"
#include "modules/media/api/RecordingWriter.h"

#include <QRect>
#include <QSize>
#include <cstdint>
#include <vector>

struct AVFrame;
struct SwsContext;

// Where a picture of `source` size goes in a frame of `target` size: as
// large as fits with its proportions kept, centred (on even pixels, which
// the encoder's half-size colour planes need). A picture within a pixel or
// two of the frame's own proportions (the even rounding and the size cap of
// the recording's first picture) fills the whole frame.
QRect fittedRect(QSize source, QSize target);

// A YUV 4:2:0 frame with its own buffers, or nullptr.
AVFrame *allocateYuvFrame(int width, int height);
void freeFrame(AVFrame *frame);

// The module's encoder frame: an AVFrame it owns.
class AvEncoderFrame final : public EncoderFrame {
public:
    explicit AvEncoderFrame(AVFrame *frame) : m_frame(frame) {}
    ~AvEncoderFrame() override { freeFrame(m_frame); }
    AvEncoderFrame(const AvEncoderFrame &) = delete;
    AvEncoderFrame &operator=(const AvEncoderFrame &) = delete;
    QSize size() const override;
    AVFrame *get() const { return m_frame; }
    // Every EncoderFrame the recorder holds was made by this module.
    static AVFrame *of(EncoderFrame &frame) { return static_cast<AvEncoderFrame &>(frame).m_frame; }

private:
    AVFrame *m_frame;
};

// Converts (and scales) 32-bit BGRX pictures into the encoder's YUV 4:2:0
// frames with swscale, on several threads.
class FrameConverterFfmpeg final : public PictureConverter {
public:
    FrameConverterFfmpeg() = default;
    ~FrameConverterFfmpeg() override;
    FrameConverterFfmpeg(const FrameConverterFfmpeg &) = delete;
    FrameConverterFfmpeg &operator=(const FrameConverterFfmpeg &) = delete;

    bool convert(const uint8_t *bgrx, int stride, int width, int height, EncoderFrame &frame) override
    {
        return convert(bgrx, stride, width, height, AvEncoderFrame::of(frame));
    }
    bool convertChanges(const uint8_t *bgrx, int stride, int width, int height, const std::vector<QRect> &changes,
                        EncoderFrame &frame) override
    {
        return convertChanges(bgrx, stride, width, height, changes, AvEncoderFrame::of(frame));
    }

    bool convert(const uint8_t *bgrx, int stride, int width, int height, AVFrame *yuv);
    // Only around `changes` is converted again; a picture of another size
    // than the frame is converted whole.
    bool convertChanges(const uint8_t *bgrx, int stride, int width, int height, const std::vector<QRect> &changes,
                        AVFrame *yuv);

private:
    bool prepare(int width, int height, QSize target);
    struct Band {
        QSize size;
        SwsContext *sws = nullptr;
        AVFrame *yuv = nullptr;
        uint64_t lastUse = 0;
    };
    Band *bandContext(QSize size);

    SwsContext *m_sws = nullptr;
    AVFrame *m_source = nullptr;
    AVFrame *m_target = nullptr;  // a view of the part of the frame the picture fills
    int m_srcW = 0, m_srcH = 0, m_dstW = 0, m_dstH = 0;
    // The contexts of the last few band sizes: a terminal or a clock changes
    // the same place frame after frame.
    std::vector<Band> m_bands;
    uint64_t m_bandUse = 0;
};
