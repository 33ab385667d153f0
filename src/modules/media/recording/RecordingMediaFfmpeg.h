/*
 * Declares the FFmpeg implementation of RecordingMedia. It has no fields and its methods are
 * const: what a recording needs to remember lives in the writer, frames and converter it hands
 * out, not here.
 */
#pragma once
#include "modules/media/api/RecordingMedia.h"

class RecordingMediaFfmpeg final : public RecordingMedia {
public:
    std::expected<std::unique_ptr<RecordingWriter>, AnyCaptureError>
    createWriter(const Mp4WriterSettings &settings) const override;
    std::unique_ptr<EncoderFrame> createFrame(QSize size) const override;
    std::unique_ptr<PictureConverter> createConverter() const override;

    std::expected<void, AnyCaptureError> finishCutOff(const QString &path) const override;
    std::optional<double> videoSeconds(const QString &path) const override;
    bool hasRecordedVideo(const QString &path) const override;
    std::optional<PlayableVideo> playableVideo(const QString &path) const override;
};
