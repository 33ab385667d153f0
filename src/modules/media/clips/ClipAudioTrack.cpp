/*
 * Builds the AAC sound of an exported clip in memory, either as plain silence or by cutting the
 * kept segments out of a source file. Source sound is decoded frame by frame, resampled to 48 kHz
 * planar float stereo and placed by one running sample position, which is compared with the list
 * of wanted ranges; what overlaps goes to the encoder. The encoder queues samples in a FIFO,
 * because AAC takes frames of a fixed size, and gathers the packets. It has to be opened before
 * anything is pushed, and finishing comes last, since that drains it and hands the packets to the
 * track.
 */
#include "modules/media/clips/ClipAudioTrack.h"

#include "modules/media/clips/SoundDecoding.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

// AAC encoding of planar float stereo at 48 kHz, fed in any amounts.
class ClipAudioTrack::Encoder {
public:
    // Also runs after an open that stopped halfway: these calls accept pointers that are still
    // null.
    ~Encoder()
    {
        av_audio_fifo_free(fifo);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
    }

    bool open()
    {
        const AVCodec *aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!aac || !(codec = avcodec_alloc_context3(aac))) return false;
        codec->sample_rate = kSampleRate;
        codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&codec->ch_layout, 2);
        codec->bit_rate = 128000;
        codec->time_base = AVRational{1, kSampleRate};
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;  // every container we write wants it
        if (avcodec_open2(codec, aac, nullptr) < 0) return false;
        // Four frames is only the starting capacity; the FIFO grows when a write needs more.
        fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 2, codec->frame_size * 4);
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        return fifo && frame && packet;
    }

    // Encodes whole frames only, so less than one frame stays queued for the next call. With a
    // frame size of 1024, pushing 2500 samples into an empty FIFO encodes two frames and leaves
    // 452.
    bool push(float *const *planes, int samples)
    {
        if (samples <= 0) return true;
        if (av_audio_fifo_write(fifo, reinterpret_cast<void **>(const_cast<float **>(planes)), samples) < samples) return false;
        while (av_audio_fifo_size(fifo) >= codec->frame_size)
            if (!encodeFromFifo(codec->frame_size)) return false;
        return true;
    }

    // Both channels point at the same block of zeros, so any length needs just 4096 floats: 10000
    // samples go in as 4096, 4096 and 1808.
    bool pushSilence(long long samples)
    {
        std::vector<float> zeros(4096, 0.0f);
        float *planes[2] = {zeros.data(), zeros.data()};
        while (samples > 0) {
            const int n = int(std::min<long long>(samples, 4096));
            if (!push(planes, n)) return false;
            samples -= n;
        }
        return true;
    }

    bool finish(ClipAudioTrack &track)
    {
        // The remainder may be shorter than a full frame, which the encoder takes only as its last
        // one, so nothing can be pushed after this.
        if (av_audio_fifo_size(fifo) > 0 && !encodeFromFifo(av_audio_fifo_size(fifo))) return false;
        // A null frame starts draining: the packets the encoder was still holding back come out
        // here.
        if (!send(nullptr)) return false;
        track.m_parameters = avcodec_parameters_alloc();
        if (!track.m_parameters || avcodec_parameters_from_context(track.m_parameters, codec) < 0) return false;
        track.m_packets = std::move(packets);
        track.m_samples = written;
        return true;
    }

    AVCodecContext *codec = nullptr;

private:
    bool encodeFromFifo(int samples)
    {
        // Drops the previous buffer, which the encoder may still reference, and resets the fields,
        // so all of them are set again for each frame.
        av_frame_unref(frame);
        frame->nb_samples = samples;
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = kSampleRate;
        av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
        if (av_frame_get_buffer(frame, 0) < 0) return false;
        if (av_audio_fifo_read(fifo, reinterpret_cast<void **>(frame->data), samples) < samples) return false;
        // Times are counted in samples, which fits the codec's time base of 1/48000 s.
        frame->pts = written;
        written += samples;
        return send(frame);
    }

    bool send(AVFrame *f)
    {
        if (avcodec_send_frame(codec, f) < 0) return false;
        for (;;) {
            const int got = avcodec_receive_packet(codec, packet);
            // One frame can give no packet or several. Wanting more input and being fully drained
            // both end the loop as success.
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
            if (got < 0) return false;
            // The packet is reused for the next receive, so the list keeps its own clone.
            packets.push_back(av_packet_clone(packet));
            av_packet_unref(packet);
        }
    }

    AVAudioFifo *fifo = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    std::vector<AVPacket *> packets;
    long long written = 0;
};

