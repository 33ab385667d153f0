#pragma once
#include "clipeditor/ClipPlayerControl.h"
#include "media/ClipEditorSession.h"

#include <QObject>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QTimer;

enum class ClipPreviewMode { edited, original };
QString rawValue(ClipPreviewMode mode);
// What the status line says when the preview switches to `mode`.
QString previewModeDescription(ClipPreviewMode mode);

// The clip editor's preview: the player, the playhead, the playback tick,
// seeking, and the edited preview that skips what is trimmed and cut. It
// reads the session's project, and takes the movie's real duration into it
// once the player has read the movie. GUI thread only.
class ClipPlayback : public QObject {
    Q_OBJECT
public:
    using PlayerFactory = std::function<std::unique_ptr<ClipPlayerControl>(const QString &sourcePath)>;

    ClipPlayback(ClipEditorSession &session, PlayerFactory players, QObject *parent = nullptr);
    ~ClipPlayback() override;

    ClipPlayerControl *player() const { return m_player.get(); }
    bool isPlaying() const { return m_isPlaying; }
    double playhead() const { return m_playhead; }
    QSizeF videoSize() const { return m_videoSize; }
    // Whether the movie's picture size has been read (16:9 until then).
    bool videoSizeRead() const { return m_videoSizeRead; }
    ClipPreviewMode previewMode() const { return m_previewMode; }
    void setPreviewMode(ClipPreviewMode mode);
    bool isPerformingEditedSkip() const { return m_isPerformingEditedSkip; }
    int consecutiveSkipFailures() const { return m_consecutiveSkipFailures; }

    // Makes the player; it reads the movie off the GUI thread, and the
    // movie's duration and size are taken once it has. Play waits for that.
    void setupPlayer();
    void seek(bool precise, double seconds);
    void togglePlayback();
    // Pauses the player where it is, with the tick left as it is.
    void pause();
    void stopTick();
    void playbackTick();
    void performEditedSkip(double target);
    void finishEditedSkip(bool finished);
    void scheduleEditedPreviewResync();
    void resyncEditedPreview();
    // The player goes; a new one is made by setupPlayer.
    void dropPlayer();

signals:
    void changed();
    // The status line's new text; `changed` follows.
    void status(const QString &message);
    // The playhead moved; the editor's own `changed` is its to send.
    void playheadMoved();
    // Playback started or stopped; the editor's own `changed` is its to send.
    void playingChanged(bool playing);
    // The player was made and is reading its movie.
    void playerMade();
    // The movie's picture size has been read.
    void videoSizeKnown();

private:
    void say(const QString &message);
    void setPlaying(bool playing);
    void setPlayhead(double seconds);
    // The player has read its movie (or found it can't be played); `later`
    // when that happened after the player was set up.
    void playerLoaded(bool playable, bool later);
    void probeSourceVideo();
    std::vector<ClipProject::Segment> segments() const { return m_session.project.keptSegments(); }
    void pausePlayback();

    ClipEditorSession &m_session;
    PlayerFactory m_players;
    std::unique_ptr<ClipPlayerControl> m_player;
    bool m_isPlaying = false;
    double m_playhead = 0;
    QTimer *m_tick = nullptr;
    QSizeF m_videoSize{16, 9};
    bool m_videoSizeRead = false;
    ClipPreviewMode m_previewMode = ClipPreviewMode::edited;
    bool m_isPerformingEditedSkip = false;
    int m_consecutiveSkipFailures = 0;
    bool m_resyncScheduled = false;
};
