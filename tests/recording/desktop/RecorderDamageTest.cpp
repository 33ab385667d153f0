// A recording of a still screen where only a small rectangle changes and the
// pointer moves: every decoded frame must show the rectangle whole in one of
// its colours (no rows left from the colour before, also at its edges), the
// colours in the order they were shown, and the rest of the picture as it
// is on screen with the pointer in one place only (no trail).
#include "DesktopHelpers.h"
#include "RecorderFixture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The brightness plane of every video frame of a file, in order.
std::vector<QImage> decodeLuma(const QString &path)
{
    std::vector<QImage> frames;
    AVFormatContext *fmt = nullptr;
    if (avformat_open_input(&fmt, path.toUtf8().constData(), nullptr, nullptr) < 0) return frames;
    const int stream = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVCodecContext *dec = nullptr;
    if (stream >= 0) {
        const AVCodec *codec = avcodec_find_decoder(fmt->streams[stream]->codecpar->codec_id);
        dec = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(dec, fmt->streams[stream]->codecpar);
        if (avcodec_open2(dec, codec, nullptr) < 0) avcodec_free_context(&dec);
    }
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    auto drain = [&] {
        while (avcodec_receive_frame(dec, frame) >= 0) {
            QImage luma(frame->width, frame->height, QImage::Format_Grayscale8);
            for (int y = 0; y < frame->height; ++y)
                std::memcpy(luma.scanLine(y), frame->data[0] + y * frame->linesize[0], static_cast<size_t>(frame->width));
            frames.push_back(std::move(luma));
        }
    };
    while (dec && av_read_frame(fmt, packet) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(dec, packet) >= 0) drain();
        av_packet_unref(packet);
    }
    if (dec && avcodec_send_packet(dec, nullptr) >= 0) drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    return frames;
}

// Limited-range brightness of an sRGB colour, as the recording writes it.
int lumaOf(uint32_t rgb)
{
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return 16 + static_cast<int>(std::lround((65.738 * r + 129.057 * g + 25.064 * b) / 256.0));
}

constexpr int kTolerance = 16;
constexpr uint32_t kBackground = 0x808080;
// Far enough apart in brightness to be told apart after encoding.
constexpr uint32_t kColours[] = {0xFF0000, 0xFFFFFF, 0x000000, 0x00FFFF};

bool near(int luma, int expected) { return std::abs(luma - expected) <= kTolerance; }

