/*
 * Remuxes a movie into a temporary file in the same directory and renames that file over the
 * movie. The streams are set up first, then the packets are copied with their times rescaled, and
 * the trailer completes the index. One result code runs through all the steps: once it is negative
 * the later steps are skipped, but the FFmpeg cleanup still runs. The movie's path is touched only
 * by the final rename.
 */
#include "modules/media/recording/Mp4IndexFirst.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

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
            // A tag from the input container may not suit the output; zero lets the muxer choose.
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
            // Damage counts as the cut-off end only after at least one packet was copied; before
            // that it stays an error.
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
        // Writing the header may change the output stream's time base, so it is read from the
        // stream here and not assumed equal to the input's.
        av_packet_rescale_ts(packet, from->time_base, dst->streams[packet->stream_index]->time_base);
        packet->pos = -1;
        rc = av_interleaved_write_frame(dst, packet);
        av_packet_unref(packet);
    }
    if (rc >= 0) rc = av_write_trailer(dst);
    av_packet_free(&packet);
    if (ioOpen) {
        const int closeRc = avio_closep(&dst->pb);
        // Closing writes out buffered bytes, so a full disk may show only here. An earlier error
        // is kept.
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
    // Until this point every return lets the temporary file delete itself; after the rename its
    // old name no longer belongs to it.
    out.setAutoRemove(false);
    return 0;
}
