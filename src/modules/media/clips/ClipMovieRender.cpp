#include "modules/media/clips/ClipMovieRender.h"

#include "shared/CompanionFiles.h"
#include "shared/SubtitleBurnInCompositor.h"
#include "shared/WebcamPiPCompositor.h"
#include "modules/media/clips/ClipAudioTrack.h"
#include "modules/media/clips/ClipMovieWriter.h"
#include "modules/media/clips/ExportTemporaryFile.h"
#include "modules/media/clips/FrameScaler.h"
#include "modules/media/clips/VideoFrameDecoder.h"

#include <cmath>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

namespace {

std::unexpected<AnyCaptureError> writerFailed() { return std::unexpected(AnyCaptureError(RecordingError::writerFailed)); }

// The largest camera picture the bubble is drawn from.
const QSize kCameraBox(640, 360);

}  // namespace

QSize ClipMovieRender::outputSize(QSize upright)
{
    const auto even = [](int side) { return std::max(2, side - side % 2); };
    return {even(std::abs(upright.width())), even(std::abs(upright.height()))};
}

long long ClipMovieRender::bitRate(QSize output)
{
    return std::max(4LL * output.width() * output.height(), 1000000LL);
}

double ClipMovieRender::pictureStart(const QString &source)
{
    auto input = LocalMediaInput::open(source);
    if (!input) return 0;
    const AVFormatContext *fmt = (*input)->format();
    // The stream a frame reader decodes.
    const int index = av_find_best_stream(const_cast<AVFormatContext *>(fmt), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) return 0;
    const AVStream *st = fmt->streams[index];
    if (st->start_time == AV_NOPTS_VALUE) return 0;
    return double(st->start_time) * av_q2d(st->time_base) - ClipAudioTrack::timelineOrigin(fmt);
}

