#pragma once
#include "capture/CaptureErrors.h"
#include "media/ClipExportRequest.h"
#include "media/ClipMediaErrors.h"
#include "media/ClipProject.h"
#include "media/SubtitleWrapping.h"
#include "modules/media/api/ClipReading.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <vector>

// What the clip editor and its exports need of FFmpeg and the speech
// recogniser. Every call reads or writes files: never on the GUI thread.
class ClipMedia {
public:
    virtual ~ClipMedia() = default;

    // The player's decoding of a local movie (no network, no playlists);
    // none, with the reason in `error`, when it holds neither a picture nor
    // sound that can be decoded.
    virtual std::unique_ptr<ClipPlaybackDecoder> openPlayback(const QString &path, QString *error) const = 0;
    // Pictures of a local movie at chosen times.
    virtual std::expected<std::unique_ptr<ClipPictureReader>, MediaReadError>
    openPictures(const QString &path) const = 0;

    // The exports of the clip editor's Save as (see ClipExporter).
    virtual std::expected<void, AnyCaptureError> exportVideo(const ClipExportRequest &request,
                                                             const ClipExportProgress &onProgress,
                                                             const std::atomic<bool> *cancel) const = 0;
    virtual std::expected<void, AnyCaptureError> exportGIF(const ClipExportRequest &request,
                                                           const std::atomic<bool> *cancel) const = 0;
    // The edited clip's sound as M4A (see ClipAudioExporter::exportM4A).
    virtual std::expected<void, ClipAudioExporter::ExportError>
    exportM4A(const QString &source, const QString &destination, const ClipProject &project,
              const std::function<void(double)> &onProgress, const std::atomic<bool> *cancel) const = 0;

    // A media file's first sound stream as 16 kHz mono samples.
    virtual std::expected<std::vector<int16_t>, SubtitleSpeechError>
    readSpeechSamples(const QString &path, const std::atomic<bool> *cancel) const = 0;
    // The words heard in the samples, with the model in `modelFolder`.
    virtual std::expected<std::vector<TimedWord>, SubtitleSpeechError>
    recognizeSpeech(const std::vector<int16_t> &samples, const QString &modelFolder,
                    const std::function<void(double)> &onProgress, const std::atomic<bool> *cancel) const = 0;
};
