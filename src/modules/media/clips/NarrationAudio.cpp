#include "modules/media/clips/NarrationAudio.h"

#include "modules/media/clips/ClipAudioTrack.h"
#include "modules/media/clips/ExportTemporaryFile.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace NarrationAudio {

using ClipAudioExporter::ExportError;
using ClipAudioExporter::kShortestExport;

namespace {

// The encoded sound in the "ipod" muxer (the M4A form players expect).
// `fileError` gets the file's first failure as an FFmpeg code.
bool writeM4A(const ClipAudioTrack &track, const QString &path, int &fileError)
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
    if (!noteFileStep(format, avio_open(&format->pb, QFile::encodeName(path).constData(), AVIO_FLAG_WRITE), fileError))
        return false;
    if (!noteFileStep(format, avformat_write_header(format, nullptr), fileError)) return false;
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
        if (!noteFileStep(format, av_interleaved_write_frame(format, packet), fileError)) {
            ok = false;
            break;
        }
    }
    av_packet_free(&packet);
    if (!noteFileStep(format, av_write_trailer(format), fileError)) ok = false;
    if (!noteFileStep(format, avio_closep(&format->pb), fileError)) ok = false;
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

    const auto reading = [&](double part) {
        if (onProgress) onProgress(0.05 + 0.85 * part);
    };
    auto track = ClipAudioTrack::splice(source, segments, seconds, cancel, reading);
    if (!track) {
        switch (track.error()) {
        case ClipAudioTrack::Error::noAudio: return std::unexpected(ExportError::noAudioTrack);
        case ClipAudioTrack::Error::cancelled: return std::unexpected(ExportError::cancelled);
        default: return std::unexpected(ExportError::exportFailed);
        }
    }
    if (cancel && cancel->load()) return std::unexpected(ExportError::cancelled);
    // A full disk is named as such; the temporary file goes either way.
    const auto failure = [](const AnyCaptureError &error) {
        return std::unexpected(isDiskFullError(error) ? ExportError::diskFull : ExportError::exportFailed);
    };
    auto temporary = ExportTemporaryFile::create(destination);
    if (!temporary) return failure(exportWriteFailure(temporary.error()));
    int fileError = 0;
    if (!writeM4A(**track, temporary->path(), fileError)) return failure(exportWriteFailure(fileError));
    if (auto delivered = temporary->deliver(); !delivered) return failure(exportWriteFailure(delivered.error()));
    if (onProgress) onProgress(1.0);
    return {};
}

}  // namespace NarrationAudio
