/*
 * Implements the app's media interface with const methods and no data members, so each call works
 * from its arguments alone and leaves no state behind for the next.
 */
#pragma once
#include "modules/media/api/ClipMedia.h"

class ClipMediaFfmpeg final : public ClipMedia {
public:
    std::unique_ptr<ClipPlaybackDecoder> openPlayback(const QString &path, QString *error) const override;
    /* The reader belongs to the caller and owns its decoder, so it does not depend on this object
       staying alive. Failure comes back as the error value, never as a null reader. */
    std::expected<std::unique_ptr<ClipPictureReader>, MediaReadError> openPictures(const QString &path) const override;
    std::expected<void, AnyCaptureError> exportVideo(const ClipExportRequest &request, PersonSegmenter *segmenter,
                                                     const ClipExportProgress &onProgress,
                                                     const std::atomic<bool> *cancel) const override;
    std::expected<void, ClipAudioExporter::ExportError> exportM4A(const QString &source, const QString &destination,
                                                                  const ClipProject &project,
                                                                  const std::function<void(double)> &onProgress,
                                                                  const std::atomic<bool> *cancel) const override;
    std::expected<std::vector<int16_t>, SubtitleSpeechError>
    readSpeechSamples(const QString &path, const std::atomic<bool> *cancel) const override;
};
