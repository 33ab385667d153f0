#pragma once
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

// What a movie file holds, as the player shows it.
struct MediaProbe {
    double duration = 0;      // seconds, the longest stream
    QSize naturalSize;        // coded picture size
    int rotation = 0;         // clockwise quarter turns in degrees: 0, 90, 180, 270
    QSize displaySize;        // naturalSize turned by `rotation`
    double frameRate = 30;    // frames per second of the picture
    bool hasVideo = false;
    bool hasAudio = false;
};

// One decoded piece of a movie: a picture ready to show (turned upright) or
// a block of sound as interleaved float stereo at 48 kHz.
struct MediaOutput {
    enum class Kind { video, audio, end, error };
    Kind kind = Kind::end;
    double pts = 0;           // seconds
    double duration = 0;      // seconds the picture or the sound lasts
    QImage image;
    std::vector<float> samples;
};

// Decodes one local movie file in order from a position. Not thread-safe:
// one thread at a time uses it.
class MediaSource {
public:
    ~MediaSource();
    // Opens a local file (no network, no playlists); none when it holds
    // neither a picture nor sound that can be decoded.
    static std::unique_ptr<MediaSource> open(const QString &path, QString *error = nullptr);

    const MediaProbe &probe() const { return m_probe; }
    // Positions the reading at the last key frame at or before `seconds`.
    bool seek(double seconds);
    // The next picture or block of sound in presentation order of the file.
    MediaOutput next();

private:
    MediaSource() = default;
    struct Impl;
    std::unique_ptr<Impl> d;
    MediaProbe m_probe;
};
