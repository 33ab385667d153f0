#pragma once
#include <QRect>
#include <QSize>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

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
    // date with a picture that differs from it only in `changes` (picture
    // pixels): only around them is converted again, and the frame ends up
    // the same, byte for byte, as a whole conversion would make it. A
    // picture of another size than the frame is converted whole.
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

// The changes of a recording's pictures, numbered one after another, for
// frames that are filled again and again: a frame that holds the conversion
// of picture n needs converting again only where pictures after n changed.
class ChangeHistory {
public:
    // Records the changes of the next picture.
    void add(const std::vector<QRect> &changes);
    // The number of the last picture added (0 before the first).
    uint64_t current() const { return m_current; }
    // Where the pictures after `version` up to the current one changed;
    // none when that is no longer known (or `version` is 0): the frame is
    // then converted whole.
    std::optional<std::vector<QRect>> since(uint64_t version) const;

private:
    static constexpr size_t kKept = 16;
    uint64_t m_current = 0;
    std::deque<std::vector<QRect>> m_changes;  // of pictures m_current - size + 1 … m_current
};

// A YUV 4:2:0 frame with its own buffers, or nullptr.
AVFrame *allocateYuvFrame(int width, int height);
void freeFrame(AVFrame *frame);
