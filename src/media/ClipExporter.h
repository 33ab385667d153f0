#pragma once
#include "capture/CaptureErrors.h"
#include "media/ClipExportFormat.h"
#include "media/ClipProject.h"
#include "media/SubtitleProject.h"
#include "media/WebcamPiPEditProject.h"

#include <QString>
#include <atomic>
#include <expected>
#include <functional>
#include <optional>

// Everything one export needs, copied out of the clip editor's session.
struct ClipExportRequest {
    QString source;
    QString destination;
    ClipProject project;
    ClipExportFormat format = ClipExportFormat::mp4;
    std::optional<WebcamPiPEditProject> pipEdit;
    SubtitleProject subtitles;
    bool burnInSubtitles = false;
};

// Progress from 0 to 1, called on the exporting thread.
using ClipExportProgress = std::function<void(double)>;

// The export roads. Both run synchronously on the calling (worker) thread,
// write to a temporary file beside the destination and replace the
// destination only when the new file is complete: a failure leaves the
// destination as it was and no temporary file behind. A file that can't be
// written fails with the media-domain error of its cause, so that a full
// disk is told as such (isDiskFullError).
namespace ClipExporter {

// MP4, MOV or M4V: the composited road when a camera bubble or captions are
// drawn, else the spliced road (cuts) or the single-span road. GIF is refused
// with RecordingError::writerFailed before anything happens. `cancel` is
// checked before every frame: a cancelled export fails with
// RecordingError::cancelled and leaves nothing behind.
std::expected<void, AnyCaptureError> exportVideo(const ClipExportRequest &request, const ClipExportProgress &onProgress = {},
                                                 const std::atomic<bool> *cancel = nullptr);

// A looping GIF of at most 48 frames, at most 640 pixels a side. A project
// that can't be exported fails with the domain "Vellumark.GIF", code 1 and
// the validation sentence. `cancel` is checked before every frame.
std::expected<void, AnyCaptureError> exportGIF(const ClipExportRequest &request, const std::atomic<bool> *cancel = nullptr);

// The GIF's sampling: rate min(max(outputFPS, 1), 12), at most 48 frames,
// each shown kept duration / n seconds (at least 0.02; 0.1 without any).
int gifFrameRate(const ClipProject &project);
double gifFrameDelay(const ClipProject &project, int frameCount);

}  // namespace ClipExporter
