#pragma once
#include "modules/media/api/ClipReading.h"

#include <QString>
#include <memory>

// The clip editor's player reading one local movie with FFmpeg: pictures
// turned upright, sound as float stereo at 48 kHz, both in the file's order.
class MoviePlaybackDecoder final : public ClipPlaybackDecoder {
public:
    ~MoviePlaybackDecoder() override;
    // Opens a local file (no network, no playlists); none when it holds
    // neither a picture nor sound that can be decoded.
    static std::unique_ptr<MoviePlaybackDecoder> open(const QString &path, QString *error = nullptr);

    const MediaProbe &probe() const override { return m_probe; }
    bool seek(double seconds) override;
    MediaOutput next() override;

private:
    MoviePlaybackDecoder() = default;
    struct Impl;
    std::unique_ptr<Impl> d;
    MediaProbe m_probe;
};
