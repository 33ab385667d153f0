#pragma once
#include "shared/CaptureErrors.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>

class Mp4Writer;

// Writes a recording's camera as a movie of its own beside it
// ("<stem>-webcam.mp4": H.264, no sound), on the recording's own timeline,
// so that the bubble can be placed after recording. A completed movie
// carries the companion marker; one that got no frame, or failed, is
// deleted. Appends come from the camera's thread, start and finish from the
// recorder's; a lock keeps them apart.
class RecordingWebcamSidecarWriter {
public:
    static QString sidecarURL(const QString &recordingPath);
    // Each side rounded, at least 2 and even.
    static QSize evenPixelSize(QSizeF wanted);

    // Replaces any file at `path`. `fps` below 2 counts as 1.
    static std::expected<std::unique_ptr<RecordingWebcamSidecarWriter>, AnyCaptureError>
    create(const QString &path, int fps, QSizeF size);
    ~RecordingWebcamSidecarWriter();

    // Starts the movie's timeline at `timeNs` (monotonic) once.
    void start(int64_t timeNs);
    // Appends one camera picture, stretched to the movie's size, at
    // `timeNs`; starts the timeline there when nothing did. Dropped once the
    // writer has failed or finished.
    void append(const QImage &frame, int64_t timeNs);
    // Completes and marks the movie, or deletes it (no frame, or a failure).
    // True when a marked movie is left.
    bool finish();
    // Closes and deletes the movie (a cancelled recording).
    void discard();

    QString path() const { return m_path; }
    QSize size() const { return m_size; }
    bool sessionStarted() const;
    int64_t framesAppended() const;
    // The time of the last picture appended, when there is one.
    std::optional<int64_t> lastTime() const;

private:
    RecordingWebcamSidecarWriter() = default;

    mutable std::mutex m_lock;
    std::unique_ptr<Mp4Writer> m_writer;
    QString m_path;
    QSize m_size;
    bool m_sessionStarted = false;
    std::optional<int64_t> m_firstPTS;
    std::optional<int64_t> m_lastTime;
    int64_t m_appended = 0;
};

// Puts camera frame times on the recording's timeline: pauses cut out, times
// before the recording's first frame left out, and strictly increasing.
class WebcamSidecarTimeline {
public:
    // One tick of the movie clock: 1/600 s.
    static constexpr int64_t kTickNs = 1'000'000'000 / 600;
    // `timeNs` minus `offsetNs`, nothing when that lies before `earliestNs`,
    // and one tick after the previous result when not later than it.
    std::optional<int64_t> relativeTime(std::optional<int64_t> timeNs, int64_t offsetNs, int64_t earliestNs);
    std::optional<int64_t> lastPTS() const { return m_lastPTS; }

private:
    std::optional<int64_t> m_lastPTS;
};
