#include "recording/Mp4Writer.h"
#include "modules/media/common/MediaError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <limits>
#include <numeric>
#include <vector>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A killed process loses the fragment being gathered and the pictures the
// encoder still holds: together well under a second.
constexpr const char *kFragmentMicroseconds = "250000";

// Copies the packets of a fragmented movie into an ordinary MP4 whose index
// comes first, in a new file beside it, and puts that in its place. Nothing
// is encoded again. On any failure the fragmented movie stays: it plays as it
// is. A movie cut off mid-write ends in a fragment that never reached the
// disk whole; with `cutOff` the copy ends at the last whole packet.
int rewriteWithIndexFirst(const QString &path, bool cutOff)
{
    const QFileInfo info(path);
    // Named like every hidden file the start-up sweep clears, so a copy a
    // killed process left behind does not stay.
    QTemporaryFile out(info.dir().filePath(QStringLiteral(".%1.vellumark-tmp-XXXXXX").arg(info.fileName())));
    if (!out.open()) return AVERROR(EIO);
    const QByteArray inPath = path.toUtf8(), outPath = out.fileName().toUtf8();
    AVFormatContext *in = nullptr, *dst = nullptr;
    int rc = avformat_open_input(&in, inPath.constData(), nullptr, nullptr);
    if (rc >= 0) rc = avformat_find_stream_info(in, nullptr);
    if (rc >= 0) rc = avformat_alloc_output_context2(&dst, av_guess_format("mp4", nullptr, nullptr), nullptr, outPath.constData());
    if (rc >= 0 && !dst) rc = AVERROR(ENOMEM);
    for (unsigned i = 0; rc >= 0 && i < in->nb_streams; ++i) {
        AVStream *s = avformat_new_stream(dst, nullptr);
        if (!s) rc = AVERROR(ENOMEM);
        if (rc >= 0) rc = avcodec_parameters_copy(s->codecpar, in->streams[i]->codecpar);
        if (rc >= 0) {
            s->codecpar->codec_tag = 0;
            s->time_base = in->streams[i]->time_base;
            s->avg_frame_rate = in->streams[i]->avg_frame_rate;
        }
    }
    bool ioOpen = false;
    if (rc >= 0) rc = avio_open(&dst->pb, outPath.constData(), AVIO_FLAG_WRITE);
    ioOpen = rc >= 0;
    if (rc >= 0) {
        AVDictionary *opts = nullptr;
        av_dict_set(&opts, "movflags", "faststart", 0);
        rc = avformat_write_header(dst, &opts);
        av_dict_free(&opts);
    }
    AVPacket *packet = rc >= 0 ? av_packet_alloc() : nullptr;
    if (rc >= 0 && !packet) rc = AVERROR(ENOMEM);
    int64_t copied = 0;
    while (rc >= 0) {
        const int read = av_read_frame(in, packet);
        if (read == AVERROR_EOF) break;
        if (read < 0) {
            if (cutOff && read == AVERROR_INVALIDDATA && copied > 0) break;
            rc = read;
            break;
        }
        if (cutOff && (packet->flags & AV_PKT_FLAG_CORRUPT)) {
            av_packet_unref(packet);
            break;
        }
        ++copied;
        const AVStream *from = in->streams[packet->stream_index];
        av_packet_rescale_ts(packet, from->time_base, dst->streams[packet->stream_index]->time_base);
        packet->pos = -1;
        rc = av_interleaved_write_frame(dst, packet);
        av_packet_unref(packet);
    }
    if (rc >= 0) rc = av_write_trailer(dst);
    av_packet_free(&packet);
    if (ioOpen) {
        const int closeRc = avio_closep(&dst->pb);
        if (rc >= 0 && closeRc < 0) rc = closeRc;
    }
    if (dst) avformat_free_context(dst);
    if (in) avformat_close_input(&in);
    if (rc < 0) return rc;
    // The copy takes the movie's place with the movie's permissions (made
    // under the user's umask), not the private ones of a temporary file.
    struct stat original {};
    if (::stat(inPath.constData(), &original) == 0) (void)::fchmod(out.handle(), original.st_mode & 07777);
    // The finished copy reaches the disk before it replaces the only other one.
    if (::fsync(out.handle()) != 0) return AVERROR(EIO);
    if (std::rename(outPath.constData(), inPath.constData()) != 0) return AVERROR(errno);
    out.setAutoRemove(false);
    return 0;
}

// The type and the declared size of the box at `at`; a size of 0 means "to
// the end of the file".
std::optional<std::pair<QByteArray, qint64>> boxAt(QFile &file, qint64 at, qint64 end)
{
    if (at + 8 > end || !file.seek(at)) return std::nullopt;
    const QByteArray head = file.read(16);
    if (head.size() < 8) return std::nullopt;
    auto u32 = [&head](int i) {
        return (quint64(uchar(head[i])) << 24) | (quint64(uchar(head[i + 1])) << 16) | (quint64(uchar(head[i + 2])) << 8) |
               quint64(uchar(head[i + 3]));
    };
    quint64 size = u32(0);
    if (size == 1) {
        if (head.size() < 16) return std::nullopt;
        size = (u32(8) << 32) | u32(12);
    } else if (size == 0) {
        size = quint64(end - at);
    }
    if (size < 8 || size > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
    return std::pair{head.mid(4, 4), qint64(size)};
}

}  // namespace

