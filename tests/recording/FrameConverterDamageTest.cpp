#include "platform/ScreenDamage.h"
#include "modules/media/recording/FrameConverterFfmpeg.h"
#include "recording/ChangeHistory.h"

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

// A frame filled from picture n is converted again where pictures n+1 … now
// changed, and whole when that is no longer known.
TEST(ChangeHistory, GivesTheChangesSinceAFrameWasFilled)
{
    ChangeHistory history;
    EXPECT_FALSE(history.since(0));
    std::vector<QRect> added;
    for (int i = 1; i <= 20; ++i) {
        added.push_back(QRect(i, i, 1, 1));
        history.add({added.back()});
    }
    EXPECT_EQ(history.current(), 20u);
    struct Case {
        uint64_t version;
        std::optional<std::vector<QRect>> expected;
    } cases[] = {
        {20, std::vector<QRect>{}},                          // up to date
        {19, std::vector<QRect>{added[19]}},                 // one picture behind
        {17, std::vector<QRect>{added[17], added[18], added[19]}},
        {4, std::vector<QRect>(added.begin() + 4, added.end())},  // as far back as is kept
        {3, std::nullopt},                                   // further: whole
        {0, std::nullopt},                                   // never filled
        {21, std::nullopt},                                  // not a picture yet
    };
    for (const auto &c : cases) EXPECT_EQ(history.since(c.version), c.expected) << "since " << c.version;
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

// The frame brought up to date around the changes equals the whole
// conversion of the new picture exactly: no stale row or column, no seam
// where a converted band meets the rest, wherever the changes lie.
TEST(FrameConverterChanges, UpdatedChangesGiveTheSameFrameAsAWholeConversion)
{
    struct Case {
        const char *what;
        QSize size;
        std::vector<QRect> changed;
    } cases[] = {
        {"one pixel at odd coordinates", {640, 400}, {{301, 201, 1, 1}}},
        {"a rectangle with odd edges", {640, 400}, {{37, 59, 45, 31}}},
        {"the first rows and columns", {640, 400}, {{0, 0, 5, 3}}},
        {"the last rows and columns", {640, 400}, {{633, 397, 7, 3}}},
        {"a full-width band", {640, 400}, {{0, 150, 640, 41}}},
        {"a full-height strip", {640, 400}, {{311, 0, 9, 400}}},
        {"side by side on the same rows", {640, 400}, {{10, 100, 20, 20}, {500, 110, 30, 30}}},
        {"overlapping", {640, 400}, {{100, 100, 50, 50}, {120, 130, 50, 50}}},
        {"apart", {640, 400}, {{5, 9, 4, 4}, {150, 151, 200, 1}, {230, 330, 100, 60}}},
        {"the whole picture", {640, 400}, {{0, 0, 640, 400}}},
        {"partly outside the picture", {640, 400}, {{-20, 390, 50, 40}}},
        {"full HD, a terminal in a corner", {1920, 1080}, {{1100, 560, 606, 390}}},
    };
    FrameConverterFfmpeg converter;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QImage before = noise(c.size, 1);
        const QImage after = [&] {
            QImage changed = before.copy();
            const QImage other = noise(c.size, 2);
            for (const QRect &r : c.changed)
                for (int y = std::max(0, r.top()); y <= std::min(r.bottom(), c.size.height() - 1); ++y)
                    for (int x = std::max(0, r.left()); x <= std::min(r.right(), c.size.width() - 1); ++x)
                        changed.setPixel(x, y, other.pixel(x, y));
            return changed;
        }();
        Frame kept(c.size), whole(c.size);
        ASSERT_TRUE(converter.convert(before.constBits(), int(before.bytesPerLine()), c.size.width(), c.size.height(), kept.f));
        ASSERT_TRUE(converter.convertChanges(after.constBits(), int(after.bytesPerLine()), c.size.width(), c.size.height(),
                                             c.changed, kept.f));
        ASSERT_TRUE(converter.convert(after.constBits(), int(after.bytesPerLine()), c.size.width(), c.size.height(), whole.f));
        for (int plane = 0; plane < 3; ++plane) EXPECT_EQ(firstDifferingRow(kept.f, whole.f, plane), -1) << "plane " << plane;
    }
}

// A picture that is not the frame's size (scaled, or fitted between bars) is
// converted whole, whatever rows are said to have changed.
TEST(FrameConverterChanges, APictureOfAnotherSizeIsConvertedWhole)
{
    const QSize frameSize(640, 400);
    for (const QSize pictureSize : {QSize(1280, 800), QSize(800, 400)}) {
        FrameConverterFfmpeg converter;
        const QImage before = noise(pictureSize, 3), after = noise(pictureSize, 4);
        Frame kept(frameSize), whole(frameSize);
        ASSERT_TRUE(converter.convert(before.constBits(), int(before.bytesPerLine()), pictureSize.width(),
                                      pictureSize.height(), kept.f));
        ASSERT_TRUE(converter.convertChanges(after.constBits(), int(after.bytesPerLine()), pictureSize.width(),
                                             pictureSize.height(), {QRect(10, 10, 2, 2)}, kept.f));
        ASSERT_TRUE(converter.convert(after.constBits(), int(after.bytesPerLine()), pictureSize.width(),
                                      pictureSize.height(), whole.f));
        for (int plane = 0; plane < 3; ++plane) EXPECT_EQ(firstDifferingRow(kept.f, whole.f, plane), -1) << "plane " << plane;
    }
}

}  // namespace
