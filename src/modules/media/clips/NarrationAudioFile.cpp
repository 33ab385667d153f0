/*
 * Writes encoded packets into an M4A container through FFmpeg's muxer. open() sets up one stream
 * and writes the header, write() adds packets in the order they arrive, and finish() writes the
 * trailer and closes the file. The steps share m_error, which open() also returns when a file step
 * fails.
 */
#include "modules/media/clips/NarrationAudioFile.h"

#include "modules/media/clips/ExportTemporaryFile.h"
#include "modules/media/clips/NarrationAudioEncoder.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

NarrationAudioFile::~NarrationAudioFile()
{
    if (!m_format) return;
    // finish() leaves pb null, so this closes just a file that was abandoned before its end.
    if (m_format->pb) avio_closep(&m_format->pb);
    avformat_free_context(m_format);
}

std::expected<std::unique_ptr<NarrationAudioFile>, int> NarrationAudioFile::open(const QString &path,
                                                                                const AVCodecParameters *stream)
{
    std::unique_ptr<NarrationAudioFile> f(new NarrationAudioFile);
    // The "ipod" muxer writes the M4A form players expect.
    if (avformat_alloc_output_context2(&f->m_format, nullptr, "ipod", nullptr) < 0 || !f->m_format)
        return std::unexpected(0);
    AVFormatContext *format = f->m_format;
    f->m_stream = avformat_new_stream(format, nullptr);
    if (!f->m_stream || avcodec_parameters_copy(f->m_stream->codecpar, stream) < 0) return std::unexpected(0);
    f->m_stream->time_base = AVRational{1, NarrationAudioEncoder::kSampleRate};
    // The temporary file's name doesn't end in ".m4a"; the muxer is told the
    // name the file will have, so it doesn't warn about it.
    av_freep(&format->url);
    // The format context frees this string itself, so it must come from FFmpeg's allocator.
    format->url = av_strdup("narration.m4a");
    if (!noteFileStep(format, avio_open(&format->pb, QFile::encodeName(path).constData(), AVIO_FLAG_WRITE), f->m_error) ||
        !noteFileStep(format, avformat_write_header(format, nullptr), f->m_error))
        return std::unexpected(f->m_error);
    return f;
}

bool NarrationAudioFile::write(AVPacket *packet)
{
    // Writing the header may change the stream's time base, so times are converted to the one in
    // force. This alters the caller's packet in place.
    av_packet_rescale_ts(packet, AVRational{1, NarrationAudioEncoder::kSampleRate}, m_stream->time_base);
    packet->stream_index = m_stream->index;
    return noteFileStep(m_format, av_write_frame(m_format, packet), m_error);
}

bool NarrationAudioFile::finish()
{
    bool ok = noteFileStep(m_format, av_write_trailer(m_format), m_error);
    // The file is closed even after a failed trailer, and closing can itself report a failed write
    // of buffered data.
    if (!noteFileStep(m_format, avio_closep(&m_format->pb), m_error)) ok = false;
    return ok;
}
