#pragma once
#include "clipeditor/ClipPlayerControl.h"
#include "clipeditor/MediaSource.h"
#include "platform/AudioOutput.h"

#include <QImage>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class QTimer;

// The clip editor's player: plays one local movie with its sound, seeks with
// a tolerance, and tells whether a seek finished or was overtaken by a newer
// one. Decoding and sound run on threads of their own; every call and every
// signal is on the GUI thread. While sound plays, its clock leads: the
// picture shows the frame that belongs to what is heard. Opening reads the
// file on a worker, so a slow disk never holds up the GUI thread.
class ClipMediaPlayer : public QObject, public ClipPlayerControl {
    Q_OBJECT
public:
    using AudioFactory = std::function<std::unique_ptr<AudioOutput>()>;
    using SeekDone = std::function<void(bool finished)>;
    // Opens the movie and reads what it holds; runs on a worker thread.
    using SourceOpener = std::function<std::unique_ptr<MediaSource>(const QString &path, QString *error)>;

    // Sound goes to `audio` (default: the desktop's sound server), made and
    // opened on the worker that reads the movie; a player whose sound can't
    // be played still shows the picture on a plain clock.
    explicit ClipMediaPlayer(AudioFactory audio = {}, QObject *parent = nullptr);
    ~ClipMediaPlayer() override;

    // Starts reading the movie at `path` on a worker; until it has been read
    // the player is empty (isLoading). Whatever an earlier open still reads
    // is dropped when it arrives: the latest path wins.
    void open(const QString &path);
    bool isOpen() const { return m_source != nullptr; }
    bool isLoading() const override { return m_loading; }
    void whenLoaded(std::function<void(bool playable)> loaded) override;
    // Why the latest open found nothing to play; empty while it reads or
    // once it succeeded.
    const QString &openError() const { return m_openError; }
    QString unplayableReason() const override { return m_openError; }
    // Draws over each picture shown, at its source time, on the decoding
    // thread (the camera bubble); empty for none.
    using FrameDecorator = std::function<void(QImage &picture, double seconds)>;
    void setFrameDecorator(FrameDecorator decorator);
    bool hasFrameDecorator();
    // How a movie is opened (default MediaSource::open); called on a worker.
    void setSourceOpener(SourceOpener opener) { m_sourceOpener = std::move(opener); }
    const MediaProbe &probe() const { return m_probe; }

    void play() override;
    void pause() override;
    bool isPlaying() const { return m_playing; }
    // Seconds of source time; the seek target while a seek is under way.
    double currentTime() const override;
    // Moves to `seconds`; a frame up to `toleranceBefore` earlier may be
    // shown (zero: the frame at that time). `done` runs once, with false
    // when a later seek took over before this one landed.
    void seek(double seconds, double toleranceBefore, double toleranceAfter, SeekDone done = {}) override;
    void setMuted(bool muted) override { m_muted = muted; }
    std::optional<double> loadedDuration() const override
    {
        return m_source && m_probe.duration > 0 ? std::optional(m_probe.duration) : std::nullopt;
    }
    std::optional<QSize> displaySize() const override
    {
        return m_source && m_probe.hasVideo ? std::optional(m_probe.displaySize) : std::nullopt;
    }
    bool isMuted() const { return m_muted; }
    QImage currentImage() const;
    int droppedFrames() const { return m_dropped; }
    // True once sound has been handed to the sound server.
    bool isPlayingSound() const { return m_soundWritten; }

signals:
    void frameChanged();

private:
    struct SeekRequest {
        double target = 0;
        double toleranceBefore = 0;
        SeekDone done;
        bool internal = false;
    };
    struct Frame {
        double pts = 0;
        QImage image;
    };
    void decodeLoop();
    void audioLoop();
    bool land(std::unique_lock<std::mutex> &lock, SeekRequest request);
    void present();
    void requestSeek(SeekRequest request);
    void finishSeek(SeekDone done, bool finished);
    double clockLocked(int64_t nowNs) const;
    void stopThreads();
    struct Opening;
    void finishOpen(Opening &opening);

    AudioFactory m_audioFactory;
    SourceOpener m_sourceOpener;
    std::mutex m_decoratorLock;
    std::shared_ptr<FrameDecorator> m_decorator;
    void decorate(QImage &picture, double seconds);
    // Each open counts up; a reading that arrives for an older count is stale.
    uint64_t m_openGeneration = 0;
    bool m_loading = false;
    QString m_openError;
    std::vector<std::function<void(bool)>> m_loadedCallbacks;
    std::unique_ptr<MediaSource> m_source;
    MediaProbe m_probe;
    QTimer *m_presentTimer = nullptr;
    bool m_playing = false;
    std::atomic<bool> m_muted{false};
    std::atomic<bool> m_soundWritten{false};
    int m_dropped = 0;

    // Shared with the decoding and sound threads, under m_mutex.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_quit = false;
    bool m_running = false;       // playing, as the threads see it
    std::optional<SeekRequest> m_pendingSeek;
    bool m_seeking = false;       // a seek is being carried out
    double m_seekTarget = 0;
    bool m_ended = false;
    std::deque<Frame> m_frames;
    QImage m_current;
    std::deque<float> m_sound;    // interleaved stereo waiting to be heard
    double m_soundStart = 0;      // source time of the first sample in m_sound
    uint64_t m_soundGeneration = 0;
    bool m_flushSound = false;
    double m_clockPosition = 0;   // the clock read at m_clockWallNs
    int64_t m_clockWallNs = 0;

    std::unique_ptr<AudioOutput> m_audio;
    std::thread m_decoder;
    std::thread m_soundThread;
};
