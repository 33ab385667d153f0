/*
 * Samples a clip at the times its project gives and writes the pictures as a looping GIF.
 * exportGIF takes each moment's picture through the camera bubble and the subtitles, then hands it
 * to a GifWriter, whose filter graph works out one palette for the whole clip. That palette is
 * known only after the last picture, so nothing reaches the encoder or the file before finish. The
 * writer needs open once, add for each picture, then finish; the temporary file is delivered only
 * after it has been closed without error.
 */
#include "modules/gif/ClipGifExporter.h"

#include "shared/CompanionFiles.h"
#include "shared/ClipGifTiming.h"
#include "shared/SubtitleBurnInCompositor.h"
#include "shared/WebcamPiPCompositor.h"
#include "modules/media/clips/ClipMovieRender.h"
#include "modules/media/clips/ExportTemporaryFile.h"
#include "modules/media/clips/VideoFrameDecoder.h"

#include <QFile>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace ClipGifExporter {
namespace {

std::unexpected<AnyCaptureError> writerFailed() { return std::unexpected(AnyCaptureError(RecordingError::writerFailed)); }

// The graph holds the pictures back until the palette is known, so count and box bound its memory:
// 48 pictures of 640 × 640 at 4 bytes a pixel are about 79 MB.
constexpr int kMaximumFrames = 48;
const QSize kFrameBox(640, 640);
const QSize kCameraBox(640, 360);

// palettegen / paletteuse over every frame, then the GIF encoder and muxer.
class GifWriter {
public:
    // Works after an open or finish that stopped halfway, since the free functions accept what is
    // still null. The source and sink belong to the graph and go with it; the file must be closed
    // before the context that holds it.
    ~GifWriter()
    {
        avfilter_graph_free(&m_graph);
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_codec);
        if (m_format) {
            if (m_format->pb) avio_closep(&m_format->pb);
            avformat_free_context(m_format);
        }
    }

    bool open(QSize size, int delayCentiseconds)
    {
        m_size = size;
        m_delay = delayCentiseconds;
        m_graph = avfilter_graph_alloc();
        if (!m_graph) return false;
        const QByteArray args = QStringLiteral("video_size=%1x%2:pix_fmt=%3:time_base=1/100:pixel_aspect=1/1")
                                    .arg(size.width())
                                    .arg(size.height())
                                    .arg(int(AV_PIX_FMT_BGRA))
                                    .toLatin1();
        if (avfilter_graph_create_filter(&m_source, avfilter_get_by_name("buffer"), "in", args.constData(), nullptr,
                                         m_graph) < 0 ||
            avfilter_graph_create_filter(&m_sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, m_graph) < 0)
            return false;
        // The names are seen from outside the parsed text: `outputs` is the open end of the
        // source, which feeds the text's first filter, and `inputs` is the sink, which takes from
        // its last.
        AVFilterInOut *outputs = avfilter_inout_alloc(), *inputs = avfilter_inout_alloc();
        outputs->name = av_strdup("in");
        outputs->filter_ctx = m_source;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = m_sink;
        // One copy of each picture goes into the palette, the other waits to be drawn with it. The
        // unlabelled ends of the text bind to "in" and "out".
        const int parsed = avfilter_graph_parse_ptr(m_graph, "split[a][b];[a]palettegen[p];[b][p]paletteuse", &inputs,
                                                    &outputs, nullptr);
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        if (parsed < 0 || avfilter_graph_config(m_graph, nullptr) < 0) return false;
        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
        return m_frame && m_packet;
    }

