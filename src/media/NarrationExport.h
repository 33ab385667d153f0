#pragma once
#include "media/ClipProject.h"

#include <QString>
#include <atomic>
#include <expected>
#include <functional>

// The sound of an edited clip on its own: the kept segments joined end to
// end, AAC in an M4A file. The clip editor saves it where the user chooses;
// the speech captions listen to a private copy of it.
namespace ClipAudioExporter {

enum class ExportError {
    noAudioTrack,  // the source has no sound stream
    exportFailed,  // reading, encoding or writing failed
    // The cuts leave nothing of the trim range: there is no sound of the
    // edited clip to write (the removed sound is never used instead).
    tooShort,
    cancelled,
    diskFull,  // writing failed because the disk or the quota is full
};

// Below this the narration would be a click: a shorter single span is
// lengthened to it.
inline constexpr double kShortestExport = 0.05;

// Synchronous; run it on a worker. Writes to a hidden temporary file beside
// `destination` and renames it over the destination only when complete, so a
// failure leaves an existing file as it was and nothing half written.
// `onProgress` sees 0.05 when the work starts, values up to 0.9 as the
// sound is read, and 1.0 when the file is in place, on the calling thread.
// `cancel` is checked as the sound is read and before the file is written.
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

// The narration export's sentence for a failure.
QString narrationExportFailureText(ClipAudioExporter::ExportError error);
