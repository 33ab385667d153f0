#include "media/NarrationExport.h"

#include "media/ClipAudioTrack.h"
#include "media/ExportTemporaryFile.h"
#include "platform/FileOps.h"

#include <QDir>
#include <QFile>
#include <QUuid>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace ClipAudioExporter {

namespace {

// The encoded sound in the "ipod" muxer (the M4A form players expect).
bool writeM4A(const ClipAudioTrack &track, const QString &path)
{
    AVFormatContext *format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "ipod", nullptr) < 0 || !format) return false;
    struct Closer {
        AVFormatContext *format;
        ~Closer()
        {
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    } closer{format};
    AVStream *stream = avformat_new_stream(format, nullptr);
    if (!stream || avcodec_parameters_copy(stream->codecpar, track.parameters()) < 0) return false;
    stream->codecpar->codec_tag = 0;
    stream->time_base = AVRational{1, ClipAudioTrack::kSampleRate};
    // The temporary file's name doesn't end in ".m4a"; the muxer is told the
    // name the file will have, so it doesn't warn about it.
    av_freep(&format->url);
    format->url = av_strdup("narration.m4a");
    if (avio_open(&format->pb, QFile::encodeName(path).constData(), AVIO_FLAG_WRITE) < 0) return false;
    if (avformat_write_header(format, nullptr) < 0) return false;
    AVPacket *packet = av_packet_alloc();
    if (!packet) return false;
    bool ok = true;
    for (const AVPacket *source : track.packets()) {
        if (av_packet_ref(packet, source) < 0) {
            ok = false;
            break;
        }
        av_packet_rescale_ts(packet, AVRational{1, ClipAudioTrack::kSampleRate}, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(format, packet) < 0) {
            ok = false;
            break;
        }
    }
    av_packet_free(&packet);
    if (av_write_trailer(format) < 0) ok = false;
    if (avio_closep(&format->pb) < 0) ok = false;
    return ok;
}

}  // namespace

std::expected<void, ExportError> exportM4A(const QString &source, const QString &destination, const ClipProject &project,
                                           const std::function<void(double)> &onProgress, const std::atomic<bool> *cancel)
{
    if (!ClipAudioTrack::hasAudio(source)) return std::unexpected(ExportError::noAudioTrack);
    std::vector<ClipProject::Segment> segments = project.keptSegments();
    if (segments.empty()) return std::unexpected(ExportError::tooShort);
    if (segments.size() == 1 && segments[0].end - segments[0].start < kShortestExport)
        segments[0].end = segments[0].start + kShortestExport;
    if (onProgress) onProgress(0.05);
    double seconds = 0;
    for (const auto &s : segments) seconds += std::max(0.0, s.end - s.start);

    auto track = ClipAudioTrack::splice(source, segments, seconds, cancel);
    if (!track) {
        switch (track.error()) {
        case ClipAudioTrack::Error::noAudio: return std::unexpected(ExportError::noAudioTrack);
        case ClipAudioTrack::Error::cancelled: return std::unexpected(ExportError::cancelled);
        default: return std::unexpected(ExportError::exportFailed);
        }
    }
    if (cancel && cancel->load()) return std::unexpected(ExportError::cancelled);
    auto temporary = ExportTemporaryFile::create(destination);
    if (!temporary) return std::unexpected(ExportError::exportFailed);
    if (!writeM4A(**track, temporary->path()) || !temporary->deliver()) return std::unexpected(ExportError::exportFailed);
    if (onProgress) onProgress(1.0);
    return {};
}

QString speechAudioFolder()
{
    const auto base = fileops::privateTemporaryDirectory();
    return base ? QDir(*base).filePath(QStringLiteral("Vellumark")) : QString();
}

std::expected<QString, ExportError> exportSpeechAudio(const QString &source, const ClipProject &project,
                                                      const std::atomic<bool> *cancel)
{
    const QString folder = speechAudioFolder();
    if (folder.isEmpty() || !fileops::ensureDirectory(folder)) return std::unexpected(ExportError::exportFailed);
    const QString file = QDir(folder).filePath(QStringLiteral("vellumark-asr-") +
                                               QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                                               QStringLiteral(".m4a"));
    auto written = exportM4A(source, file, project, {}, cancel);
    if (!written) return std::unexpected(written.error());
    return file;
}

}  // namespace ClipAudioExporter