ClipAudioTrack::~ClipAudioTrack()
{
    for (AVPacket *p : m_packets) av_packet_free(&p);
    avcodec_parameters_free(&m_parameters);
}

// A file that can't be opened counts as one without sound.
bool ClipAudioTrack::hasAudio(const QString &path)
{
    auto input = LocalMediaInput::open(path);
    return input && av_find_best_stream((*input)->format(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
}

double ClipAudioTrack::timelineOrigin(const AVFormatContext *format)
{
    if (!format || format->start_time == AV_NOPTS_VALUE || format->start_time < 0) return 0;
    // The container's start is in microseconds: 1500000 gives 1.5.
    return double(format->start_time) / AV_TIME_BASE;
}

std::expected<std::unique_ptr<ClipAudioTrack>, ClipAudioTrack::Error> ClipAudioTrack::silence(double seconds)
{
    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<ClipAudioTrack> track(new ClipAudioTrack);
    Encoder encoder;
    if (!encoder.open() || !encoder.pushSilence(std::llround(std::max(0.0, seconds) * kSampleRate)) ||
        !encoder.finish(*track))
        return std::unexpected(Error::encodeFailed);
    return track;
}

std::expected<std::unique_ptr<ClipAudioTrack>, ClipAudioTrack::Error>
ClipAudioTrack::splice(const QString &source, const std::vector<ClipProject::Segment> &segments, double maxSeconds,
                       const std::atomic<bool> *cancel, const std::function<void(double)> &onProgress)
{
    auto opened = SoundDecoding::open(source);
    if (!opened) return std::unexpected(opened.error() == SoundDecoding::Error::noSound ? Error::noAudio : Error::decodeFailed);
    SoundDecoding &r = **opened;
    AVFormatContext *fmt = r.format;
    AVStream *st = r.stream;

    Encoder encoder;
    if (!encoder.open()) return std::unexpected(Error::encodeFailed);

    // The wanted source samples, as [from, to) sample positions at 48 kHz,
    // capped to the picture's length.
    std::vector<std::pair<long long, long long>> wanted;
    long long budget = std::llround(std::max(0.0, maxSeconds) * kSampleRate);
    for (const auto &s : segments) {
        const long long from = std::llround(s.start * kSampleRate);
        // With 2 s allowed, a segment from 2 s to 5 s becomes [96000, 192000) and uses up the
        // budget.
        const long long to = std::min(std::llround(s.end * kSampleRate), from + budget);
        // A piece of 48 samples (1 ms) or less ends the list. This is also how a spent budget
        // stops the loop, as the next piece then has length 0.
        if (to - from <= std::llround(0.001 * kSampleRate)) break;
        wanted.emplace_back(from, to);
        budget -= to - from;
    }
    // Sample times count from the container's start, as the picture's do: a
    // stream's own start would move a late sound track onto the picture's 0.
    const double origin = timelineOrigin(fmt);
    long long position = 0;  // sample position of the next resampled sample
    bool started = false;
    // Index of the first wanted piece not yet passed. It only moves forward, so the segments have
    // to come in ascending order.
    size_t piece = 0;

    // Hands the resampled run [position, position + n) to the encoder where
    // it falls inside the wanted pieces.
    const auto take = [&](float *const *planes, long long n) -> bool {
        const long long runStart = position;
        position += n;
        while (piece < wanted.size()) {
            auto [from, to] = wanted[piece];
            // The overlap of run and piece: a run of 1000 to 2000 against the piece [1500, 1700)
            // pushes 200 samples from offset 500.
            const long long a = std::max(from, runStart), b = std::min(to, runStart + n);
            if (b > a) {
                float *offset[2] = {planes[0] + (a - runStart), planes[1] + (a - runStart)};
                if (!encoder.push(offset, int(b - a))) return false;
            }
            // The piece ends within this run, so the next one is tried against the same run;
            // otherwise the piece stays open for the next run.
            if (to <= runStart + n) {
                ++piece;
                continue;
            }
            break;
        }
        return true;
    };

    std::vector<float> left, right;
    const auto convert = [&](AVFrame *in) -> bool {
        // Set up on the first frame and kept for the rest, since the resampler carries samples
        // over from one call to the next.
        if (!r.swr) {
            AVChannelLayout stereo{};
            av_channel_layout_default(&stereo, 2);
            if (swr_alloc_set_opts2(&r.swr, &stereo, AV_SAMPLE_FMT_FLTP, kSampleRate, &r.codec->ch_layout,
                                    r.codec->sample_fmt, r.codec->sample_rate, 0, nullptr) < 0 ||
                swr_init(r.swr) < 0)
                return false;
        }
        // A later frame without a time simply follows the one before it; a first frame without one
        // is placed at 0.
        if (!started || (in && in->pts != AV_NOPTS_VALUE)) {
            const double t = in && in->pts != AV_NOPTS_VALUE ? double(in->pts) * av_q2d(st->time_base) - origin : 0.0;
            // Samples still inside the resampler come out ahead of this frame's, so the run starts
            // earlier by that delay: a frame at 1 s with 32 samples waiting starts at 47968.
            const long long at = std::llround(t * kSampleRate) - swr_get_delay(r.swr, kSampleRate);
            // Sound before the time line's 0 is dropped; sound that starts
            // after it gets silence ahead of it, however short.
            if (!started) position = std::min(at, 0LL);
            // Once started, gaps of up to 960 samples (20 ms) are taken as timestamp jitter and
            // get no silence.
            const long long tolerance = started ? kSampleRate / 50 : 0;
            started = true;
            // Sound missing from the source: silence keeps the rest in place.
            if (at - position > tolerance) {
                // In pieces: a sound track that starts minutes late needs no
                // minutes of zeros in memory.
                std::vector<float> zeros(size_t(std::min<long long>(at - position, kSampleRate)), 0.0f);
                float *planes[2] = {zeros.data(), zeros.data()};
                // Ends because take moves position forward by what it is given, whether or not a
                // piece wanted it.
                while (at > position)
                    if (!take(planes, std::min<long long>(at - position, kSampleRate))) return false;
            }
        }
        const int capacity = swr_get_out_samples(r.swr, in ? in->nb_samples : 0) + 32;
        left.resize(size_t(capacity));
        right.resize(size_t(capacity));
        uint8_t *out[2] = {reinterpret_cast<uint8_t *>(left.data()), reinterpret_cast<uint8_t *>(right.data())};
        // A null input flushes the tail the resampler still holds.
        const int n = swr_convert(r.swr, out, capacity, in ? const_cast<const uint8_t **>(in->extended_data) : nullptr,
                                  in ? in->nb_samples : 0);
        if (n < 0) return false;
        float *planes[2] = {left.data(), right.data()};
        return take(planes, n);
    };

    // The source is read from its start up to the last wanted sample.
    const double last = wanted.empty() ? 0.0 : double(wanted.back().second);
    double reported = 0;
    // Decoding stops once the last wanted piece is filled, so the rest of the source is not read.
    while (piece < wanted.size()) {
        if (cancel && cancel->load()) return std::unexpected(Error::cancelled);
        if (!r.nextFrame()) break;
        if (!convert(r.frame)) return std::unexpected(Error::decodeFailed);
        // Reports only after a further hundredth of the way, not on each frame.
        if (onProgress && last > 0 && double(position) / last >= reported + 0.01) {
            reported = std::min(double(position) / last, 1.0);
            onProgress(reported);
        }
    }
    // Needed only when the source ran out first: the resampler's tail may still belong to an open
    // piece.
    if (r.swr && piece < wanted.size() && !convert(nullptr)) return std::unexpected(Error::decodeFailed);
    // A source whose sound ends early: the rest of the wanted pieces is silent.
    for (; piece < wanted.size(); ++piece) {
        // A piece may be partly filled already: for [0, 96000) with position at 60000, 36000
        // samples of silence are added.
        const long long from = std::max(wanted[piece].first, position);
        if (wanted[piece].second > from && !encoder.pushSilence(wanted[piece].second - from))
            return std::unexpected(Error::encodeFailed);
    }
    std::unique_ptr<ClipAudioTrack> track(new ClipAudioTrack);
    if (!encoder.finish(*track)) return std::unexpected(Error::encodeFailed);
    return track;
}
