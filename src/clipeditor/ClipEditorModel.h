#pragma once
#include "clipeditor/ClipPlayerControl.h"
#include "media/ClipEditorSession.h"
#include "media/ClipProjectHistory.h"

#include <QObject>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

enum class ClipPreviewMode { edited, original };
QString rawValue(ClipPreviewMode mode);
// What the status line says when the preview switches to `mode`.
QString previewModeDescription(ClipPreviewMode mode);

// The clip editor's state and the rules that drive its preview: the player,
// the playback tick, seeking, the edited preview that skips what is cut,
// undo and redo of the edit, and saving the sidecars beside the movie. The
// sheet's widgets read it and call it; tests drive it without widgets.
// GUI thread only.
class ClipEditorModel : public QObject {
    Q_OBJECT
public:
    using PlayerFactory = std::function<std::unique_ptr<ClipPlayerControl>(const QString &sourcePath)>;

    explicit ClipEditorModel(ClipEditorSession session, PlayerFactory players, QObject *parent = nullptr);
    ~ClipEditorModel() override;

    // --- state ---
    const ClipEditorSession &session() const { return m_session; }
    const ClipProject &project() const { return m_session.project; }
    const std::optional<QString> &statusMessage() const { return m_statusMessage; }
    void setStatusMessage(const std::optional<QString> &message);
    // The status line: the message, else the hint for the current edit.
    QString statusText() const;
    bool isPlaying() const { return m_isPlaying; }
    double playhead() const { return m_playhead; }
    QSizeF videoSize() const { return m_videoSize; }
    ClipPreviewMode previewMode() const { return m_previewMode; }
    void setPreviewMode(ClipPreviewMode mode);
    bool isExporting() const { return m_isExporting; }
    void setExporting(bool exporting, double progress = 0);
    double exportProgress() const { return m_exportProgress; }
    bool burnInCaptions() const { return m_burnInCaptions; }
    const ClipProjectHistory &history() const { return m_history; }
    bool isPerformingEditedSkip() const { return m_isPerformingEditedSkip; }
    int consecutiveSkipFailures() const { return m_consecutiveSkipFailures; }
    ClipPlayerControl *player() const { return m_player.get(); }
    bool hasBurnedInCamera() const;

    // "0:01.5 / 0:10.0" and "Keeping 0:07.0 of 0:10.0".
    QString playheadLabel() const;
    QString keepSummaryText() const;

    // --- edits ---
    void setMuted(bool muted);
    // Replaces the project, with the previous one as an undo step.
    void applyEdit(const ClipProject &project);
    bool undo();
    bool redo();

    // --- trim and cuts, all acting on the playhead ---
    // The current project becomes one undo step; redo is forgotten.
    void pushUndoSnapshot();
    // What the timeline's handles write while dragged: normalised, with no
    // undo step (the drag pushed one when it began) and no status.
    void setTrimIn(double seconds);
    void setTrimOut(double seconds);
    void setTrimStartAtPlayhead();
    void setTrimEndAtPlayhead();
    void plantCutMark();
    void cancelCutMark();
    void cutTillPlayhead();
    // False when no cut lies under the playhead: then nothing changed.
    bool removeCutAtPlayhead();
    void removeCut(const ClipCutout &cutout);
    void resetTrimAndCuts();
    QString trimLegendText() const;

    // --- playback ---
    // Makes the player; it reads the movie off the GUI thread, and the
    // movie's duration and size are taken once it has. Play waits for that.
    void setupPlayer();
    void seek(bool precise, double seconds);
    void togglePlayback();
    void stopTick();
    void playbackTick();
    void performEditedSkip(double target);
    void finishEditedSkip(bool finished);
    void scheduleEditedPreviewResync();
    void resyncEditedPreview();

    // --- sidecars ---
    void schedulePersist();
    void persistPiPEdit();
    void flushPersist();

    // --- life of the sheet ---
    // The sheet came on screen: player, then the first picture at the trim start.
    void editorShown();
    // The sheet left the screen: tick stopped, sidecars written, player gone.
    void editorHidden();
    // Done or Escape: sidecars written, playback stopped, then closeRequested.
    void closeEditor();

signals:
    void changed();
    void closeRequested();

private:
    bool applyHistoryStep(std::optional<ClipProject> (ClipProjectHistory::*step)(const ClipProject &),
                          const QString &status);
    void setPlaying(bool playing);
    void setPlayhead(double seconds);
    // The player has read its movie (or found it can't be played); `later`
    // when that happened after the player was set up.
    void playerLoaded(bool playable, bool later);
    void probeSourceVideo();
    std::vector<ClipProject::Segment> segments() const { return m_session.project.keptSegments(); }
    void pausePlayback();
    void finishTrimEdit(const QString &status);

    ClipEditorSession m_session;
    PlayerFactory m_players;
    std::unique_ptr<ClipPlayerControl> m_player;
    std::optional<QString> m_statusMessage;
    bool m_isPlaying = false;
    double m_playhead = 0;
    QTimer *m_tick = nullptr;
    QTimer *m_persistTimer = nullptr;
    QSizeF m_videoSize{16, 9};
    ClipPreviewMode m_previewMode = ClipPreviewMode::edited;
    bool m_isExporting = false;
    double m_exportProgress = 0;
    bool m_burnInCaptions = true;
    ClipProjectHistory m_history;
    bool m_isPerformingEditedSkip = false;
    int m_consecutiveSkipFailures = 0;
    // Captions are written back only when the editor opened some: a file it
    // didn't read is never replaced or removed by closing the editor.
    bool m_ownsCaptions = false;
    // What the sidecars hold on disk, as read or last written: a flush writes
    // only what an edit changed, so closing or saving as without an edit
    // leaves a large captions file, and its order, as it was.
    std::optional<WebcamPiPEditProject> m_storedPiPEdit;
    std::optional<SubtitleProject> m_storedSubtitles;
    // A bubble edit asked for a save (schedulePersist) that hasn't been done.
    bool m_pipEditPending = false;
    bool m_resyncScheduled = false;
    // From what the session read beside the movie: the texts are rebuilt on
    // every playback tick and the GUI thread never asks the disk.
    bool m_canEditPiP = false;
};
