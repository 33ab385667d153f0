#include "modules/media/recording/Mp4WriterFfmpeg.h"
#include "modules/media/common/MediaError.h"
#include "modules/media/recording/FrameConverterFfmpeg.h"
#include "modules/media/recording/Mp4IndexFirst.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// A killed process loses the fragment being gathered and the pictures the
// encoder still holds: together well under a second.
constexpr const char *kFragmentMicroseconds = "250000";

}  // namespace

Mp4WriterFfmpeg::~Mp4WriterFfmpeg() { close(); }

std::expected<std::unique_ptr<Mp4WriterFfmpeg>, AnyCaptureError> Mp4WriterFfmpeg::create(const Mp4WriterSettings &settings)
{
    // The encoders narrate every file on stderr; only errors are of interest.
    av_log_set_level(AV_LOG_ERROR);
    std::unique_ptr<Mp4WriterFfmpeg> w(new Mp4WriterFfmpeg);
    w->m_settings = settings;
    const QByteArray path = settings.path.toUtf8();
    int rc = avformat_alloc_output_context2(&w->m_format, av_guess_format("mp4", nullptr, nullptr), nullptr, path.constData());
    if (rc < 0 || !w->m_format) return std::unexpected(AnyCaptureError(mediaError(rc, QStringLiteral("Cannot set up the writer"))));

    const AVCodec *h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264) return std::unexpected(AnyCaptureError(RecordingError::writerFailed));
    w->m_videoStream = avformat_new_stream(w->m_format, nullptr);
    w->m_video = avcodec_alloc_context3(h264);
    if (!w->m_videoStream || !w->m_video) return std::unexpected(AnyCaptureError(RecordingError::writerFailed));
    AVCodecContext *v = w->m_video;
    v->width = settings.width;
    v->height = settings.height;
    v->pix_fmt = AV_PIX_FMT_YUV420P;
    v->time_base = AVRational{1, 90000};
    v->framerate = AVRational{settings.fps, 1};
    v->bit_rate = settings.bitRate;
    v->gop_size = settings.fps * 2;
    // Frames in flight on threads of their own: a picture cut into slices
    // waits for the slowest slice, and on a busy machine that lost every
    // other frame of full motion at 60 fps. Each thread holds one picture
    // back; eight keep that to a few tenths of a second, which the
    // fragments already span.
    v->thread_count = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
    if (w->m_format->oformat->flags & AVFMT_GLOBALHEADER) v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(v->priv_data, "preset", "veryfast", 0);
    // No picture is held back for reordering or looking ahead, only one per
    // encoding thread. Held pictures are what a killed recording loses,
    // and on a busy machine, where pictures come sparse, a dozen of them span
    // more than a second.
    av_opt_set(v->priv_data, "x264-params", "bframes=0:rc-lookahead=0:sync-lookahead=0", 0);
    rc = avcodec_open2(v, h264, nullptr);
    if (rc < 0) return std::unexpected(AnyCaptureError(mediaError(rc, QStringLiteral("Cannot start the video encoder"))));
    avcodec_parameters_from_context(w->m_videoStream->codecpar, v);
    w->m_videoStream->time_base = v->time_base;
    w->m_videoStream->avg_frame_rate = v->framerate;

    if (settings.withAudio) {
        const AVCodec *aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        w->m_audioStream = aac ? avformat_new_stream(w->m_format, nullptr) : nullptr;
        w->m_audio = aac ? avcodec_alloc_context3(aac) : nullptr;
        if (!w->m_audioStream || !w->m_audio) return std::unexpected(AnyCaptureError(RecordingError::writerFailed));
        AVCodecContext *a = w->m_audio;
        a->sample_fmt = AV_SAMPLE_FMT_FLTP;
        a->sample_rate = 48000;
        av_channel_layout_default(&a->ch_layout, 2);
        a->bit_rate = 128000;
        a->time_base = AVRational{1, 48000};
        if (w->m_format->oformat->flags & AVFMT_GLOBALHEADER) a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        rc = avcodec_open2(a, aac, nullptr);
        if (rc < 0) return std::unexpected(AnyCaptureError(mediaError(rc, QStringLiteral("Cannot start the audio encoder"))));
        avcodec_parameters_from_context(w->m_audioStream->codecpar, a);
        w->m_audioStream->time_base = a->time_base;
        w->m_audioFrame = av_frame_alloc();
        w->m_audioFrame->format = a->sample_fmt;
        w->m_audioFrame->nb_samples = a->frame_size > 0 ? a->frame_size : 1024;
        av_channel_layout_copy(&w->m_audioFrame->ch_layout, &a->ch_layout);
        w->m_audioFrame->sample_rate = 48000;
        if (av_frame_get_buffer(w->m_audioFrame, 0) < 0) return std::unexpected(AnyCaptureError(RecordingError::writerFailed));
    }

    w->m_videoFrame = av_frame_alloc();
    w->m_videoFrame->format = AV_PIX_FMT_YUV420P;
    w->m_videoFrame->width = settings.width;
    w->m_videoFrame->height = settings.height;
    if (av_frame_get_buffer(w->m_videoFrame, 0) < 0) return std::unexpected(AnyCaptureError(RecordingError::writerFailed));
    w->m_packet = av_packet_alloc();

    rc = avio_open(&w->m_format->pb, path.constData(), AVIO_FLAG_WRITE);
    if (rc < 0) return std::unexpected(AnyCaptureError(mediaError(rc, QStringLiteral("Cannot create the recording file"))));
    w->m_ioOpen = true;
    // Written in fragments while recording: a process that dies mid-way
    // leaves a movie that plays up to its last fragment. The index waits for
    // the first fragment so that it carries the edit lists (encoder delay,
    // AAC priming) that keep sound and picture aligned.
    AVDictionary *opts = nullptr;
    av_dict_set(&opts, "movflags", "frag_keyframe+empty_moov+delay_moov+default_base_moof", 0);
    av_dict_set(&opts, "frag_duration", kFragmentMicroseconds, 0);
    w->m_format->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    rc = avformat_write_header(w->m_format, &opts);
    av_dict_free(&opts);
    if (rc < 0) return std::unexpected(AnyCaptureError(mediaError(rc, QStringLiteral("Cannot start the recording file"))));
    w->m_headerWritten = true;
    return w;
}

