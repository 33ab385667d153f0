#include "modules/media/recording/FrameConverterFfmpeg.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <QImage>
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>

namespace {

TEST(FrameFitting, PicturesKeepTheirProportionsAndTheFirstSizeFillsTheFrame)
{
    struct Case {
        QSize source, target;
        QRect expected;
    } cases[] = {
        {{640, 400}, {640, 400}, {0, 0, 640, 400}},
        {{641, 401}, {640, 400}, {0, 0, 640, 400}},        // the even rounding of the first picture
        {{3840, 2161}, {1920, 1080}, {0, 0, 1920, 1080}},  // the size cap
        {{840, 400}, {640, 400}, {0, 48, 640, 304}},       // grown wider: bars above and below
        {{640, 600}, {640, 400}, {106, 0, 426, 400}},      // grown taller: bars left and right
        {{320, 200}, {640, 400}, {0, 0, 640, 400}},        // shrunk, same shape: scaled up whole
        {{1, 1000}, {640, 400}, {318, 0, 2, 400}},
        {{0, 0}, {640, 400}, {0, 0, 640, 400}},
    };
    for (const auto &c : cases) {
        const QRect r = fittedRect(c.source, c.target);
        EXPECT_EQ(r, c.expected) << c.source.width() << "x" << c.source.height();
        EXPECT_EQ(r.x() % 2 + r.y() % 2 + r.width() % 2 + r.height() % 2, 0);
    }
}

// Converts a picture and reads the frame's planes back.
struct Converted {
    AVFrame *frame;
    explicit Converted(QSize size) : frame(allocateYuvFrame(size.width(), size.height())) {}
    ~Converted() { freeFrame(frame); }
    int y(int x, int row) const { return frame->data[0][row * frame->linesize[0] + x]; }
    int v(int x, int row) const { return frame->data[2][row / 2 * frame->linesize[2] + x / 2]; }
};

TEST(FrameFitting, AWiderPictureGetsBlackBarsAndTheFrameIsWholeAgainAfter)
{
    FrameConverterFfmpeg converter;
    Converted out({320, 240});
    ASSERT_TRUE(out.frame);
    QImage red(480, 240, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    ASSERT_TRUE(converter.convert(red.constBits(), int(red.bytesPerLine()), red.width(), red.height(), out.frame));
    // 480 × 240 into 320 wide: 160 rows of red from row 40.
    for (int x : {0, 100, 319}) {
        for (int row : {0, 38}) {
            EXPECT_EQ(out.y(x, row), 16) << x << "," << row;
            EXPECT_EQ(out.v(x, row), 128);
        }
        for (int row : {201, 239}) EXPECT_EQ(out.y(x, row), 16) << x << "," << row;
        for (int row : {41, 120, 198}) EXPECT_GT(out.v(x, row), 200) << x << "," << row;
    }
    // The same buffer, a picture of the frame's own shape: no bars are left.
    QImage blue(320, 240, QImage::Format_RGB32);
    blue.fill(qRgb(0, 0, 255));
    ASSERT_TRUE(converter.convert(blue.constBits(), int(blue.bytesPerLine()), blue.width(), blue.height(), out.frame));
    for (int row : {0, 120, 239}) EXPECT_LT(out.v(160, row), 128);
    EXPECT_GT(out.y(0, 0), 16);
}

// A recording converts a screen-sized picture many times a second: the
// picture is read where it lies, never copied into memory of its own first.
// With frame-sized blocks mapped on their own (as the app sets the allocator
// up), such a copy would fault in a picture's worth of fresh pages per frame.
TEST(FrameConverting, AScreenSizedPictureIsReadWhereItLies)
{
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    FrameConverterFfmpeg converter;
    Converted out({1920, 1080});
    ASSERT_TRUE(out.frame);
    QImage picture(1920, 1080, QImage::Format_RGB32);
    picture.fill(qRgb(0, 200, 0));
    auto convert = [&] {
        return converter.convert(picture.constBits(), int(picture.bytesPerLine()), picture.width(), picture.height(),
                                 out.frame);
    };
    ASSERT_TRUE(convert());  // sets the converter up
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    constexpr int kFrames = 10;
    for (int i = 0; i < kFrames; ++i) ASSERT_TRUE(convert());
    getrusage(RUSAGE_SELF, &after);
    const long picturePages = long(picture.sizeInBytes() / 4096);
    EXPECT_LT(after.ru_minflt - before.ru_minflt, picturePages) << "over " << kFrames << " frames";
    EXPECT_GT(out.y(960, 540), 100);
    EXPECT_LT(out.v(960, 540), 100);
}

}  // namespace
