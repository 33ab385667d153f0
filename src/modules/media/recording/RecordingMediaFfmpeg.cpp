/*
 * Puts FFmpeg behind the RecordingMedia interface. Writers, frames and converters are made here
 * and handed to the caller as owning pointers, while questions about a finished or cut-off movie
 * go straight to the functions in recordedmovies. Nothing is kept between calls.
 */
#include "modules/media/recording/RecordingMediaFfmpeg.h"

#include "modules/media/recording/FrameConverterFfmpeg.h"
#include "modules/media/recording/Mp4WriterFfmpeg.h"
#include "modules/media/recording/RecordedMoviesFfmpeg.h"

std::expected<std::unique_ptr<RecordingWriter>, AnyCaptureError>
RecordingMediaFfmpeg::createWriter(const Mp4WriterSettings &settings) const
{
    auto writer = Mp4WriterFfmpeg::create(settings);
    if (!writer) return std::unexpected(writer.error());
    // The pointer is moved out of the expected and widened to the interface, so the caller becomes
    // the writer's only owner.
    return std::unique_ptr<RecordingWriter>(std::move(*writer));
}

std::unique_ptr<EncoderFrame> RecordingMediaFfmpeg::createFrame(QSize size) const
{
    AVFrame *frame = allocateYuvFrame(size.width(), size.height());
    // A failed allocation comes back as a null pointer, with no error text, so the caller has to
    // test for it.
    if (!frame) return nullptr;
    return std::make_unique<AvEncoderFrame>(frame);
}

std::unique_ptr<PictureConverter> RecordingMediaFfmpeg::createConverter() const
{
    return std::make_unique<FrameConverterFfmpeg>();
}

std::expected<void, AnyCaptureError> RecordingMediaFfmpeg::finishCutOff(const QString &path) const
{
    return recordedmovies::finishCutOff(path);
}

std::optional<double> RecordingMediaFfmpeg::videoSeconds(const QString &path) const
{
    return recordedmovies::videoSeconds(path);
}

bool RecordingMediaFfmpeg::hasRecordedVideo(const QString &path) const { return recordedmovies::hasRecordedVideo(path); }

std::optional<PlayableVideo> RecordingMediaFfmpeg::playableVideo(const QString &path) const
{
    return recordedmovies::playableVideo(path);
}

