#pragma once
#include "shared/ClipMediaErrors.h"
#include "shared/ClipProject.h"

#include <QString>
#include <atomic>
#include <expected>
#include <functional>

// The sound of an edited clip on its own: the kept segments joined end to
// end, AAC in an M4A file. The clip editor saves it where the user chooses;
// the speech captions listen to a private copy of it.
namespace ClipAudioExporter {

// Synchronous; run it on a worker. Writes to a hidden temporary file beside
// `destination` and renames it over the destination only when complete, so a
// failure leaves an existing file as it was and nothing half written.
// `onProgress` sees 0.05 when the work starts, values up to 0.9 as the
// sound is read, and 1.0 when the file is in place, on the calling thread.
// `cancel` is checked as the sound is read and before the file is written.
// The work runs in the media module: when it can't be opened, the export
// fails at once with mediaUnavailable.
std::expected<void, ExportError> exportM4A(const QString &source, const QString &destination, const ClipProject &project,
                                           const std::function<void(double)> &onProgress = {},
                                           const std::atomic<bool> *cancel = nullptr);

// The speech recogniser's copy: "vellumark-asr-<uuid>.m4a" in the
// "Vellumark" folder of the private temporary folder. The caller owns the
// file and removes it; capture housekeeping sweeps one a crash left behind.
std::expected<QString, ExportError> exportSpeechAudio(const QString &source, const ClipProject &project,
                                                      const std::atomic<bool> *cancel = nullptr);

// Where exportSpeechAudio writes its files.
QString speechAudioFolder();

}  // namespace ClipAudioExporter

// The narration export's sentence for a failure; for mediaUnavailable, why
// the media module can't be opened.
QString narrationExportFailureText(ClipAudioExporter::ExportError error);
