#include "platform/ScreenDamage.h"
#include "recording/FrameConverter.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <QImage>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(RowSpans, AreClampedSortedAndJoined)
{
    struct Case {
        std::vector<RowSpan> in;
        int height, gap;
        std::vector<RowSpan> expected;
    } cases[] = {
        {{}, 100, 0, {}},
        {{{10, 20}, {0, 5}}, 100, 0, {{0, 5}, {10, 20}}},
        {{{10, 20}, {20, 30}}, 100, 0, {{10, 30}}},               // touching
        {{{10, 20}, {15, 18}}, 100, 0, {{10, 20}}},               // inside another
        {{{10, 20}, {30, 40}}, 100, 10, {{10, 40}}},              // within the gap
        {{{10, 20}, {31, 40}}, 100, 10, {{10, 20}, {31, 40}}},    // just beyond it
        {{{-8, 4}, {96, 130}, {50, 50}}, 100, 0, {{0, 4}, {96, 100}}},  // clamped; empty dropped
        {{{120, 130}}, 100, 0, {}},
    };
    for (const auto &c : cases) EXPECT_EQ(mergeRowSpans(c.in, c.height, c.gap), c.expected);
}

// A picture of noise: every row differs from its neighbours, so a colour row
// averaged over the wrong neighbours shows.
QImage noise(QSize size, quint32 seed)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) row[x] = 0xFF000000u | (rng.generate() & 0xFFFFFFu);
    }
    return image;
}

struct Frame {
    AVFrame *f;
    explicit Frame(QSize s) : f(allocateYuvFrame(s.width(), s.height())) {}
    ~Frame() { freeFrame(f); }
    Frame(const Frame &) = delete;
    Frame &operator=(const Frame &) = delete;
};

// The first row of a plane where two frames differ, or -1.
int firstDifferingRow(const AVFrame *a, const AVFrame *b, int plane)
{
    const int rows = plane == 0 ? a->height : (a->height + 1) / 2;
    const int bytes = plane == 0 ? a->width : (a->width + 1) / 2;
    for (int y = 0; y < rows; ++y)
        if (std::memcmp(a->data[plane] + y * a->linesize[plane], b->data[plane] + y * b->linesize[plane],
                        static_cast<size_t>(bytes)) != 0)
            return y;
    return -1;
}

// The frame brought up to date row by row equals the whole conversion of the
// new picture exactly: no stale row, no seam at a band's edge, whatever rows
// changed.
TEST(FrameConverterRows, UpdatedRowsGiveTheSameFrameAsAWholeConversion)
{
    struct Case {
        const char *what;
        QSize size;
        std::vector<RowSpan> changed;
    } cases[] = {
        {"one row in the middle", {640, 400}, {{201, 202}}},
        {"odd edges", {640, 400}, {{37, 93}}},
        {"across a band's end", {640, 400}, {{60, 70}}},
        {"the first rows", {640, 400}, {{0, 3}}},
        {"the last rows", {640, 400}, {{397, 400}}},
        {"several spans", {640, 400}, {{5, 9}, {150, 151}, {230, 390}}},
        {"the whole picture", {640, 400}, {{0, 400}}},
        {"odd width", {642, 330}, {{99, 180}}},
        {"full HD, a terminal's rows", {1920, 1080}, {{700, 1041}}},
    };
    FrameConverter converter;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QImage before = noise(c.size, 1);
        const QImage after = [&] {
            QImage changed = before.copy();
            const QImage other = noise(c.size, 2);
            for (const auto &span : c.changed)
                for (int y = span.top; y < span.bottom; ++y)
                    std::memcpy(changed.scanLine(y), other.constScanLine(y), static_cast<size_t>(changed.bytesPerLine()));
            return changed;
        }();
        Frame kept(c.size), whole(c.size);
        ASSERT_TRUE(converter.convert(before.constBits(), int(before.bytesPerLine()), c.size.width(), c.size.height(), kept.f));
        ASSERT_TRUE(converter.convertRows(after.constBits(), int(after.bytesPerLine()), c.size.width(), c.size.height(),
                                          c.changed, kept.f));
        ASSERT_TRUE(converter.convert(after.constBits(), int(after.bytesPerLine()), c.size.width(), c.size.height(), whole.f));
        for (int plane = 0; plane < 3; ++plane) EXPECT_EQ(firstDifferingRow(kept.f, whole.f, plane), -1) << "plane " << plane;
    }
}

// A picture that is not the frame's size (scaled, or fitted between bars) is
// converted whole, whatever rows are said to have changed.
TEST(FrameConverterRows, APictureOfAnotherSizeIsConvertedWhole)
{
    const QSize frameSize(640, 400);
    for (const QSize pictureSize : {QSize(1280, 800), QSize(800, 400)}) {
        FrameConverter converter;
        const QImage before = noise(pictureSize, 3), after = noise(pictureSize, 4);
        Frame kept(frameSize), whole(frameSize);
        ASSERT_TRUE(converter.convert(before.constBits(), int(before.bytesPerLine()), pictureSize.width(),
                                      pictureSize.height(), kept.f));
        ASSERT_TRUE(converter.convertRows(after.constBits(), int(after.bytesPerLine()), pictureSize.width(),
                                          pictureSize.height(), {{10, 12}}, kept.f));
        ASSERT_TRUE(converter.convert(after.constBits(), int(after.bytesPerLine()), pictureSize.width(),
                                      pictureSize.height(), whole.f));
        for (int plane = 0; plane < 3; ++plane) EXPECT_EQ(firstDifferingRow(kept.f, whole.f, plane), -1) << "plane " << plane;
    }
}

}  // namespace
