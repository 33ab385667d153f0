/*
 * Opens recorded media through FFmpeg and reduces it to plain numbers that can be compared. One
 * pass demuxes and optionally decodes a file into per-frame luma, colour and time lists plus one
 * run of float audio samples. The tone, flash, silence, pitch and level functions work on that
 * result alone, so they have data only when decoding was requested. They turn a sample index into
 * seconds as the audio start time plus index / 48000. Two other functions reopen a file by path,
 * one to convert a single frame to an image, the other to read packet timestamps without decoding.
 */
#include "support/MediaProbe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>

// The pointer refers into the streams vector, so it is valid only while this object lives and the
// vector is unchanged. Null means there is no video stream.
const ProbedStream *ProbedMedia::video() const
{
    for (const auto &s : streams)
        if (s.video) return &s;
    return nullptr;
}

const ProbedStream *ProbedMedia::audioStream() const
{
    for (const auto &s : streams)
        if (!s.video) return &s;
    return nullptr;
}

ProbedMedia probeMedia(const QString &path, bool decode)
{
    ProbedMedia m;
    AVFormatContext *fmt = nullptr;
    // A failed open frees the context itself, so only the later failure path has to close it.
    if (avformat_open_input(&fmt, path.toUtf8().constData(), nullptr, nullptr) < 0) return m;
    if (avformat_find_stream_info(fmt, nullptr) < 0) {
        avformat_close_input(&fmt);
        return m;
    }
    m.opened = true;
    // The container duration counts in AV_TIME_BASE units, so 2500000 becomes 2.5 seconds. An
    // unknown duration is negative and is reported as 0.
    m.durationSeconds = fmt->duration > 0 ? fmt->duration / double(AV_TIME_BASE) : 0;
    // Indexed by stream number. An entry stays null when decoding is off or no decoder exists, and
    // the packet loop skips such streams.
    std::vector<AVCodecContext *> decoders(fmt->nb_streams, nullptr);
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVCodecParameters *p = fmt->streams[i]->codecpar;
        ProbedStream s;
        s.video = p->codec_type == AVMEDIA_TYPE_VIDEO;
        s.codec = QString::fromUtf8(avcodec_get_name(p->codec_id));
        s.width = p->width;
        s.height = p->height;
        s.sampleRate = p->sample_rate;
        s.channels = p->ch_layout.nb_channels;
        m.streams.push_back(s);
        if (!decode) continue;
        const AVCodec *codec = avcodec_find_decoder(p->codec_id);
        if (!codec) continue;
        decoders[i] = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoders[i], p);
        avcodec_open2(decoders[i], codec, nullptr);
    }
    if (decode) {
        AVPacket *pkt = av_packet_alloc();
        AVFrame *frame = av_frame_alloc();
        bool audioStarted = false;
        // Takes out every frame the decoder has ready. One packet may yield none or several, so
        // this runs after each packet and again after the flush.
        auto drain = [&](unsigned idx) {
            AVCodecContext *c = decoders[idx];
            const AVStream *st = fmt->streams[idx];
            while (avcodec_receive_frame(c, frame) == 0) {
                const double t = frame->best_effort_timestamp == AV_NOPTS_VALUE ? 0 : frame->best_effort_timestamp * av_q2d(st->time_base);
                if (c->codec_type == AVMEDIA_TYPE_VIDEO) {
                    // Luma mean of a sparse grid, centre pixel colour from the planes.
                    const int w = frame->width, h = frame->height;
                    double sum = 0;
                    int n = 0;
                    for (int y = 0; y < h; y += 8)
                        for (int x = 0; x < w; x += 8) {
                            // Rows are addressed through linesize because a decoder may pad them
                            // beyond the visible width.
                            sum += frame->data[0][y * frame->linesize[0] + x];
                            ++n;
                        }
                    // The maximum is taken over every pixel, not the 8-pixel grid, so a small
                    // bright spot between grid points still counts.
                    int peak = 0;
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x) peak = std::max<int>(peak, frame->data[0][y * frame->linesize[0] + x]);
                    // The four per-frame lists grow together, one entry per decoded frame, so one
                    // index means the same frame in each. flashOnsets relies on this.
                    m.frameMaxLuma.push_back(peak);
                    m.frameTimes.push_back(t);
                    m.frameBrightness.push_back(n ? sum / n : 0);
                    const int cx = w / 2, cy = h / 2;
                    const double Y = frame->data[0][cy * frame->linesize[0] + cx];
                    // Halving both coordinates and reading planes 1 and 2 presumes planar 4:2:0
                    // with 8-bit samples. Subtracting 128 centres chroma on zero.
                    const double U = frame->data[1][(cy / 2) * frame->linesize[1] + cx / 2] - 128.0;
                    const double V = frame->data[2][(cy / 2) * frame->linesize[2] + cx / 2] - 128.0;
                    auto clamp = [](double v) { return static_cast<unsigned>(std::clamp(v, 0.0, 255.0)); };
                    const double yy = 1.164 * (Y - 16);
                    // Packed as 0xRRGGBB. Y = 235 with neutral chroma gives 1.164 * 219 = 254.9,
                    // truncated to 254 per channel, hence 0xFEFEFE. Clamping stops an out-of-range
                    // channel from spilling into its neighbour.
                    m.centreColour.push_back(clamp(yy + 1.596 * V) << 16 | clamp(yy - 0.392 * U - 0.813 * V) << 8 |
                                             clamp(yy + 2.017 * U));
                } else if (c->codec_type == AVMEDIA_TYPE_AUDIO) {
                    if (!audioStarted) {
                        // Only the first audio frame sets the start time. Later samples are
                        // appended back to back and their own timestamps are not used.
                        m.audioStart = t;
                        audioStarted = true;
                    }
                    if (frame->format == AV_SAMPLE_FMT_FLTP) {
                        // In planar float each channel has its own buffer, so data[0] holds the
                        // first channel alone.
                        const auto *left = reinterpret_cast<const float *>(frame->data[0]);
                        m.audio.insert(m.audio.end(), left, left + frame->nb_samples);
                    }
                }
                av_frame_unref(frame);
            }
        };
        while (av_read_frame(fmt, pkt) >= 0) {
            const unsigned idx = static_cast<unsigned>(pkt->stream_index);
            // Some formats reveal streams while packets are being read, so an index can lie beyond
            // the decoders sized earlier.
            if (idx < decoders.size() && decoders[idx]) {
                avcodec_send_packet(decoders[idx], pkt);
                drain(idx);
            }
            av_packet_unref(pkt);
        }
        for (unsigned i = 0; i < decoders.size(); ++i)
            if (decoders[i]) {
                // A null packet starts draining. Without it, frames the decoder still holds back
                // for reordering would be lost from the end.
                avcodec_send_packet(decoders[i], nullptr);
                drain(i);
            }
        av_frame_free(&frame);
        av_packet_free(&pkt);
    }
    for (auto *c : decoders) avcodec_free_context(&c);
    avformat_close_input(&fmt);
    return m;
}