void warp(XConnection &c, QPoint p)
{
    xcb_warp_pointer(c, XCB_NONE, c.root(), 0, 0, 0, 0, static_cast<int16_t>(p.x()), static_cast<int16_t>(p.y()));
    XReply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

TEST_F(RecorderFixture, ASmallChangeAndThePointerAreRecordedWhereTheyHappenAndNowhereElse)
{
    const DisplayInfo display = leftDisplay();
    const QSize size(640, 400);
    const QRect area(display.pixelFrame.topLeft() + QPoint(200, 150), size);
    // The rectangle starts and ends on odd rows and columns, across the
    // rows where the converter's bands meet.
    const QRect box(301, 59, 45, 31);
    TestWindow background(area.x() - 40, area.y() - 40, size.width() + 80, size.height() + 80, true, kBackground);
    ASSERT_TRUE(background.waitViewable());
    TestWindow changing(area.x() + box.x(), area.y() + box.y(), box.width(), box.height(), true, kColours[0]);
    ASSERT_TRUE(changing.waitViewable());
    XConnection pointer;
    ASSERT_TRUE(pointer.ok());
    const QPoint park = area.topLeft() + QPoint(560, 330);
    warp(pointer, area.topLeft() + QPoint(40, 250));

    RecordingConfig config = config30();
    config.quality = RecordingQuality::high;  // native size: picture pixels are frame pixels
    const QString file = path("damage.mp4");
    ASSERT_TRUE(recorder.startSession(file, display.id, QRectF(200, 150, size.width(), size.height()), config, std::nullopt));
    // Every change is recorded before the next is made: the recording holds
    // two more pictures (the first may have been under way during the change).
    ASSERT_TRUE(waitForPictures(2));
    // The pointer jumps along the lower half while the rectangle changes
    // colour: a pointer left behind anywhere would show as a second one.
    int step = 0;
    for (size_t colour = 1; colour < std::size(kColours); ++colour) {
        changing.fill(kColours[colour]);
        for (int i = 0; i < 5; ++i, ++step) {
            warp(pointer, area.topLeft() + QPoint(40 + (step * 70) % 480, 220 + (step % 3) * 50));
            ASSERT_TRUE(waitForPictures(2));
        }
    }
    warp(pointer, park);
    ASSERT_TRUE(waitForPictures(2));
    ASSERT_TRUE(recorder.stop());

    const std::vector<QImage> frames = decodeLuma(file);
    ASSERT_GT(frames.size(), 30u);
    ASSERT_EQ(frames.front().size(), size);
    const int background_ = lumaOf(kBackground);
    const QRect ring = box.adjusted(-4, -4, 4, 4);  // where the encoder may blur its edges
    size_t lastColour = 0;
    std::vector<bool> seen(std::size(kColours));
    QRect lastPointer;
    for (size_t n = 0; n < frames.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "frame " << n << " of " << frames.size());
        const QImage &f = frames[n];
        // The rectangle: one colour from edge to edge.
        const int centre = qGray(f.pixel(box.center()));
        const auto colour = std::find_if(std::begin(kColours), std::end(kColours), [&](uint32_t c) { return near(centre, lumaOf(c)); });
        ASSERT_NE(colour, std::end(kColours)) << "centre brightness " << centre;
        const auto index = static_cast<size_t>(colour - std::begin(kColours));
        // Row by row and column by column, edges included (the encoder
        // softens single corner pixels, a stale row or column stays whole).
        auto meanOf = [&](QRect r) {
            double sum = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) sum += qGray(f.pixel(x, y));
            return static_cast<int>(std::lround(sum / (r.width() * r.height())));
        };
        for (int y = box.top(); y <= box.bottom(); ++y)
            ASSERT_TRUE(near(meanOf(QRect(box.left(), y, box.width(), 1)), lumaOf(*colour))) << "stale row " << y;
        for (int x = box.left(); x <= box.right(); ++x)
            ASSERT_TRUE(near(meanOf(QRect(x, box.top(), 1, box.height())), lumaOf(*colour))) << "stale column " << x;
        // Just outside it, the background.
        for (const QRect edge : {QRect(box.left(), box.top() - 1, box.width(), 1), QRect(box.left(), box.bottom() + 1, box.width(), 1),
                                 QRect(box.left() - 1, box.top(), 1, box.height()), QRect(box.right() + 1, box.top(), 1, box.height())})
            ASSERT_TRUE(near(meanOf(edge), background_)) << "change outside the rectangle at " << edge.x() << "," << edge.y();
        // Shown in order, none skipped back.
        EXPECT_GE(index, lastColour);
        lastColour = std::max(lastColour, index);
        seen[index] = true;
        // Outside it: the background, except for one pointer.
        QRect other;
        for (int y = 0; y < f.height(); ++y) {
            const uchar *row = f.constScanLine(y);
            for (int x = 0; x < f.width(); ++x)
                if (!ring.contains(x, y) && !near(row[x], background_)) other |= QRect(x, y, 1, 1);
        }
        EXPECT_LE(other.width(), 40) << "marks outside the rectangle span " << other.x() << ".." << other.right();
        EXPECT_LE(other.height(), 40) << "marks outside the rectangle span " << other.y() << ".." << other.bottom();
        lastPointer = other;
    }
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i]) << "colour " << i << " never recorded";
    EXPECT_EQ(lastColour, std::size(kColours) - 1);
    // The pointer was drawn, and ends where it was parked.
    ASSERT_FALSE(lastPointer.isEmpty());
    EXPECT_TRUE(lastPointer.adjusted(-2, -2, 2, 2).contains(park - area.topLeft())) << lastPointer.x() << "," << lastPointer.y();
}

}  // namespace
