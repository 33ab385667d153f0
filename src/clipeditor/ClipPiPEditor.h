#pragma once
#include "media/ClipEditorSession.h"
#include "shared/WebcamPiPLayout.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QTimer;

// The clip editor's camera bubble, editable when the camera movie and the
// bubble's project lay beside the movie: keyframes written at the playhead,
// the drag, their undo steps, the still of the paused frame with the bubble
// and saving the bubble's project. It edits the session's `pipEdit` in
// place; the editor that owns the session tells it where the playhead is.
// GUI thread only.
class ClipPiPEditor : public QObject {
    Q_OBJECT
public:
    // What the bubble reads of the editor it belongs to.
    struct Host {
        std::function<double()> playhead;
        std::function<bool()> isPlaying;
        // Whether the movie's picture size has been read.
        std::function<bool()> videoSizeRead;
        // Undo steps are numbered across the bubble's and the project's
        // edits, so that undo takes the newest of either kind: the number of
        // a new step, and the newest number given out.
        std::function<quint64()> nextStep;
        std::function<quint64()> lastStep;
    };
    using StillRenderer = std::function<QImage(const QString &video, const QString &camera,
                                               const WebcamPiPCompositor::Style &style, double seconds, int largestSide)>;

    ClipPiPEditor(ClipEditorSession &session, Host host, QObject *parent = nullptr);
    ~ClipPiPEditor() override;

    bool canEdit() const { return m_canEdit; }
    // Width over height of the camera movie, 16:9 until it has been read.
    double webcamAspect() const { return m_webcamAspect; }
    // Whether the movie's picture size and the camera movie's shape have been
    // read: until then the bubble can't be placed where the export puts it,
    // so it is neither shown nor offered to drag.
    bool layoutKnown() const { return m_host.videoSizeRead() && m_webcamAspectRead; }
    bool isDragging() const { return m_isDragging; }
    // The paused frame with the bubble composited; null while none is ready.
    const QImage &previewImage() const { return m_previewImage; }
    int previewGeneration() const { return m_previewGeneration; }
    // The project's look with the keyframe in effect at the playhead applied.
    std::optional<WebcamPiPCompositor::Style> styleAtPlayhead() const;
    // The keyframe the bubble controls show.
    WebcamPiPKeyframe currentKeyframe() const;

    // Each writes one field into a keyframe at the playhead (replacing one
    // within 0.15 s). `persist` saves the sidecar after the quiet period;
    // `refreshPreview` asks for a new still unless playing or dragging.
    void setCorner(WebcamPiPLayout::Corner corner, bool persist = true, bool refreshPreview = true);
    void setSize(WebcamPiPLayout::SizePreset size, bool persist = true, bool refreshPreview = true);
    void setShape(WebcamPiPShape shape, bool persist = true, bool refreshPreview = true);
    void setBackground(WebcamPiPBackground background, bool persist = true, bool refreshPreview = true);
    void setBorderWidth(double width, bool persist = true, bool refreshPreview = true);
    void setBorderStyle(WebcamPiPBorderStyle style, bool persist = true, bool refreshPreview = true);
    // Only six hexadecimal digits (a leading "#" allowed) are stored, as
    // upper case without the "#"; any other text changes nothing.
    void setBorderColor(const QString &text, bool persist = true, bool refreshPreview = true);
    void setMirror(bool mirror, bool persist = true, bool refreshPreview = true);
    void setHidden(bool hidden, bool persist = true, bool refreshPreview = true);
    // x and y in 0..1, y from the bottom of the video.
    void setCustomPosition(double x, double y, bool persist = false, bool refreshPreview = false);
    // Drops the keyframe in effect at the playhead (never the last one) and saves at once.
    void removeKeyframeAtPlayhead();
    // A drag of the bubble: each step writes the position; the end saves
    // (after the quiet period) and asks for a still. Ignored while playing.
    void dragChanged(double normalizedX, double normalizedY);
    void dragEnded();
    // Renders the still off the GUI thread 0.28 s from now; only the result
    // of the latest request is shown.
    void refreshPreviewStill();
    // Playback began: the still goes, and any still on its way is dropped.
    void dropPreviewStill();
    void setStillRenderer(StillRenderer renderer) { m_stillRenderer = std::move(renderer); }
    // Reads the camera movie's shape off the GUI thread.
    void probeWebcamAspect();

    // --- undo steps of the bubble ---
    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    // The numbers of the steps undo and redo would take next.
    std::optional<quint64> undoSequence() const;
    std::optional<quint64> redoSequence() const;
    // Takes the newest step off the undo (or redo) list; false when empty.
    bool applyHistoryStep(bool undo);
    // A step of the project was recorded: what was undone can't be redone.
    void forgetRedo() { m_redo.clear(); }

    // --- the sidecar (written off the GUI thread, in the order asked) ---
    void schedulePersist();
    void persist();
    // Saves at once what the quiet period still holds.
    void flush();

signals:
    void changed();
    // The status line's new text.
    void status(const QString &message);
    // A bubble step was recorded: the project's redo steps are forgotten.
    void undoStepRecorded();

private:
    void editKeyframe(const std::function<void(WebcamPiPKeyframe &)> &change, bool persist, bool refreshPreview);
    void recordUndo();

    ClipEditorSession &m_session;
    Host m_host;
    QTimer *m_persistTimer = nullptr;
    // From what the session read beside the movie: the GUI thread never
    // asks the disk.
    bool m_canEdit = false;
    double m_webcamAspect = 16.0 / 9.0;
    bool m_webcamAspectRead = false;
    bool m_isDragging = false;
    QImage m_previewImage;
    int m_previewGeneration = 0;
    StillRenderer m_stillRenderer;
    // What the sidecar holds on disk, as read or last written: a flush
    // writes only what an edit changed.
    std::optional<WebcamPiPEditProject> m_stored;
    // The bubble project last handed to the file worker, written or not yet.
    std::optional<WebcamPiPEditProject> m_queued;
    // An edit asked for a save (schedulePersist) that hasn't been done.
    bool m_pending = false;
    struct Step {
        quint64 sequence;
        std::optional<WebcamPiPEditProject> edit;
    };
    std::vector<Step> m_undo, m_redo;
};
