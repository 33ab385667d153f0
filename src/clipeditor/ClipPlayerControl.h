#pragma once
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

// What the clip editor asks of its player; the real one decodes the movie,
// tests drive a scripted one.
class ClipPlayerControl {
public:
    virtual ~ClipPlayerControl() = default;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Seconds of source time; not finite when the player can't tell.
    virtual double currentTime() const = 0;
    // `done` runs later on the GUI thread: true when the seek landed, false
    // when a newer seek took over first.
    virtual void seek(double seconds, double toleranceBefore, double toleranceAfter, std::function<void(bool)> done) = 0;
    virtual void setMuted(bool muted) = 0;
    // The movie's real length and its picture as shown (turned upright);
    // none when they couldn't be read.
    virtual std::optional<double> loadedDuration() const = 0;
    virtual std::optional<QSize> displaySize() const = 0;
    // Reading the movie runs off the GUI thread: until it has been read the
    // player shows nothing and knows no duration or size.
    virtual bool isLoading() const { return false; }
    // `loaded` runs once on the GUI thread when reading has ended, true when
    // the movie can be played; at once when it has ended already. It must not
    // destroy the player itself.
    virtual void whenLoaded(std::function<void(bool playable)> loaded) { loaded(true); }
    // Why the movie can't be played, as the user reads it (a picture above
    // the pixel cap, a file that isn't a movie); empty while it is read, once
    // it can be played, or when the player can't tell.
    virtual QString unplayableReason() const { return {}; }
};
