#include "recording/RecordingOutput.h"

#include "platform/AudioCapture.h"
#include "recording/Mp4Writer.h"

#include <QFile>

#include <algorithm>
#include <cmath>

RecordingOutput::~RecordingOutput() { abandon(); }

std::expected<void, AnyCaptureError> RecordingOutput::open(const RecordingMedia &media, const Mp4WriterSettings &settings,
                                                           int framePool)
{
    auto writer = Mp4Writer::create(settings);
    if (!writer) return std::unexpected(writer.error());
    m_writer = std::move(*writer);
    m_path = settings.path;
    if (!m_encode.allocate(media, QSize(settings.width, settings.height), framePool))
        return std::unexpected(AnyCaptureError(RecordingError::writerFailed));
    return {};
}

void RecordingOutput::start(FrameWritten onFrameWritten)
{
    m_encode.start(m_writer.get(), [writer = m_writer.get(), done = std::move(onFrameWritten)](bool ok) {
        if (done) done(ok, *writer);
    });
}

void RecordingOutput::endWriting() { m_encode.finish(); }

void RecordingOutput::abandon()
{
    m_encode.finish();
    if (m_writer) m_writer->cancel();
    m_writer.reset();
    m_encode.release();
}

std::expected<RecordingStopResult, AnyCaptureError> RecordingOutput::complete(RecordingStopResult result,
                                                                              bool framesRecorded,
                                                                              std::optional<AnyCaptureError> audioFailure)
{
    std::unique_ptr<Mp4Writer> writer = std::move(m_writer);
    if (writer && framesRecorded && writer->hasAudio() && !writer->audioFailure()) {
        // Sound that had not arrived by the stop (a sound server slow to
        // start, a source that went quiet) ends as silence, so a recording
        // made with sound always has its sound track and it lasts as long
        // as the picture.
        m_encode.padAudio(std::llround(result.durationSeconds * kAudioSampleRate));
    }
    m_sound = m_encode.soundReport();
    m_encode.release();
    if (!writer) return result;
    if (!framesRecorded) {
        const std::optional<AnyCaptureError> failure = writer->failure();
        writer->cancel();
        writer.reset();
        QFile::remove(m_path);
        if (failure && isDiskFullError(*failure)) return std::unexpected(*failure);
        return std::unexpected(AnyCaptureError(RecordingError::writerFailed));
    }
    auto finished = writer->finish();
    if (!audioFailure && writer->audioFailure()) audioFailure = writer->audioFailure();
    const bool diskFull = writer->diskFull();
    writer.reset();
    if (finished) {
        result.partialFailure = audioFailure;
        return result;
    }
    if (diskFull) {
        // The last fragment may have reached the disk only in part: what
        // stays is the whole fragments, with its index first when the disk
        // has room for that, and its length is the file's as it plays, the
        // sound of the last fragment included.
        Mp4Writer::trimToWholeFragments(m_path);
        (void)Mp4Writer::finishCutOff(m_path);
        const std::optional<double> seconds = hasRecordedVideo(m_path) ? Mp4Writer::playingSeconds(m_path) : std::nullopt;
        if (seconds) {
            result.durationSeconds = std::max(0.05, *seconds);
            result.partialFailure = finished.error();
            result.diskFull = true;
            return result;
        }
        QFile::remove(m_path);
        return std::unexpected(finished.error());
    }
    if (hasRecordedVideo(m_path)) {
        // The writer failed, yet what it wrote plays: keep it and say so.
        result.partialFailure = finished.error();
        return result;
    }
    QFile::remove(m_path);
    return std::unexpected(finished.error());
}
