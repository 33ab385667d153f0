#pragma once
#include <QImage>
#include <QSize>
#include <QString>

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

// Why a movie's pictures could not be read.
enum class MediaReadError {
    notAFile,     // a pipe, a device, a folder
    unreadable,   // missing or no permission
    notMedia,     // not a movie, or a playlist naming other files
    tooLarge,     // a picture above the media pixel cap
    unavailable,  // the media module can't be opened on this computer
};

// The player's reading of one local movie, in the file's order from a
// position. One thread at a time uses it.
class ClipPlaybackDecoder {
public:
    virtual ~ClipPlaybackDecoder() = default;
    virtual const MediaProbe &probe() const = 0;
    // Positions the reading at the last key frame at or before `seconds`.
    virtual bool seek(double seconds) = 0;
    // The next picture or block of sound in presentation order of the file.
    virtual MediaOutput next() = 0;
};

// The pictures of a movie's first video stream, turned upright, read front
// to back. Times are seconds on the file's timeline (its first picture is 0).
// One thread at a time uses it.
class ClipPictureReader {
public:
    virtual ~ClipPictureReader() = default;
    // The coded picture size, before turning.
    virtual QSize codedSize() const = 0;
    // Clockwise quarter turns the display matrix asks for (0 to 3).
    virtual int quarterTurns() const = 0;
    virtual double nominalFrameRate() const = 0;
    // Jumps to the key frame at or before t; the next pictures come from there.
    virtual void seek(double t) = 0;
    // Moves forward to the picture shown at t (the last one at or before
    // t + tolerance, else the first after it) and returns it, scaled to fit
    // `box` when given (never enlarged). A null image when the stream has no
    // picture there. Never goes back.
    virtual QImage pictureAt(double t, double tolerance = 0.0, QSize box = {}) = 0;
};