bool Mp4WriterFfmpeg::encode(AVCodecContext *codec, AVStream *stream, AVFrame *frame)
{
    // A failing sound encoder silences the audio track; everything else
    // ends the writing.
    auto fail = [&](int rc, const QString &what) {
        auto &slot = codec == m_audio && !(rc == AVERROR(EIO) || rc == AVERROR(ENOSPC)) ? m_audioFailure : m_failure;
        if (!slot) slot = mediaError(rc, what);
        return false;
    };
    int rc = avcodec_send_frame(codec, frame);
    if (rc < 0 && rc != AVERROR_EOF) return fail(rc, QStringLiteral("The encoder refused a frame"));
    for (;;) {
        rc = avcodec_receive_packet(codec, m_packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) return fail(rc, QStringLiteral("The encoder failed"));
        // Each picture lasts one frame, the last one too: without a length
        // the muxer stretches the last picture over the gap before it or to
        // the end of the sound, and the movie plays longer than recorded.
        if (codec == m_video && m_packet->duration <= 0)
            m_packet->duration = av_rescale_q(1, AVRational{1, std::max(1, m_settings.fps)}, codec->time_base);
        av_packet_rescale_ts(m_packet, codec->time_base, stream->time_base);
        m_packet->stream_index = stream->index;
        // Written as it comes, not held until the other track catches up:
        // sound that comes late (a source that hands over seconds at once)
        // never keeps the pictures from the disk. Each fragment keeps every
        // track's samples apart anyway.
        rc = av_write_frame(m_format, m_packet);
        if (rc < 0) {
            if (!m_failure) m_failure = mediaError(rc, QStringLiteral("The writer could not write to the file"));
            return false;
        }
    }
}

bool Mp4WriterFfmpeg::writeVideo(const QImage &picture, int64_t ptsUs)
{
    if (!m_headerWritten || m_failure) return false;
    if (picture.isNull() || picture.depth() != 32) return false;
    m_sws = sws_getCachedContext(m_sws, picture.width(), picture.height(), AV_PIX_FMT_BGRA, m_settings.width,
                                 m_settings.height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_sws) return false;
    if (av_frame_make_writable(m_videoFrame) < 0) return false;
    const uint8_t *src[1] = {picture.constBits()};
    const int srcStride[1] = {static_cast<int>(picture.bytesPerLine())};
    sws_scale(m_sws, src, srcStride, 0, picture.height(), m_videoFrame->data, m_videoFrame->linesize);
    const int64_t pts = videoPts(ptsUs);
    m_videoFrame->pts = pts;
    if (!encode(m_video, m_videoStream, m_videoFrame)) return false;
    ++m_videoFrames;
    return true;
}

