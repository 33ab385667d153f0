#pragma once
#include "clipeditor/ClipCaptionsEditor.h"
#include "clipeditor/ClipPiPEditor.h"
#include "clipeditor/ClipPlayback.h"
#include "media/ClipEditorSession.h"
#include "media/ClipProjectHistory.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class NarrationExportJob;

// The clip editor's state: the project with its trim and cuts, undo and redo
// of the edit, the status line, the export's progress and the life of the
// sheet. The preview, the camera bubble and the captions are parts of their
// own that it composes; the parts read and edit its session, and follow the
// preview's playhead. The sheet's widgets read it and call it; tests drive
// it without widgets. GUI thread only.
class ClipEditorModel : public QObject {
    Q_OBJECT
public:
    using PlayerFactory = ClipPlayback::PlayerFactory;

    explicit ClipEditorModel(ClipEditorSession session, PlayerFactory players, QObject *parent = nullptr);
    ~ClipEditorModel() override;

    // --- state ---
    const ClipEditorSession &session() const { return m_session; }
    const ClipProject &project() const { return m_session.project; }
    const std::optional<QString> &statusMessage() const { return m_statusMessage; }
    void setStatusMessage(const std::optional<QString> &message);
    // The status line: the message, else the hint for the current edit.
    QString statusText() const;
    // Where the preview stands, in source seconds.
    double playhead() const { return m_playback->playhead(); }
    bool isExporting() const { return m_isExporting; }
    void setExporting(bool exporting, double progress = 0);
    double exportProgress() const { return m_exportProgress; }
    const ClipProjectHistory &history() const { return m_history; }
    bool hasBurnedInCamera() const;

    // "0:01.5 / 0:10.0" and "Keeping 0:07.0 of 0:10.0".
    QString playheadLabel() const;
    QString keepSummaryText() const;

    // --- edits ---
    void setMuted(bool muted);
    // Replaces the project, with the previous one as an undo step.
    void applyEdit(const ClipProject &project);
    // Undo and redo cover trim, cuts and bubble edits, in the order made.
    bool undo();
    bool redo();
    bool canUndo() const;
    bool canRedo() const;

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

    // --- the parts: the preview, the camera bubble and the captions ---
    ClipPlayback &playback() { return *m_playback; }
    const ClipPlayback &playback() const { return *m_playback; }
    ClipPiPEditor &pip() { return *m_pip; }
    const ClipPiPEditor &pip() const { return *m_pip; }
    ClipCaptionsEditor &captions() { return *m_captions; }
    const ClipCaptionsEditor &captions() const { return *m_captions; }

    // --- export ---
    // Writes the kept sound as M4A on a worker of its own; the export's
    // progress and Cancel are Save as's.
    void exportNarrationAudio(const QString &path);
    // Cancel on the export's progress: stops the narration export or the
    // Save as that runs (exportCancelRequested), which then end as cancelled.
    void cancelExport();

    // Writes the bubble's project and the captions beside the movie now,
    // where an edit changed them (off the GUI thread, in the order asked).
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
    // The user cancelled the export under way (see cancelExport).
    void exportCancelRequested();

private:
    void recordProjectUndo();
    bool applyHistoryStep(std::optional<ClipProject> (ClipProjectHistory::*step)(const ClipProject &),
                          const QString &status);
    std::vector<ClipProject::Segment> segments() const { return m_session.project.keptSegments(); }
    void finishTrimEdit(const QString &status);

    ClipEditorSession m_session;
    std::optional<QString> m_statusMessage;
    bool m_isExporting = false;
    double m_exportProgress = 0;
    // The narration export under way; it goes with the model, and with it
    // any export still running.
    QPointer<NarrationExportJob> m_narrationExport;
    ClipProjectHistory m_history;
    // The project's undo steps carry numbers shared with the bubble's, so
    // that undo takes the newest step of either kind.
    std::vector<quint64> m_projectUndoSeq, m_projectRedoSeq;
    quint64 m_stepSequence = 0;
    // The parts read and edit the session above and go before it.
    std::unique_ptr<ClipPlayback> m_playback;
    std::unique_ptr<ClipPiPEditor> m_pip;
    std::unique_ptr<ClipCaptionsEditor> m_captions;
};