bool Mp4Writer::diskFull() const { return m_failure && isDiskFullError(*m_failure); }

bool Mp4Writer::trimToWholeFragments(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) return false;
    const qint64 end = file.size();
    // Keeps the boxes before the first fragment and every fragment whose
    // header ("moof") and samples ("mdat") both reached the disk whole.
    qint64 keep = 0, at = 0;
    std::optional<qint64> openFragment;
    bool fragments = false;
    while (const auto box = boxAt(file, at, end)) {
        if (box->second > end - at) break;  // cut off
        const qint64 next = at + box->second;
        if (box->first == "moof") {
            if (openFragment) break;
            openFragment = at;
        } else if (box->first == "mdat" && openFragment) {
            openFragment.reset();
            fragments = true;
            keep = next;
        } else if (openFragment) {
            break;
        } else if (!fragments) {
            keep = next;  // the file's header and index
        }
        at = next;
    }
    if (!fragments) return false;
    return keep == end || file.resize(keep);
}

namespace {

// From the first picture shown to the end of the last one, which lasts one
// frame. A frame is the step of the grid the pictures lie on (the greatest
// common step between their times): a recording that skipped pictures on a
// busy machine still has its pictures on its frame rate's grid, where an
// average rate or a packet's own length (the step to the next picture in
// decoding order) would stretch the last one over the gap before it. Times
// on no grid finer than 1/240 s (a variable-rate movie) take the smallest
// step instead.
std::optional<std::pair<int64_t, int64_t>> pictureTimelineEnd(std::vector<int64_t> times, int64_t lastLength,
                                                              AVRational timeBase)
{
    if (times.empty()) return std::nullopt;
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    int64_t grid = 0, smallest = 0;
    for (size_t i = 1; i < times.size(); ++i) {
        const int64_t step = times[i] - times[i - 1];
        grid = std::gcd(grid, step);
        smallest = smallest ? std::min(smallest, step) : step;
    }
    const int64_t finest = av_rescale_q(1, AVRational{1, 240}, timeBase);
    int64_t frame = grid >= std::max<int64_t>(1, finest) ? grid : smallest;
    if (frame <= 0) frame = lastLength;
    const int64_t end = times.back() + std::max<int64_t>(0, frame);
    if (end <= times.front()) return std::nullopt;
    return std::pair{times.front(), end};
}

}  // namespace

std::optional<double> Mp4Writer::videoSeconds(const QString &path)
{
    AVFormatContext *fmt = nullptr;
    if (avformat_open_input(&fmt, path.toUtf8().constData(), nullptr, nullptr) < 0) return std::nullopt;
    std::optional<double> seconds;
    AVPacket *packet = av_packet_alloc();
    const int index = avformat_find_stream_info(fmt, nullptr) >= 0
                          ? av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                          : -1;
    if (index >= 0 && packet) {
        std::vector<int64_t> times;
        int64_t lastLength = 0, latest = 0;
        while (av_read_frame(fmt, packet) >= 0) {
            if (packet->stream_index == index && !(packet->flags & AV_PKT_FLAG_CORRUPT)) {
                const int64_t t = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
                if (t != AV_NOPTS_VALUE) {
                    if (times.empty() || t >= latest) {
                        latest = t;
                        lastLength = packet->duration;
                    }
                    times.push_back(t);
                }
            }
            av_packet_unref(packet);
        }
        const AVStream *stream = fmt->streams[index];
        if (const auto end = pictureTimelineEnd(std::move(times), lastLength, stream->time_base))
            seconds = double(end->second - end->first) * av_q2d(stream->time_base);
    }
    av_packet_free(&packet);
    avformat_close_input(&fmt);
    return seconds;
}

Mp4Writer::~Mp4Writer() { close(); }

std::expected<std::unique_ptr<Mp4Writer>, AnyCaptureError> Mp4Writer::create(const Mp4WriterSettings &settings)
{
    // The encoders narrate every file on stderr; only errors are of interest.
    av_log_set_level(AV_LOG_ERROR);
    std::unique_ptr<Mp4Writer> w(new Mp4Writer);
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
    v->thread_count = 0;
    if (w->m_format->oformat->flags & AVFMT_GLOBALHEADER) v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(v->priv_data, "preset", "veryfast", 0);
    // Every picture leaves the encoder as it goes in: none is held back for
    // reordering, looking ahead or threads taking turns. Held pictures are
    // what a killed recording loses, and on a busy machine, where pictures
    // come sparse, a dozen of them span more than a second.
    av_opt_set(v->priv_data, "x264-params", "bframes=0:rc-lookahead=0:sync-lookahead=0:sliced-threads=1", 0);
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

bool Mp4Writer::encode(AVCodecContext *codec, AVStream *stream, AVFrame *frame)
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
        rc = av_interleaved_write_frame(m_format, m_packet);
        if (rc < 0) {
            if (!m_failure) m_failure = mediaError(rc, QStringLiteral("The writer could not write to the file"));
            return false;
        }
    }
}

