#pragma once
#include "settings/SectionHelpSheet.h"
#include "settings/SettingsColors.h"
#include "shared/ClipExportFormat.h"

#include <QWidget>

#include <functional>
#include <memory>

class CameraBubbleOverlay;
class CaptionsPanel;
class ClipPiPOverlay;
class ClipPiPSettingsPanel;
class ClipEditorModel;
class ClipPlayerView;
class ClipTimelineView;
class ClipTrimControls;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class SegmentedPicker;

// The clip editor sheet's content: the toolbar, the preview, the playback
// bar and the status line, all following one ClipEditorModel.
class ClipEditorView : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        // Fills the Open menu (open with the default or another application,
        // show in the file manager).
        std::function<void(QMenu *)> buildOpenMenu;
        // The host makes the sheet as large as the screen allows, or smaller.
        std::function<void(bool expanded)> setExpanded;
        // Writes the edited clip as a new file in this format.
        std::function<void(ClipExportFormat)> saveAs;
        // Where the captions panel's file dialogs start; the source's
        // folder when empty.
        QString recordingsFolder;
    };

    ClipEditorView(ClipEditorModel &model, Hooks hooks, const SettingsColors &colors = {}, QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    CaptionsPanel *captionsPanel() const { return m_captions; }
    void toggleExpanded();
    void showHelp();

private:
    QWidget *makeToolbar();
    QWidget *makeTransport();
    void refresh();
    QWidget *makeProgressCard();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:

    ClipEditorModel &m_model;
    Hooks m_hooks;
    SettingsColors m_colors;
    bool m_expanded = false;
    ClipPlayerView *m_preview = nullptr;
    QPushButton *m_undo = nullptr;
    QPushButton *m_redo = nullptr;
    QPushButton *m_expand = nullptr;
    QPushButton *m_mute = nullptr;
    QPushButton *m_done = nullptr;
    QPushButton *m_saveAs = nullptr;
    QWidget *m_progressCard = nullptr;
    class QProgressBar *m_progressBar = nullptr;
    QLabel *m_progressText = nullptr;
    QPushButton *m_play = nullptr;
    QLabel *m_playhead = nullptr;
    SegmentedPicker *m_mode = nullptr;
    QLabel *m_keep = nullptr;
    QLabel *m_status = nullptr;
    ClipTimelineView *m_timeline = nullptr;
    ClipTrimControls *m_trim = nullptr;
    CaptionsPanel *m_captions = nullptr;
    // The caption under the playhead, drawn over the Edited preview while
    // Burn in is on, as the export will draw it.
    QLabel *m_captionOverlay = nullptr;
    // The bubble's outline and still over the preview, and its controls.
    ClipPiPOverlay *m_pipOverlay = nullptr;
    ClipPiPSettingsPanel *m_pipSettings = nullptr;
    // Draws the bubble into the playing picture; follows every edit.
    std::shared_ptr<CameraBubbleOverlay> m_bubble;
    void placeCaptionOverlay();
};

// The help sheet's topics, in the Linux wording.
std::vector<SectionHelpTopic> clipEditorHelpTopics();
