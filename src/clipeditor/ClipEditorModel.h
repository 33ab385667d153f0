#pragma once
#include "clipeditor/ClipPlayerControl.h"
#include "media/ClipEditorSession.h"
#include "media/ClipProjectHistory.h"
#include "media/WebcamPiPLayout.h"

#include <QImage>

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

class NarrationExportJob;
class QTimer;
class SpeechCaptioner;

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

    // --- camera bubble (an editable bubble whose camera movie is there) ---
    bool canEditPiP() const { return m_canEditPiP; }
    // Width over height of the camera movie, 16:9 until it has been read.
    double webcamAspect() const { return m_webcamAspect; }
    // Whether the movie's picture size and the camera movie's shape have been
    // read: until then the bubble can't be placed where the export puts it,
    // so it is neither shown nor offered to drag.
    bool pipLayoutKnown() const { return m_videoSizeRead && m_webcamAspectRead; }
    bool isDraggingPip() const { return m_isDraggingPip; }
    // The paused frame with the bubble composited; null while none is ready.
    const QImage &pipPreviewImage() const { return m_pipPreviewImage; }
    int previewGeneration() const { return m_previewGeneration; }
    // The project's look with the keyframe in effect at the playhead applied.
    std::optional<WebcamPiPCompositor::Style> pipStyleAtPlayhead() const;
    // The keyframe the bubble controls show.
    WebcamPiPKeyframe currentPiPKeyframe() const;
    // Each writes one field into a keyframe at the playhead (replacing one
    // within 0.15 s). `persist` saves the sidecar after the quiet period;
    // `refreshPreview` asks for a new still unless playing or dragging.
    void setPiPCorner(WebcamPiPLayout::Corner corner, bool persist = true, bool refreshPreview = true);
    void setPiPSize(WebcamPiPLayout::SizePreset size, bool persist = true, bool refreshPreview = true);
    void setPiPShape(WebcamPiPShape shape, bool persist = true, bool refreshPreview = true);
    void setPiPBackground(WebcamPiPBackground background, bool persist = true, bool refreshPreview = true);
    void setPiPBorderWidth(double width, bool persist = true, bool refreshPreview = true);
    void setPiPBorderStyle(WebcamPiPBorderStyle style, bool persist = true, bool refreshPreview = true);
    // Only six hexadecimal digits (a leading "#" allowed) are stored, as
    // upper case without the "#"; any other text changes nothing.
    void setPiPBorderColor(const QString &text, bool persist = true, bool refreshPreview = true);
    void setPiPMirror(bool mirror, bool persist = true, bool refreshPreview = true);
    void setPiPHidden(bool hidden, bool persist = true, bool refreshPreview = true);
    // x and y in 0..1, y from the bottom of the video.
    void setPiPCustomPosition(double x, double y, bool persist = false, bool refreshPreview = false);
    // Drops the keyframe in effect at the playhead (never the last one) and saves at once.
    void removeKeyframeAtPlayhead();
    // A drag of the bubble: each step writes the position; the end saves
    // (after the quiet period) and asks for a still. Ignored while playing.
    void pipDragChanged(double normalizedX, double normalizedY);
    void pipDragEnded();
    // Renders the still off the GUI thread 0.28 s from now; only the result
    // of the latest request is shown.
    void refreshPiPPreviewStill();
    using StillRenderer = std::function<QImage(const QString &video, const QString &camera,
                                               const WebcamPiPCompositor::Style &style, double seconds, int largestSide)>;
    void setStillRenderer(StillRenderer renderer) { m_stillRenderer = std::move(renderer); }
    // Undo and redo cover trim, cuts and bubble edits, in the order made.
    bool canUndo() const;
    bool canRedo() const;

    // --- sidecars (written off the GUI thread, in the order asked) ---
    void schedulePersist();
    void persistPiPEdit();
    void flushPersist();

    // --- captions (cue times are source seconds, like the playhead) ---
    bool hasCaptions() const { return m_session.subtitles && !m_session.subtitles->cues.empty(); }
    int captionCount() const { return m_session.subtitles ? int(m_session.subtitles->cues.size()) : 0; }
    // Captions are made or narration exported: the panel's controls wait.
    bool isCaptionsBusy() const { return m_isExporting || m_isGeneratingCaptions; }
    bool isGeneratingCaptions() const { return m_isGeneratingCaptions; }
    double captionProgress() const { return m_captionProgress; }
    void setBurnInCaptions(bool on);
    const QString &editingCueText() const { return m_editingCueText; }
    void setEditingCueText(const QString &text);
    const std::optional<QUuid> &editingCueID() const { return m_editingCueID; }
    // The cue shown under the playhead: of the cues covering it, the last in
    // list order.
    std::optional<SubtitleCue> cueAtPlayhead() const;
    // "0:01.0–0:04.0": the cue under the playhead, else where a new cue would go.
    QString captionTimeLabel() const;
    bool isCaptionCommitDisabled() const;
    // Add, Update (or remove, with an empty field) at the playhead. Update and
    // remove act on the cue shown.
    void commitCaptionEdit();
    // Loads the field from the cue under the playhead when that cue changed.
    void syncCaptionEditor();
    void clearCaptions();
    // Recognises the kept sound on a worker; replaces the captions on success.
    void runAutoCaptions(const QLocale &locale = QLocale::system());
    void cancelAutoCaptions();
    // Read and written off the GUI thread; the outcome lands on the status line.
    void importSRT(const QString &path);
    void exportSRT(const QString &path);
    // Writes the kept sound as M4A on a worker of its own; the export's
    // progress and Cancel are Save as's.
    void exportNarrationAudio(const QString &path);
    // Cancel on the export's progress: stops the narration export or the
    // Save as that runs (exportCancelRequested), which then end as cancelled.
    void cancelExport();
    // "talk.mov" with "srt" gives "talk.srt".
    static QString proposedFileName(const QString &sourcePath, const QString &extension);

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
    // A captions change reached the disk (or failed to).
    void captionsWritten(bool ok);
    // The user cancelled the export under way (see cancelExport).
    void exportCancelRequested();

