#pragma once
#include "shared/CaptureErrors.h"
#include "shared/ClipExportRequest.h"
#include "shared/ClipMediaErrors.h"
#include "shared/ClipProject.h"
#include "shared/PersonSegmenter.h"
#include "shared/SubtitleWrapping.h"
#include "modules/media/api/ClipReading.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <vector>

// What the clip editor and its exports need of FFmpeg. Every call reads or writes files: never on the GUI thread.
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

    // The movie exports of the clip editor's Save as (see ClipExporter;
    // GIF is the GIF module's). The camera bubble's background is treated
    // with the person `segmenter` finds, on the calling thread (none:
    // untreated).
    virtual std::expected<void, AnyCaptureError> exportVideo(const ClipExportRequest &request, PersonSegmenter *segmenter,
                                                             const ClipExportProgress &onProgress,
                                                             const std::atomic<bool> *cancel) const = 0;
    // The edited clip's sound as M4A (see ClipAudioExporter::exportM4A).
    virtual std::expected<void, ClipAudioExporter::ExportError>
    exportM4A(const QString &source, const QString &destination, const ClipProject &project,
              const std::function<void(double)> &onProgress, const std::atomic<bool> *cancel) const = 0;

    // A media file's first sound stream as 16 kHz mono samples, as the
    // speech module hears them.
    virtual std::expected<std::vector<int16_t>, SubtitleSpeechError>
    readSpeechSamples(const QString &path, const std::atomic<bool> *cancel) const = 0;
};
