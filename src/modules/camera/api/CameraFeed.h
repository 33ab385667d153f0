#pragma once
#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>

// Where a camera's pictures come from.
struct CameraFeedSource {
    enum class Kind { device, testPattern };
    Kind kind = Kind::device;
    // A character device under /dev/ (the caller has checked it is one), or
    // the name of a fixed test pattern.
    QString name;
};

// The fixed test patterns, by name: "testsrc2" (moving colour bars) and
// "portrait" (a still photo of a person, looped). Never filter text from
// outside: a filter graph can open files.
inline bool isCameraTestPatternName(const QString &name)
{
    return name == QLatin1String("testsrc2") || name == QLatin1String("portrait");
}

// A camera opened and decoding: the caller's thread reads it picture by
// picture and converts what it keeps.
class CameraFeed {
public:
    enum class Step {
        picture,  // a picture was decoded: pictureTimeNs, pictureSize, convertPicture
        waiting,  // a device read without blocking has nothing yet
        ended,    // the camera is gone, failed, or was interrupted
    };
    virtual ~CameraFeed() = default;
    // The size the camera announced when it opened.
    virtual QSize size() const = 0;
    // Reads until the next picture; never blocks longer than the read
    // timeout on a device that stopped answering.
    virtual Step next() = 0;
    // The time of the picture `next` gave on the camera's own clock
    // (nanoseconds, any origin); nothing when it carries none.
    virtual std::optional<int64_t> pictureTimeNs() const = 0;
    virtual QSize pictureSize() const = 0;
    // Converts that picture into `target`, 32-bit BGRA of pictureSize().
    virtual bool convertPicture(QImage &target) = 0;
    // From any thread: a next() under way returns ended, and every later one.
    virtual void interrupt() = 0;
};