private:
    // One worker for the sidecars and the SubRip files: writes land in the
    // order they were asked for. It lives as long as the process; quitting
    // waits for what it still holds.
    static QThreadPool *sidecarFiles();
    // Hands the captions file's new content to the worker; `announce` tells
    // the panel how the write went (captionsWritten).
    void writeCaptions(const std::optional<SubtitleProject> &captions, bool announce);
    void editPiPKeyframe(const std::function<void(WebcamPiPKeyframe &)> &change, bool persist, bool refreshPreview);
    void recordPiPUndo();
    void recordProjectUndo();
    void probeWebcamAspect();
    bool applyPiPHistoryStep(bool undo);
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
    // Normalises, stores and writes the captions beside the movie.
    void replaceCaptions(std::optional<SubtitleProject> captions);
    // The same for captions normalised already (on a worker).
    void installCaptions(std::optional<SubtitleProject> captions);
    // Loads the field after auto captions or an import.
    void loadEditingTextFrom(const SubtitleProject &captions);

    ClipEditorSession m_session;
    PlayerFactory m_players;
    std::unique_ptr<ClipPlayerControl> m_player;
    std::optional<QString> m_statusMessage;
    bool m_isPlaying = false;
    double m_playhead = 0;
    QTimer *m_tick = nullptr;
    QTimer *m_persistTimer = nullptr;
    QSizeF m_videoSize{16, 9};
    bool m_videoSizeRead = false;
    ClipPreviewMode m_previewMode = ClipPreviewMode::edited;
    bool m_isExporting = false;
    double m_exportProgress = 0;
    bool m_burnInCaptions = true;
    bool m_isGeneratingCaptions = false;
    double m_captionProgress = 0;
    QString m_editingCueText;
    std::optional<QUuid> m_editingCueID;
    SpeechCaptioner *m_captioner = nullptr;
    // The narration export under way; it goes with the model, and with it
    // any export still running.
    QPointer<NarrationExportJob> m_narrationExport;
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
    // The bubble project last handed to the file worker, written or not yet.
    std::optional<WebcamPiPEditProject> m_queuedPiPEdit;
    // Shared with the write that stored it: a large set of captions is not
    // copied again on the GUI thread when its write lands.
    std::shared_ptr<const std::optional<SubtitleProject>> m_storedSubtitles;
    // Captions writes handed to the worker whose result hasn't come back.
    int m_captionWritesQueued = 0;
    // A bubble edit asked for a save (schedulePersist) that hasn't been done.
    bool m_pipEditPending = false;
    bool m_resyncScheduled = false;
    // From what the session read beside the movie: the texts are rebuilt on
    // every playback tick and the GUI thread never asks the disk.
    bool m_canEditPiP = false;
    double m_webcamAspect = 16.0 / 9.0;
    bool m_webcamAspectRead = false;
    bool m_isDraggingPip = false;
    QImage m_pipPreviewImage;
    int m_previewGeneration = 0;
    StillRenderer m_stillRenderer;
    // Bubble edits undo alongside the project's steps: each step carries a
    // sequence number so undo takes the newest of either kind.
    struct PiPStep {
        quint64 sequence;
        std::optional<WebcamPiPEditProject> edit;
    };
    std::vector<PiPStep> m_pipUndo, m_pipRedo;
    std::vector<quint64> m_projectUndoSeq, m_projectRedoSeq;
    quint64 m_stepSequence = 0;
};