int64_t Mp4WriterFfmpeg::videoPts(int64_t ptsUs)
{
    // Pictures are timed by the capture clock, which wakes a little late now
    // and then: two pictures can lie closer than one frame apart. Players and
    // converters count such a movie in frames of its rate and would see two
    // pictures at one time, so each picture takes a slot of its own.
    const int fps = std::max(1, m_settings.fps);
    int64_t slot = av_rescale(ptsUs, fps, 1000000);
    if (slot <= m_lastVideoSlot) slot = m_lastVideoSlot + 1;
    m_lastVideoSlot = slot;
    return av_rescale(slot, 90000, fps);
}

bool Mp4WriterFfmpeg::writeVideoFrame(EncoderFrame &picture, int64_t ptsUs)
{
    AVFrame *frame = AvEncoderFrame::of(picture);
    if (!m_headerWritten || m_failure || !frame) return false;
    const int64_t pts = videoPts(ptsUs);
    frame->pts = pts;
    if (!encode(m_video, m_videoStream, frame)) return false;
    ++m_videoFrames;
    return true;
}

bool Mp4WriterFfmpeg::encodeAudioFrames(bool flushPartial)
{
    const int frameSize = m_audioFrame->nb_samples;
    size_t offset = 0;
    const size_t available = m_pendingAudio.size() / 2;
    while (available - offset >= static_cast<size_t>(frameSize) || (flushPartial && available > offset)) {
        const int n = static_cast<int>(std::min<size_t>(frameSize, available - offset));
        if (av_frame_make_writable(m_audioFrame) < 0) return false;
        auto *left = reinterpret_cast<float *>(m_audioFrame->data[0]);
        auto *right = reinterpret_cast<float *>(m_audioFrame->data[1]);
        const float *in = m_pendingAudio.data() + offset * 2;
        for (int i = 0; i < n; ++i) {
            left[i] = in[2 * i];
            right[i] = in[2 * i + 1];
        }
        for (int i = n; i < frameSize; ++i) left[i] = right[i] = 0.0f;
        // The last, shorter frame keeps its length where the encoder allows
        // it: the sound then ends where it was cut, not up to a frame later.
        const bool shortLast = n < frameSize && (m_audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
        m_audioFrame->nb_samples = shortLast ? n : frameSize;
        m_audioFrame->pts = m_audioPts;
        m_audioPts += m_audioFrame->nb_samples;
        offset += n;
        const bool encoded = encode(m_audio, m_audioStream, m_audioFrame);
        m_audioFrame->nb_samples = frameSize;
        if (!encoded) return false;
    }
    m_pendingAudio.erase(m_pendingAudio.begin(), m_pendingAudio.begin() + static_cast<std::ptrdiff_t>(offset * 2));
    return true;
}

bool Mp4WriterFfmpeg::writeAudio(const float *interleaved, int frames)
{
    if (!m_audio || !m_headerWritten || m_failure || m_audioFailure || frames <= 0) return false;
    m_pendingAudio.insert(m_pendingAudio.end(), interleaved, interleaved + static_cast<size_t>(frames) * 2);
    m_audioFramesQueued += frames;
    return encodeAudioFrames(false);
}

std::expected<void, AnyCaptureError> Mp4WriterFfmpeg::finish()
{
    if (!m_headerWritten) return std::unexpected(AnyCaptureError(RecordingError::writerFailed));
    if (!m_failure) {
        if (m_audio && !m_audioFailure) {
            encodeAudioFrames(true);
            encode(m_audio, m_audioStream, nullptr);
        }
        encode(m_video, m_videoStream, nullptr);
    }
    const int rc = av_write_trailer(m_format);
    if (rc < 0 && !m_failure) m_failure = mediaError(rc, QStringLiteral("The writer could not complete the file"));
    if (m_ioOpen) {
        const int closeRc = avio_closep(&m_format->pb);
        m_ioOpen = false;
        if (closeRc < 0 && !m_failure) m_failure = mediaError(closeRc, QStringLiteral("The writer could not close the file"));
    }
    m_headerWritten = false;
    if (m_failure) return std::unexpected(*m_failure);
    m_indexFirst = rewriteWithIndexFirst(m_settings.path, false) == 0;
    return {};
}

void Mp4WriterFfmpeg::cancel()
{
    m_headerWritten = false;
    if (m_ioOpen) avio_closep(&m_format->pb);
    m_ioOpen = false;
}

void Mp4WriterFfmpeg::close()
{
    cancel();
    sws_freeContext(m_sws);
    m_sws = nullptr;
    av_frame_free(&m_videoFrame);
    av_frame_free(&m_audioFrame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_video);
    avcodec_free_context(&m_audio);
    if (m_format) avformat_free_context(m_format);
    m_format = nullptr;
}
