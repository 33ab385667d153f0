/*
 * Encodes pictures to H.264 and muxes them with already encoded sound packets into one movie file.
 * create() sets up the muxer, encoder, streams and output through open(); the caller then fills
 * the shared frame and calls write() for each picture, and finish() once at the end. Each video
 * packet that leaves the encoder in drain() first lets in the sound due by then, so both tracks
 * advance together. Results of file operations pass through fileStep(), which keeps the first
 * error code apart from encoder failures.
 */
#include "modules/media/clips/ClipMovieWriter.h"

#include "modules/media/clips/ExportTemporaryFile.h"

#include <QFile>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace {

// Output times are kept in 1/90000 s: fine enough for any frame rate.
constexpr AVRational kVideoTimeBase{1, 90000};

}  // namespace

ClipMovieWriter::~ClipMovieWriter()
{
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_video);
    // avformat_free_context() doesn't close the output, so a writer dropped before finish() closes
    // it here; after finish() pb is already null.
    if (m_format) {
        if (m_format->pb) avio_closep(&m_format->pb);
        avformat_free_context(m_format);
    }
}

std::expected<std::unique_ptr<ClipMovieWriter>, int> ClipMovieWriter::create(const Settings &settings)
{
    av_log_set_level(AV_LOG_ERROR);  // the encoders' chatter is not for the user's log
    std::unique_ptr<ClipMovieWriter> w(new ClipMovieWriter);
    if (!w->open(settings)) return std::unexpected(w->m_fileError);
    return w;
}

bool ClipMovieWriter::open(const Settings &settings)
{
    m_settings = settings;
    if (avformat_alloc_output_context2(&m_format, nullptr, settings.muxer, nullptr) < 0 || !m_format)
        return false;
    const AVCodec *h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264) return false;
    m_video = avcodec_alloc_context3(h264);
    AVCodecContext *v = m_video;
    v->width = settings.width;
    v->height = settings.height;
    v->pix_fmt = AV_PIX_FMT_YUV420P;
    v->time_base = kVideoTimeBase;
    const double fps = settings.frameRate > 0 && std::isfinite(settings.frameRate) ? settings.frameRate : 30.0;
    v->framerate = av_d2q(fps, 100000);
    v->bit_rate = settings.bitRate;
    v->thread_count = 0;
    // MP4-style containers keep the H.264 parameter sets in the file header. The flag puts them in
    // the context's extradata, which avcodec_open2() fills, so the encoder must be open before its
    // parameters are copied to the stream.
    v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(v->priv_data, "preset", "veryfast", 0);
    av_opt_set(v->priv_data, "profile", "high", 0);
    if (avcodec_open2(v, h264, nullptr) < 0) return false;

    m_videoStream = avformat_new_stream(m_format, nullptr);
    if (!m_videoStream || avcodec_parameters_from_context(m_videoStream->codecpar, v) < 0) return false;
    m_videoStream->time_base = kVideoTimeBase;
    m_videoStream->avg_frame_rate = v->framerate;
    if (settings.audio && settings.audio->parameters()) {
        m_audioStream = avformat_new_stream(m_format, nullptr);
        if (!m_audioStream || avcodec_parameters_copy(m_audioStream->codecpar, settings.audio->parameters()) < 0)
            return false;
        m_audioStream->time_base = AVRational{1, ClipAudioTrack::kSampleRate};
    }

    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(settings.path);
    const int opened = avio_open2(&m_format->pb, url.constData(), AVIO_FLAG_WRITE, nullptr, &options);
    av_dict_free(&options);
    if (!fileStep(opened)) return false;
    // The muxer may replace the streams' time bases here, which is why packets are rescaled before
    // writing even where the two bases start out equal.
    if (!fileStep(avformat_write_header(m_format, nullptr))) return false;
    m_headerWritten = true;

    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_frame || !m_packet) return false;
    m_frame->format = AV_PIX_FMT_YUV420P;
    m_frame->width = settings.width;
    m_frame->height = settings.height;
    if (av_frame_get_buffer(m_frame, 0) < 0) return false;
    return true;
}

bool ClipMovieWriter::writeAudioUpTo(double seconds)
{
    if (!m_audioStream) return true;
    const auto &packets = m_settings.audio->packets();
    while (m_nextAudio < packets.size()) {
        const AVPacket *source = packets[m_nextAudio];
        if (double(source->pts) / ClipAudioTrack::kSampleRate > seconds) break;
        // The track keeps its own packets, and stream index and times are changed below, so a
        // clone is written.
        AVPacket *copy = av_packet_clone(source);
        if (!copy) return false;
        copy->stream_index = m_audioStream->index;
        av_packet_rescale_ts(copy, AVRational{1, ClipAudioTrack::kSampleRate}, m_audioStream->time_base);
        const int written = av_interleaved_write_frame(m_format, copy);
        av_packet_free(&copy);
        if (!fileStep(written)) return false;
        ++m_nextAudio;
    }
    return true;
}

bool ClipMovieWriter::drain(AVFrame *frame)
{
    if (avcodec_send_frame(m_video, frame) < 0) return false;
    for (;;) {
        const int got = avcodec_receive_packet(m_video, m_packet);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
        if (got < 0) return false;
        // Sound runs a quarter of a second ahead of the picture: a packet with dts 45000 is at 0.5
        // s and lets through sound up to 0.75 s.
        const double dts = double(m_packet->dts) * av_q2d(kVideoTimeBase);
        if (!writeAudioUpTo(dts + 0.25)) return false;
        m_packet->stream_index = m_videoStream->index;
        av_packet_rescale_ts(m_packet, kVideoTimeBase, m_videoStream->time_base);
        if (!fileStep(av_interleaved_write_frame(m_format, m_packet))) return false;
    }
}

bool ClipMovieWriter::write(double seconds)
{
    // A thirtieth of a second becomes 3000 ticks. m_lastPts starts at -1, so a first picture at
    // time 0 passes; one that rounds to the same tick as the last is skipped without an error and
    // isn't counted.
    const int64_t pts = std::llround(seconds * kVideoTimeBase.den);
    if (pts <= m_lastPts) return true;  // the muxer refuses a time that doesn't rise
    m_lastPts = pts;
    m_frame->pts = pts;
    ++m_frames;
    return drain(m_frame);
}

bool ClipMovieWriter::finish()
{
    if (!m_headerWritten) return false;
    // A null frame makes the encoder give out the pictures it held back. The rest of the sound
    // follows, and the trailer comes last because nothing can be added after it.
    if (!drain(nullptr)) return false;
    if (!writeAudioUpTo(1e18)) return false;
    if (!fileStep(av_write_trailer(m_format))) return false;
    // Closing flushes the output buffer, so a full disk may show only here.
    return fileStep(avio_closep(&m_format->pb));
}

bool ClipMovieWriter::fileStep(int result) { return noteFileStep(m_format, result, m_fileError); }
