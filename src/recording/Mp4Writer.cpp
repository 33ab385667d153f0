/*
 * Puts MP4 writing behind one class whose real work is done elsewhere. create() asks the media
 * module for a writer and wraps it, while the static helpers that need the module look it up on
 * each call, so they work without an open writer. Where the return type can carry an error, the
 * module's own is passed on; the duration and video checks turn a missing module into nothing or
 * false.
 */
#include "recording/Mp4Writer.h"

#include "modules/media/api/RecordingMedia.h"
#include "recording/Mp4Boxes.h"
#include "recording/RecordingMediaAccess.h"

Mp4Writer::Mp4Writer(std::unique_ptr<RecordingWriter> writer) : m_writer(std::move(writer)) {}

Mp4Writer::~Mp4Writer() = default;

std::expected<std::unique_ptr<Mp4Writer>, AnyCaptureError> Mp4Writer::create(const Mp4WriterSettings &settings)
{
    const auto media = recordingMedia();
    if (!media) return std::unexpected(media.error());
    auto writer = (*media)->createWriter(settings);
    if (!writer) return std::unexpected(writer.error());
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<Mp4Writer>(new Mp4Writer(std::move(*writer)));
}

bool Mp4Writer::diskFull() const { return failure() && isDiskFullError(*failure()); }

std::expected<void, AnyCaptureError> Mp4Writer::finishCutOff(const QString &path)
{
    const auto media = recordingMedia();
    if (!media) return std::unexpected(media.error());
    return (*media)->finishCutOff(path);
}

bool Mp4Writer::isFragmented(const QString &path) { return mp4boxes::isFragmented(path); }

bool Mp4Writer::trimToWholeFragments(const QString &path) { return mp4boxes::trimToWholeFragments(path); }

std::optional<double> Mp4Writer::videoSeconds(const QString &path)
{
    const auto media = recordingMedia();
    return media ? (*media)->videoSeconds(path) : std::nullopt;
}

std::optional<double> Mp4Writer::playingSeconds(const QString &path)
{
    const auto media = recordingMedia();
    if (!media) return std::nullopt;
    const auto playable = (*media)->playableVideo(path);
    return playable ? std::optional(playable->durationSeconds) : std::nullopt;
}

bool hasRecordedVideo(const QString &path)
{
    const auto media = recordingMedia();
    return media && (*media)->hasRecordedVideo(path);
}