bool Mp4Writer::writeVideo(const QImage &picture, int64_t ptsUs)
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

int64_t Mp4Writer::videoPts(int64_t ptsUs)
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

bool Mp4Writer::writeVideoFrame(AVFrame *frame, int64_t ptsUs)
{
    if (!m_headerWritten || m_failure || !frame) return false;
    const int64_t pts = videoPts(ptsUs);
    frame->pts = pts;
    if (!encode(m_video, m_videoStream, frame)) return false;
    ++m_videoFrames;
    return true;
}

bool Mp4Writer::encodeAudioFrames(bool flushPartial)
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

bool Mp4Writer::writeAudio(const float *interleaved, int frames)
{
    if (!m_audio || !m_headerWritten || m_failure || m_audioFailure || frames <= 0) return false;
    m_pendingAudio.insert(m_pendingAudio.end(), interleaved, interleaved + static_cast<size_t>(frames) * 2);
    m_audioFramesQueued += frames;
    return encodeAudioFrames(false);
}

std::expected<void, AnyCaptureError> Mp4Writer::finish()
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

std::expected<void, AnyCaptureError> Mp4Writer::finishCutOff(const QString &path)
{
    av_log_set_level(AV_LOG_ERROR);
    if (const int rc = rewriteWithIndexFirst(path, true); rc < 0)
        return std::unexpected(AnyCaptureError(mediaError(rc, QStringLiteral("Cannot finish the recording"))));
    return {};
}

bool Mp4Writer::isFragmented(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // The top-level boxes: a fragment ("moof") or an index announcing
    // fragments ("mvex" inside "moov") mark a movie that was never finished.
    // A box claiming more than its parent holds ends with the parent.
    auto readHeader = [&file](qint64 at, qint64 end) {
        auto box = boxAt(file, at, end);
        if (box) box->second = std::min(box->second, end - at);
        return box;
    };
    const qint64 end = file.size();
    for (qint64 at = 0;;) {
        const auto box = readHeader(at, end);
        if (!box) return false;
        if (box->first == "moof") return true;
        if (box->first == "moov") {
            for (qint64 child = at + 8; child < at + box->second;) {
                const auto inner = readHeader(child, at + box->second);
                if (!inner) break;
                if (inner->first == "mvex") return true;
                child += inner->second;
            }
        }
        at += box->second;
    }
}

void Mp4Writer::cancel()
{
    m_headerWritten = false;
    if (m_ioOpen) avio_closep(&m_format->pb);
    m_ioOpen = false;
}

void Mp4Writer::close()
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

bool hasRecordedVideo(const QString &path)
{
    // A movie whose last write failed can hold an index and the start of a
    // fragment whose samples never reached the disk: it only counts when a
    // picture decodes from it without a fault.
    AVFormatContext *fmt = nullptr;
    if (avformat_open_input(&fmt, path.toUtf8().constData(), nullptr, nullptr) < 0) return false;
    bool ok = false;
    AVCodecContext *dec = nullptr;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    const int index = avformat_find_stream_info(fmt, nullptr) >= 0
                          ? av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                          : -1;
    const AVCodec *codec = index >= 0 ? avcodec_find_decoder(fmt->streams[index]->codecpar->codec_id) : nullptr;
    if (codec && packet && frame && (dec = avcodec_alloc_context3(codec)) &&
        avcodec_parameters_to_context(dec, fmt->streams[index]->codecpar) >= 0) {
        dec->err_recognition = AV_EF_EXPLODE;
        dec->thread_count = 1;
        if (avcodec_open2(dec, codec, nullptr) >= 0) {
            bool flushed = false;
            while (!ok) {
                const int read = av_read_frame(fmt, packet);
                if (read < 0) {
                    if (flushed) break;
                    avcodec_send_packet(dec, nullptr);
                    flushed = true;
                } else if (packet->stream_index != index) {
                    av_packet_unref(packet);
                    continue;
                } else {
                    const bool whole = !(packet->flags & AV_PKT_FLAG_CORRUPT);
                    const int sent = avcodec_send_packet(dec, packet);
                    av_packet_unref(packet);
                    if (!whole || (sent < 0 && sent != AVERROR(EAGAIN))) break;
                }
                int got = avcodec_receive_frame(dec, frame);
                if (got >= 0) ok = !frame->decode_error_flags && !(frame->flags & AV_FRAME_FLAG_CORRUPT);
                else if (got != AVERROR(EAGAIN)) break;
                if (got >= 0 && !ok) break;
            }
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    return ok;
}