    // The picture must have the size given to open, because the copy reads that many rows and
    // pixels from it. `index` has to rise from call to call, as it sets the time.
    bool add(const QImage &picture, int index)
    {
        const QImage bgra = picture.convertToFormat(QImage::Format_ARGB32);
        AVFrame *f = av_frame_alloc();
        if (!f) return false;
        f->format = AV_PIX_FMT_BGRA;
        f->width = m_size.width();
        f->height = m_size.height();
        // In hundredths of a second, the graph's time base: picture 3 at a delay of 10 gets 30.
        f->pts = int64_t(index) * m_delay;
        if (av_frame_get_buffer(f, 0) < 0) {
            av_frame_free(&f);
            return false;
        }
        // Row by row, since FFmpeg may pad its rows: 638 pixels take 2552 bytes, but linesize can
        // be more.
        for (int y = 0; y < m_size.height(); ++y)
            std::memcpy(f->data[0] + y * f->linesize[0], bgra.constScanLine(y), size_t(m_size.width()) * 4);
        // The source takes over the frame's buffer on success; freeing afterwards drops the
        // emptied frame, or the whole of it on failure.
        const int added = av_buffersrc_add_frame(m_source, f);
        av_frame_free(&f);
        return added >= 0;
    }

    bool finish(const QString &path)
    {
        // The null frame ends the stream, which is what makes palettegen give out its palette and
        // the waiting pictures flow.
        if (av_buffersrc_add_frame(m_source, nullptr) < 0) return false;
        if (avformat_alloc_output_context2(&m_format, nullptr, "gif", nullptr) < 0 || !m_format) return false;
        const AVCodec *gif = avcodec_find_encoder(AV_CODEC_ID_GIF);
        if (!gif || !(m_codec = avcodec_alloc_context3(gif))) return false;
        m_codec->width = m_size.width();
        m_codec->height = m_size.height();
        m_codec->pix_fmt = AV_PIX_FMT_PAL8;
        m_codec->time_base = AVRational{1, 100};
        if (avcodec_open2(m_codec, gif, nullptr) < 0) return false;
        AVStream *stream = avformat_new_stream(m_format, nullptr);
        if (!stream || avcodec_parameters_from_context(stream->codecpar, m_codec) < 0) return false;
        stream->time_base = AVRational{1, 100};
        AVDictionary *options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        // With the explicit protocol, a colon in the path can't be read as the end of a protocol
        // name.
        const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(path);
        const int opened = avio_open2(&m_format->pb, url.constData(), AVIO_FLAG_WRITE, nullptr, &options);
        av_dict_free(&options);
        if (!noteFileStep(m_format, opened, m_fileError)) return false;
        AVDictionary *muxing = nullptr;
        av_dict_set_int(&muxing, "loop", 0, 0);  // for ever
        av_dict_set_int(&muxing, "final_delay", m_delay, 0);
        const int header = avformat_write_header(m_format, &muxing);
        av_dict_free(&muxing);
        if (!noteFileStep(m_format, header, m_fileError)) return false;
        for (;;) {
            const int got = av_buffersink_get_frame(m_sink, m_frame);
            if (got == AVERROR_EOF || got == AVERROR(EAGAIN)) break;
            if (got < 0) return false;
            const bool sent = encode(m_frame, stream);
            av_frame_unref(m_frame);
            if (!sent) return false;
        }
        // A null frame drains the encoder, so its last packets are written before the trailer.
        if (!encode(nullptr, stream)) return false;
        // Closing flushes buffered bytes and can fail on its own, so its result counts too. It
        // also clears pb, which keeps the destructor from closing the file twice.
        return noteFileStep(m_format, av_write_trailer(m_format), m_fileError) &&
               noteFileStep(m_format, avio_closep(&m_format->pb), m_fileError);
    }
    // The file's first failure as an FFmpeg code; 0 while none.
    int fileError() const { return m_fileError; }


private:
    bool encode(AVFrame *frame, AVStream *stream)
    {
        if (avcodec_send_frame(m_codec, frame) < 0) return false;
        for (;;) {
            const int got = avcodec_receive_packet(m_codec, m_packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
            if (got < 0) return false;
            m_packet->duration = m_delay;
            m_packet->stream_index = stream->index;
            // Writing the header may have changed the stream's time base, so the hundredths are
            // converted to whatever it is now.
            av_packet_rescale_ts(m_packet, AVRational{1, 100}, stream->time_base);
            if (!noteFileStep(m_format, av_interleaved_write_frame(m_format, m_packet), m_fileError)) return false;
        }
    }

    QSize m_size;
    int m_delay = 10;
    AVFilterGraph *m_graph = nullptr;
    AVFilterContext *m_source = nullptr;
    AVFilterContext *m_sink = nullptr;
    AVFormatContext *m_format = nullptr;
    AVCodecContext *m_codec = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    // Handed to noteFileStep with each step that touches the file. Filter and encoder failures
    // return without it, so finish can fail while this is still 0.
    int m_fileError = 0;
};

}  // namespace