std::vector<double> toneOnsets(const ProbedMedia &m, float threshold, double quietGap)
{
    std::vector<double> out;
    const int window = 48;  // 1 ms blocks
    // Far enough in the past that a tone in the very first block counts as an onset.
    double quietSince = -1e9;
    bool loud = false;
    for (size_t i = 0; i + window <= m.audio.size(); i += window) {
        float peak = 0;
        for (int k = 0; k < window; ++k) peak = std::max(peak, std::abs(m.audio[i + k]));
        const double t = m.audioStart + static_cast<double>(i) / 48000.0;
        if (peak >= threshold) {
            // A dip shorter than quietGap does not start a new tone. With a gap of 0.05, quiet
            // from 1.000 and loud again at 1.010 adds nothing, while loud again at 1.060 adds an
            // onset.
            if (!loud && t - quietSince >= quietGap) out.push_back(t);
            loud = true;
        } else {
            if (loud) quietSince = t;
            loud = false;
        }
    }
    return out;
}

std::vector<double> flashOnsets(const ProbedMedia &m, double threshold)
{
    std::vector<double> out;
    // An onset needs a darker frame before it, so a clip that begins bright reports none for frame
    // 0. Brightness 10, 200, 210 with threshold 100 yields only the time of frame 1.
    for (size_t i = 1; i < m.frameBrightness.size(); ++i)
        if (m.frameBrightness[i] >= threshold && m.frameBrightness[i - 1] < threshold) out.push_back(m.frameTimes[i]);
    return out;
}

double longestQuiet(const ProbedMedia &m, double from, double to, float threshold)
{
    const int window = 48;  // 1 ms
    // Times before the audio start clamp to sample 0, as a negative double must not be cast to
    // size_t. With audioStart 0.5, from = 1.0 gives sample 24000.
    const size_t a = static_cast<size_t>(std::max(0.0, (from - m.audioStart) * 48000));
    const size_t b = std::min(m.audio.size(), static_cast<size_t>(std::max(0.0, (to - m.audioStart) * 48000)));
    size_t run = 0, longest = 0;
    for (size_t i = a; i + window <= b; i += window) {
        float peak = 0;
        for (int k = 0; k < window; ++k) peak = std::max(peak, std::abs(m.audio[i + k]));
        // The run counts samples in whole blocks and one loud block resets it. Ten quiet blocks in
        // a row make 480 samples, or 0.01 s.
        run = peak < threshold ? run + window : 0;
        longest = std::max(longest, run);
    }
    return static_cast<double>(longest) / 48000.0;
}

double zeroCrossingFrequency(const ProbedMedia &m, double from, double to)
{
    const size_t a = static_cast<size_t>(std::max(0.0, (from - m.audioStart) * 48000));
    const size_t b = std::min(m.audio.size(), static_cast<size_t>(std::max(0.0, (to - m.audioStart) * 48000)));
    // A crossing needs two samples; this also keeps the unsigned subtraction below from wrapping.
    if (b <= a + 1) return 0;
    int crossings = 0;
    for (size_t i = a + 1; i < b; ++i)
        if ((m.audio[i - 1] < 0) != (m.audio[i] < 0)) ++crossings;
    // A full wave crosses zero twice, so 880 crossings in one second give 440 Hz.
    return crossings / 2.0 / ((b - a) / 48000.0);
}