std::expected<void, AnyCaptureError> ClipMovieRender::run() const
{
    auto reader = VideoFrameDecoder::open(source);
    if (!reader) return writerFailed();
    VideoFrameDecoder &video = **reader;
    const QSize size = outputSize(video.displaySize());
    if (video.displaySize().width() < 4 || video.displaySize().height() < 4 || size.width() < 4 || size.height() < 4)
        return writerFailed();
    const std::vector<ClipProject::Segment> segments = project.keptSegments();
    if (segments.empty()) return writerFailed();
    const double kept = ClipProject::keptDuration(segments);
    const double fps = video.nominalFrameRate();
    const double expected = std::max(1.0, std::floor(std::max(fps, 1.0) * kept));

    std::unique_ptr<ClipAudioTrack> audio;
    if (sound != Sound::none && ClipAudioTrack::hasAudio(source)) {
        auto track =
            sound == Sound::silent ? ClipAudioTrack::silence(kept) : ClipAudioTrack::splice(source, segments, kept, cancel);
        if (!track && track.error() == ClipAudioTrack::Error::cancelled)
            return std::unexpected(AnyCaptureError(RecordingError::cancelled));
        if (!track) return writerFailed();  // a movie without its sound is no success
        audio = std::move(*track);
    }

    ClipMovieWriter::Settings settings;
    settings.path = output;
    settings.muxer = muxer;
    settings.width = size.width();
    settings.height = size.height();
    settings.frameRate = fps > 0 ? fps : 30;
    settings.bitRate = bitRate(size);
    settings.audio = audio.get();
    auto created = ClipMovieWriter::create(settings);
    if (!created) return std::unexpected(exportWriteFailure(created.error()));
    const std::unique_ptr<ClipMovieWriter> writer = std::move(*created);
    if (onEncodingStarted) onEncodingStarted();

    std::unique_ptr<VideoFrameDecoder> camera;
    if (bubble) {
        if (auto opened = VideoFrameDecoder::open(companionfiles::webcamSidecarURL(source))) camera = std::move(*opened);
    }
    const bool drawing = camera || !captions.empty() || video.quarterTurns() != 0;
    QImage lastCamera;
    FrameScaler toYuv;
    long long count = 0;
    // Draws `frame` as the picture of source time t and writes it at output
    // time `at`. False when it can't be converted or written.
    const auto put = [&](AVFrame *frame, double t, double at) -> bool {
        AVFrame *yuv = writer->frame();
        if (drawing) {
            QImage picture = video.image(frame);
            if (camera) {
                if (AVFrame *cam = camera->frameAt(t, 0.1)) {
                    QImage decoded = camera->image(cam, kCameraBox);
                    if (!decoded.isNull()) lastCamera = decoded;  // a failed decode reuses the last picture
                }
                // The picture is this loop's own: draw into it without copies.
                if (!lastCamera.isNull()) WebcamPiPCompositor::drawBubble(picture, lastCamera, bubble->styleAt(t), segmenter);
            }
            if (!captions.empty()) SubtitleBurnInCompositor::drawCaption(picture, captions, t);
            if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32_Premultiplied &&
                picture.format() != QImage::Format_ARGB32)
                picture = picture.convertToFormat(QImage::Format_RGB32);
            const uint8_t *src[4] = {picture.constBits(), nullptr, nullptr, nullptr};
            const int stride[4] = {int(picture.bytesPerLine()), 0, 0, 0};
            if (av_frame_make_writable(yuv) < 0 ||
                !toYuv.scale(src, stride, picture.width(), picture.height(), AV_PIX_FMT_BGRA, yuv->data, yuv->linesize,
                             yuv->width, yuv->height, AVPixelFormat(yuv->format)))
                return false;
        } else if (!video.convertToYuv(frame, yuv)) {
            return false;
        }
        const long long before = writer->framesWritten();
        if (!writer->write(at)) return false;
        if (writer->framesWritten() == before) return true;  // not later than the last frame written
        ++count;
        if (onFrames && (count == 1 || count % 5 == 0)) onFrames(std::min(double(count) / expected, 0.99));
        return true;
    };
    const auto failed = [&] { return std::unexpected(exportWriteFailure(writer->fileError())); };

    // Each kept segment opens with the picture on screen at its start, which
    // in a source with sparse frames (or gaps) came before it: the last frame
    // decoded is held, and written at the segment's output start when the
    // next one lies past it. A segment that nothing came before opens with
    // its first frame.
    const auto heldDeleter = [](AVFrame *f) { av_frame_free(&f); };
    std::unique_ptr<AVFrame, decltype(heldDeleter)> held(av_frame_alloc(), heldDeleter);
    if (!held) return writerFailed();
    bool haveHeld = false;
    size_t opened = 0;  // the segments that have their opening picture
    constexpr double kEdge = 0.0005;
    const auto segmentOf = [&](double t) {
        size_t i = 0;
        while (i < segments.size() && t > segments[i].end + kEdge) ++i;
        return i;
    };

    // Frame times count from the picture's own start; the project's, and the
    // sound's, from the container's.
    const double shift = pictureStart(source);
    if (project.trimIn - shift > 0) video.seek(project.trimIn - shift);
    while (AVFrame *frame = video.next()) {
        if (cancel && cancel->load()) return std::unexpected(AnyCaptureError(RecordingError::cancelled));
        const double t = video.time() + shift;
        bool placed = false;
        for (; opened < segments.size() && segments[opened].start + kEdge < t; ++opened) {
            const ClipProject::Segment &segment = segments[opened];
            const double at = ClipProject::outputTime(segments, segment.start).value_or(0);
            if (haveHeld) {
                if (!put(held.get(), segment.start, at)) return failed();
            } else if (!placed && t <= segment.end + kEdge) {
                if (!put(frame, t, at)) return failed();
                placed = true;
            }
        }
        if (t > project.trimOut + kEdge) break;
        if (!placed) {
            const auto out = ClipProject::outputTime(segments, t);
            if (out && std::isfinite(*out) && *out >= 0) {
                if (!put(frame, t, *out)) return failed();
                opened = std::max(opened, segmentOf(t) + 1);
            }
        }
        av_frame_unref(held.get());
        haveHeld = av_frame_ref(held.get(), frame) >= 0;
    }
    // Segments after the last frame show it, as the editor does.
    for (; haveHeld && opened < segments.size(); ++opened) {
        const double at = ClipProject::outputTime(segments, segments[opened].start).value_or(0);
        if (!put(held.get(), segments[opened].start, at)) return failed();
    }
    if (cancel && cancel->load()) return std::unexpected(AnyCaptureError(RecordingError::cancelled));
    if (writer->framesWritten() == 0) return writerFailed();
    if (onFramesDone) onFramesDone();
    if (!writer->finish()) return failed();
    return {};
}