std::expected<void, AnyCaptureError> exportGIF(const ClipExportRequest &request, PersonSegmenter *segmenter,
                                               const std::atomic<bool> *cancel)
{
    if (const auto message = request.project.exportValidationMessage())
        return std::unexpected(AnyCaptureError(SystemError{QStringLiteral("Vellumark.GIF"), 1, *message, *message}));
    const std::vector<double> times =
        request.project.gifSampleTimes(ClipExporter::gifFrameRate(request.project), kMaximumFrames);
    // The code below relies on at least one time: front() needs it, and the writer is opened
    // inside the loop.
    if (times.empty()) return writerFailed();

    auto reader = VideoFrameDecoder::open(request.source);
    if (!reader) return writerFailed();
    std::unique_ptr<VideoFrameDecoder> camera;
    if (request.pipEdit && WebcamPiPEditProject::canEdit(request.source)) {
        // A camera file that won't open isn't an error: the GIF is then made without the bubble.
        if (auto opened = VideoFrameDecoder::open(companionfiles::webcamSidecarURL(request.source)))
            camera = std::move(*opened);
    }
    auto temporary = ExportTemporaryFile::create(request.destination);
    if (!temporary) return std::unexpected(exportWriteFailure(temporary.error()));
    // Sample times are on the container's time line, frame times count from
    // the picture's own start.
    const double shift = ClipMovieRender::pictureStart(request.source);
    // Start decoding at the key frame before the first sample rather than at
    // the start of the file; from there the reader only moves forward.
    if (times.front() - shift > 1.0) (*reader)->seek(times.front() - shift);

    const double delay = ClipExporter::gifFrameDelay(request.project, int(times.size()));
    // GIF delays are whole hundredths, here at least 2: 0.125 s gives 12.5 and rounds to 13, 0.01
    // s gives 1 and is raised to 2.
    const int centiseconds = std::max(2, int(std::lround(delay * 100)));
    GifWriter gif;
    bool opened = false;
    for (size_t i = 0; i < times.size(); ++i) {
        if (cancel && cancel->load()) return std::unexpected(AnyCaptureError(RecordingError::cancelled));
        const double t = times[i];
        // With a shift of 0.5, the sample at 2.0 asks for the frame at 1.5.
        AVFrame *frame = (*reader)->frameAt(t - shift, 1e-6);
        if (!frame) return writerFailed();
        QImage picture = (*reader)->image(frame, kFrameBox);
        if (picture.isNull()) return writerFailed();
        if (camera) {
            // The camera picture of exactly this moment; none means no bubble.
            if (AVFrame *cam = camera->frameAt(t, 1e-6)) {
                const QImage decoded = camera->image(cam, kCameraBox);
                if (!decoded.isNull())
                    picture = WebcamPiPCompositor::composite(picture, decoded, request.pipEdit->styleAt(t), segmenter);
            }
        }
        // After the bubble, so that the text lies on top of it.
        if (request.burnInSubtitles && !request.subtitles.cues.empty())
            picture = SubtitleBurnInCompositor::burnIn(picture, request.subtitles.cues, t);
        if (!opened) {
            // Opened only now because the first finished picture sets the size of the graph and
            // the GIF.
            if (!gif.open(picture.size(), centiseconds)) return writerFailed();
            opened = true;
        }
        if (!gif.add(picture, int(i))) return writerFailed();
    }
    if (!gif.finish(temporary->path())) return std::unexpected(exportWriteFailure(gif.fileError()));
    if (auto delivered = temporary->deliver(); !delivered) return std::unexpected(exportWriteFailure(delivered.error()));
    return {};
}

}  // namespace ClipGifExporter
