/*
 * Answers the app's media calls by passing each to the module's own readers and exporters, and
 * hands their results and errors back. Nothing is kept between calls. Reading pictures is the one
 * road with a layer of its own: a small reader that owns a decoder and turns its frames into
 * images.
 */
#include "modules/media/clips/ClipMediaFfmpeg.h"

#include "modules/media/clips/ClipMovieExport.h"
#include "modules/media/clips/MoviePlaybackDecoder.h"
#include "modules/media/clips/NarrationAudio.h"
#include "modules/media/clips/SpeechSamples.h"
#include "modules/media/clips/VideoFrameDecoder.h"

namespace {

// The decoder's frames stay inside the module: the app gets pictures.
class DecodedPictures final : public ClipPictureReader {
public:
    // Takes over the decoder, which must not be null: the methods below use it unchecked.
    explicit DecodedPictures(std::unique_ptr<VideoFrameDecoder> decoder) : m_decoder(std::move(decoder)) {}

    QSize codedSize() const override { return m_decoder->codedSize(); }
    int quarterTurns() const override { return m_decoder->quarterTurns(); }
    double nominalFrameRate() const override { return m_decoder->nominalFrameRate(); }
    void seek(double t) override { m_decoder->seek(t); }
    // The frame is turned into an image within this call, so no frame pointer reaches the caller.
    // When the decoder has no frame for t, the result is a null QImage, which callers can tell by
    // isNull.
    QImage pictureAt(double t, double tolerance, QSize box) override
    {
        AVFrame *frame = m_decoder->frameAt(t, tolerance);
        return frame ? m_decoder->image(frame, box) : QImage();
    }

private:
    std::unique_ptr<VideoFrameDecoder> m_decoder;
};

}  // namespace

std::unique_ptr<ClipPlaybackDecoder> ClipMediaFfmpeg::openPlayback(const QString &path, QString *error) const
{
    return MoviePlaybackDecoder::open(path, error);
}

std::expected<std::unique_ptr<ClipPictureReader>, MediaReadError>
ClipMediaFfmpeg::openPictures(const QString &path) const
{
    auto decoder = VideoFrameDecoder::open(path);
    // Only a decoder that opened gets wrapped, which keeps the reader's pointer valid; otherwise
    // the decoder's own error goes to the caller.
    if (!decoder) return std::unexpected(decoder.error());
    return std::make_unique<DecodedPictures>(std::move(*decoder));
}

std::expected<void, AnyCaptureError> ClipMediaFfmpeg::exportVideo(const ClipExportRequest &request,
                                                                  PersonSegmenter *segmenter,
                                                                  const ClipExportProgress &onProgress,
                                                                  const std::atomic<bool> *cancel) const
{
    // The segmenter, the progress callback and the cancel flag are only passed through, so they
    // must stay alive until the export returns.
    return ClipMovieExport::exportVideo(request, segmenter, onProgress, cancel);
}

std::expected<void, ClipAudioExporter::ExportError>
ClipMediaFfmpeg::exportM4A(const QString &source, const QString &destination, const ClipProject &project,
                           const std::function<void(double)> &onProgress, const std::atomic<bool> *cancel) const
{
    return NarrationAudio::exportM4A(source, destination, project, onProgress, cancel);
}

std::expected<std::vector<int16_t>, SubtitleSpeechError>
ClipMediaFfmpeg::readSpeechSamples(const QString &path, const std::atomic<bool> *cancel) const
{
    return SpeechSamples::read(path, cancel);
}
