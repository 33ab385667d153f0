#pragma once
#include "shared/CaptureErrors.h"
#include "shared/ClipExportRequest.h"
#include "shared/ClipGifTiming.h"

#include <QString>
#include <atomic>
#include <expected>
#include <optional>

// The export roads. Both run synchronously on the calling (worker) thread,
// write to a temporary file beside the destination and replace the
// destination only when the new file is complete: a failure leaves the
// destination as it was and no temporary file behind. A file that can't be
// written fails with the media-domain error of its cause, so that a full
// disk is told as such (isDiskFullError). They run in the media module (GIF
// in the GIF module): when it can't be opened they fail at once with
// mediaUnavailableError.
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

// The failure of an export that couldn't run because the media module
// can't be opened: `sentence` says why and what to install.
AnyCaptureError mediaUnavailableError(const QString &sentence);
// That sentence, when `error` is such a failure.
std::optional<QString> mediaUnavailableText(const AnyCaptureError &error);

}  // namespace ClipExporter
