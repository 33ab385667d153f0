/*
 * Turns an export request into the settings of a single render, runs it into a temporary file and
 * delivers that to the destination once the render has succeeded. Which sound is kept and how
 * progress is spread depend on whether anything is drawn over the picture.
 */
#include "modules/media/clips/ClipMovieExport.h"

#include "modules/media/clips/ClipMovieRender.h"
#include "modules/media/clips/ExportTemporaryFile.h"

namespace ClipMovieExport {
namespace {

std::unexpected<AnyCaptureError> writerFailed() { return std::unexpected(AnyCaptureError(RecordingError::writerFailed)); }

// The callback may be empty, and calling an empty std::function would throw.
void report(const ClipExportProgress &onProgress, double value)
{
    if (onProgress) onProgress(value);
}

}  // namespace

std::expected<void, AnyCaptureError> exportVideo(const ClipExportRequest &request, PersonSegmenter *segmenter,
                                                 const ClipExportProgress &onProgress, const std::atomic<bool> *cancel)
{
    const char *muxer = muxerName(request.format);
    // A format without a muxer name ends here, before a temporary file is made.
    if (!muxer) return writerFailed();

    ClipMovieRender render;
    render.source = request.source;
    render.muxer = muxer;
    render.project = request.project;
    render.cancel = cancel;
    if (request.pipEdit && WebcamPiPEditProject::canEdit(request.source)) render.bubble = request.pipEdit;
    render.segmenter = segmenter;
    if (request.burnInSubtitles) render.captions = request.subtitles.cues;

    if (render.bubble || !render.captions.empty()) {
        report(onProgress, 0.02);
        render.sound = request.project.muted ? ClipMovieRender::Sound::none : ClipMovieRender::Sound::source;
        // Maps the render's share onto 0.05 to 0.9: half the frames give 0.475. The lambdas hold
        // onProgress by reference, which works because run ends before this function returns.
        render.onFrames = [&](double p) { report(onProgress, 0.05 + 0.85 * p); };
        if (!request.project.muted) render.onFramesDone = [&] { report(onProgress, 0.92); };
    } else {
        report(onProgress, 0.05);
        const auto segments = request.project.keptSegments();
        if (segments.empty()) return writerFailed();
        // One kept segment still counts as spliced when the project has cutouts.
        const bool spliced = segments.size() > 1 || !request.project.cutouts.empty();
        // Muting a single span keeps a silent sound track; a spliced export
        // leaves the sound out altogether.
        render.sound = !request.project.muted ? ClipMovieRender::Sound::source
                       : spliced              ? ClipMovieRender::Sound::none
                                              : ClipMovieRender::Sound::silent;
        // Without a splice, progress goes from 0.05 straight to 1.0.
        if (spliced) render.onEncodingStarted = [&] { report(onProgress, 0.2); };
    }

    auto temporary = ExportTemporaryFile::create(request.destination);
    if (!temporary) return std::unexpected(exportWriteFailure(temporary.error()));
    render.output = temporary->path();
    if (auto done = render.run(); !done) return std::unexpected(done.error());
    // The destination is touched only after a complete render, so a failed or cancelled one never
    // gets this far.
    if (auto delivered = temporary->deliver(); !delivered) return std::unexpected(exportWriteFailure(delivered.error()));
    report(onProgress, 1.0);
    return {};
}

}  // namespace ClipMovieExport
