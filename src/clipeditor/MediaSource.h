#pragma once
#include "modules/media/api/ClipReading.h"

#include <QString>

#include <memory>

// Decodes one local movie file in order from a position, for the clip
// editor's player. The decoding runs in the media module, which open()
// opens when needed: call it on a worker. Not thread-safe: one thread at a
// time uses it.
class MediaSource {
public:
    ~MediaSource();
    // Opens a local file (no network, no playlists); none when it holds
    // neither a picture nor sound that can be decoded, or when the media
    // module can't be opened (then `error` says why and what to install).
    static std::unique_ptr<MediaSource> open(const QString &path, QString *error = nullptr);

    const MediaProbe &probe() const { return m_decoder->probe(); }
    // Positions the reading at the last key frame at or before `seconds`.
    bool seek(double seconds) { return m_decoder->seek(seconds); }
    // The next picture or block of sound in presentation order of the file.
    MediaOutput next() { return m_decoder->next(); }

private:
    explicit MediaSource(std::unique_ptr<ClipPlaybackDecoder> decoder);
    std::unique_ptr<ClipPlaybackDecoder> m_decoder;
};