double rms(const ProbedMedia &m, double from, double to)
{
    const size_t a = static_cast<size_t>(std::max(0.0, (from - m.audioStart) * 48000));
    const size_t b = std::min(m.audio.size(), static_cast<size_t>(std::max(0.0, (to - m.audioStart) * 48000)));
    // An empty range returns 0 instead of dividing by zero.
    if (b <= a) return 0;
    double sum = 0;
    for (size_t i = a; i < b; ++i) sum += m.audio[i] * m.audio[i];
    return std::sqrt(sum / (b - a));
}

QImage videoFrameAt(const QString &path, double seconds)
{
    QImage image;
    AVFormatContext *fmt = nullptr;
    if (avformat_open_input(&fmt, path.toUtf8().constData(), nullptr, nullptr) < 0) return image;
    const int idx = avformat_find_stream_info(fmt, nullptr) >= 0
                        ? av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                        : -1;
    const AVCodec *codec = idx >= 0 ? avcodec_find_decoder(fmt->streams[idx]->codecpar->codec_id) : nullptr;
    AVCodecContext *c = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (c && avcodec_parameters_to_context(c, fmt->streams[idx]->codecpar) >= 0 && avcodec_open2(c, codec, nullptr) >= 0) {
        AVPacket *pkt = av_packet_alloc();
        AVFrame *frame = av_frame_alloc();
        const double base = av_q2d(fmt->streams[idx]->time_base);
        auto take = [&] {
            while (image.isNull() && avcodec_receive_frame(c, frame) == 0) {
                const double t = frame->best_effort_timestamp == AV_NOPTS_VALUE ? 0 : frame->best_effort_timestamp * base;
                // Picks the first frame at or after the requested time. The small tolerance keeps
                // rounding in the timestamp product from skipping a frame that lies exactly on it.
                if (t + 1e-6 >= seconds) {
                    image = QImage(frame->width, frame->height, QImage::Format_RGB32);
                    SwsContext *sws = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                                     frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr,
                                                     nullptr, nullptr);
                    // The converter writes straight into the image's own memory, so it must be
                    // given the image's real row stride.
                    uint8_t *dst[4] = {image.bits(), nullptr, nullptr, nullptr};
                    const int dstStride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
                    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
                    sws_freeContext(sws);
                }
                av_frame_unref(frame);
            }
        };
        while (image.isNull() && av_read_frame(fmt, pkt) >= 0) {
            if (pkt->stream_index == idx && avcodec_send_packet(c, pkt) >= 0) take();
            av_packet_unref(pkt);
        }
        // The wanted frame may still be inside the decoder at end of file. If none reaches the
        // requested time, the image stays null.
        if (image.isNull() && avcodec_send_packet(c, nullptr) >= 0) take();
        av_frame_free(&frame);
        av_packet_free(&pkt);
    }
    avcodec_free_context(&c);
    avformat_close_input(&fmt);
    return image;
}

FrameSlots frameSlots(const QString &path)
{
    FrameSlots out;
    AVFormatContext *fmt = nullptr;
    if (avformat_open_input(&fmt, path.toUtf8().constData(), nullptr, nullptr) < 0) return out;
    avformat_find_stream_info(fmt, nullptr);
    const int vi = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVPacket *packet = av_packet_alloc();
    if (vi >= 0) {
        const AVStream *st = fmt->streams[vi];
        const AVRational rate = st->r_frame_rate.num > 0 ? st->r_frame_rate : st->avg_frame_rate;
        out.frameRate = rate.den ? rate.num / rate.den : 0;
        // The inverse of the rate is one frame's duration, used as the target time base. At 30 fps
        // with a 1/15360 time base, a timestamp of 1024 becomes slot 2.
        const AVRational frame = av_inv_q(rate);
        while (av_read_frame(fmt, packet) >= 0) {
            if (packet->stream_index == vi) {
                out.dts.push_back(av_rescale_q(packet->dts, st->time_base, frame));
                out.pts.push_back(av_rescale_q(packet->pts, st->time_base, frame));
            }
            av_packet_unref(packet);
        }
    }
    av_packet_free(&packet);
    avformat_close_input(&fmt);
    return out;
}

int FrameSlots::repeatedDts() const
{
    int repeated = 0;
    // Counts steps that fail to advance in file order, backward ones included: 0, 1, 1, 3 gives 1.
    for (size_t i = 1; i < dts.size(); ++i)
        if (dts[i] <= dts[i - 1]) ++repeated;
    return repeated;
}

bool FrameSlots::sharedPts() const
{
    // Packets come in decode order, so equal presentation slots need not be adjacent. Sorting a
    // copy brings them together and leaves pts in file order: 0, 2, 1, 2 becomes 0, 1, 2, 2 and
    // returns true.
    std::vector<int64_t> shown = pts;
    std::sort(shown.begin(), shown.end());
    return std::adjacent_find(shown.begin(), shown.end()) != shown.end();
}
