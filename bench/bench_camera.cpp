// The camera's costs per 1080p recorded frame:
//  BM_CameraDecodeConvert: one 1080p camera picture decoded (MJPEG, as USB
//    cameras send at that size, or raw YUYV) and converted to 32-bit BGRA,
//    with the same library calls as the camera source.
//  BM_BubbleComposite: the bubble of a 720p camera picture drawn into a
//    1080p screen frame, as the recorder does for every frame.
//  BM_RecorderCpu: the recorder's CPU seconds per second of a 1080p30
//    recording, without and with the camera (the test pattern, bubble burned
//    in). Run inside the test desktop: scripts/bench.sh bench_camera
#include "BenchCameraRecording.h"
#include "media/WebcamPiPSegmentation.h"
#include "shared/WebcamPiPCompositor.h"
#include "platform/x11/X11Displays.h"
#include "recording/ScreenRecorder.h"
#include "recording/camera/CameraCapture.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

// A 1080p picture with detail, in the camera's wire format.
AVFrame *sourceFrame(AVPixelFormat format)
{
    AVFrame *f = av_frame_alloc();
    f->format = format;
    f->width = 1920;
    f->height = 1080;
    av_frame_get_buffer(f, 32);
    QImage picture(1920, 1080, QImage::Format_ARGB32);
    QPainter p(&picture);
    QLinearGradient g(0, 0, 1920, 1080);
    g.setColorAt(0, Qt::darkBlue);
    g.setColorAt(1, Qt::yellow);
    p.fillRect(picture.rect(), g);
    for (int i = 0; i < 200; ++i) p.fillRect((i * 97) % 1900, (i * 53) % 1060, 20, 20, QColor::fromHsv(i * 7 % 360, 200, 220));
    p.end();
    SwsContext *sws = sws_getContext(1920, 1080, AV_PIX_FMT_BGRA, 1920, 1080, format, SWS_BILINEAR, nullptr, nullptr, nullptr);
    const uint8_t *src[1] = {picture.constBits()};
    const int stride[1] = {int(picture.bytesPerLine())};
    sws_scale(sws, src, stride, 0, 1080, f->data, f->linesize);
    sws_freeContext(sws);
    return f;
}

void BM_CameraDecodeConvert(benchmark::State &state)
{
    const bool mjpeg = state.range(0) == 1;
    AVFrame *source = sourceFrame(mjpeg ? AV_PIX_FMT_YUVJ422P : AV_PIX_FMT_YUYV422);
    AVPacket *packet = av_packet_alloc();
    AVCodecContext *decoder = nullptr;
    if (mjpeg) {
        const AVCodec *enc = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
        AVCodecContext *e = avcodec_alloc_context3(enc);
        e->width = 1920;
        e->height = 1080;
        e->pix_fmt = AV_PIX_FMT_YUVJ422P;
        e->time_base = {1, 30};
        avcodec_open2(e, enc, nullptr);
        avcodec_send_frame(e, source);
        avcodec_receive_packet(e, packet);
        avcodec_free_context(&e);
        const AVCodec *dec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
        decoder = avcodec_alloc_context3(dec);
        avcodec_open2(decoder, dec, nullptr);
    }
    AVFrame *decoded = av_frame_alloc();
    SwsContext *sws = nullptr;
    for (auto _ : state) {
        const AVFrame *f = source;
        if (decoder) {
            avcodec_send_packet(decoder, packet);
            avcodec_receive_frame(decoder, decoded);
            f = decoded;
        }
        QImage picture(f->width, f->height, QImage::Format_ARGB32_Premultiplied);
        sws = sws_getCachedContext(sws, f->width, f->height, AVPixelFormat(f->format), f->width, f->height,
                                   AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        uint8_t *dst[4] = {picture.bits(), nullptr, nullptr, nullptr};
        int dstStride[4] = {int(picture.bytesPerLine()), 0, 0, 0};
        sws_scale(sws, f->data, f->linesize, 0, f->height, dst, dstStride);
        benchmark::DoNotOptimize(picture.constBits());
    }
    state.SetLabel(mjpeg ? "MJPEG 1080p" : "YUYV 1080p");
    sws_freeContext(sws);
    av_frame_free(&decoded);
    av_frame_free(&source);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
}
BENCHMARK(BM_CameraDecodeConvert)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_BubbleComposite(benchmark::State &state)
{
    QImage screen(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    screen.fill(QColor(40, 60, 80));
    QImage camera(1280, 720, QImage::Format_ARGB32_Premultiplied);
    QPainter(&camera).fillRect(camera.rect(), QLinearGradient(0, 0, 1280, 720));
    WebcamPiPCompositor::Style style;
    style.shape = state.range(0) ? WebcamPiPShape::circle : WebcamPiPShape::roundedRect;
    for (auto _ : state) {
        WebcamPiPCompositor::drawBubble(screen, camera, style, nullptr);
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.SetLabel(state.range(0) ? "circle" : "rounded");
}
BENCHMARK(BM_BubbleComposite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The times of a movie's pictures, in order, read from its packets.
std::vector<double> pictureTimes(const QString &path)
{
    std::vector<double> times;
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, path.toUtf8().constData(), nullptr, nullptr) < 0) return times;
    const int video = avformat_find_stream_info(format, nullptr) >= 0
                          ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                          : -1;
    AVPacket *packet = av_packet_alloc();
    while (video >= 0 && packet && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == video && packet->pts != AV_NOPTS_VALUE)
            times.push_back(double(packet->pts) * av_q2d(format->streams[video]->time_base));
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    std::sort(times.begin(), times.end());
    return times;
}

void BM_RecorderCpu(benchmark::State &state)
{
    const bool camera = state.range(0) == 1;
    for (auto _ : state) {
        QTemporaryDir dir;
        const auto run = recordWithCamera(
            state, dir,
            [](QImage &frame, const QImage &cam, const WebcamPiPCompositor::Style &style) {
                WebcamPiPCompositor::drawBubble(frame, cam, style, WebcamPiPCompositor::segmenterFor(style));
            },
            [camera](RecordingConfig &config) { config.webcamEnabled = camera; });
        if (!run) return;
        state.counters["cpu_s_per_s"] = run->cpuSecondsPerSecond;
        // What a viewer sees: pictures a second, and the longest a picture
        // stood before the next.
        const std::vector<double> times = pictureTimes(run->file);
        double gap = 0;
        for (size_t i = 1; i < times.size(); ++i) gap = std::max(gap, times[i] - times[i - 1]);
        state.counters["fps"] = times.empty() ? 0 : double(times.size()) / run->result.durationSeconds;
        state.counters["max_gap_s"] = gap;
        state.counters["written"] = double(run->result.framesWritten);
        state.counters["dropped"] = double(run->result.framesDropped);
    }
    state.SetLabel(camera ? "1080p30 with camera" : "1080p30 without camera");
}
BENCHMARK(BM_RecorderCpu)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
