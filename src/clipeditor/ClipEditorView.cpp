/*
 * Builds the clip editor's window content and keeps it in step with ClipEditorModel. The
 * constructor stacks toolbar, preview, transport, optional camera rows, captions and status line,
 * then connects the model's changed signal to refresh, which reads the whole state again. User
 * actions go the other way: buttons, shortcuts and timeline callbacks call the model or the hooks
 * and leave it to the next refresh to show the outcome. The caption overlay and the progress card
 * lie outside the layouts, so they are placed by hand.
 */
#include "clipeditor/ClipEditorView.h"

#include "clipeditor/CaptionsPanel.h"
#include "clipeditor/ClipEditorModel.h"
#include "clipeditor/ClipMediaPlayer.h"
#include "shared/CompanionFiles.h"
#include "media/CameraBubbleOverlay.h"
#include "clipeditor/ClipPiPOverlay.h"
#include "clipeditor/ClipPiPSettingsPanel.h"
#include "clipeditor/ClipPlayerView.h"
#include "clipeditor/ClipTimelineView.h"
#include "clipeditor/ClipTrimControls.h"
#include "settings/SectionHelpSheet.h"
#include "settings/SegmentedPicker.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>

#include <cmath>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// A plain widget one pixel high. Its colour comes from the palette, which a child widget paints as
// its background only with autoFillBackground on.
QWidget *divider(const SettingsColors &c, QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, c.hairline);
    line->setPalette(p);
    return line;
}

void fill(QWidget *w, const QColor &colour)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
}

// The id becomes both the object name, by which style sheets and findChild reach the button, and
// the accessible name.
QPushButton *button(const QString &text, const QString &id, const QString &help, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(id);
    b->setAccessibleName(id);
    b->setToolTip(help);
    return b;
}

QLabel *label(const QString &id, int pointSize, const QColor &colour, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(id);
    l->setAccessibleName(id);
    // Labels here show file names and status texts. Left to guess the format, QLabel would render
    // a name such as "<b>.mov" as markup.
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPointSizeF(pointSize);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

}  // namespace

// The texts quote button names and shortcuts that are set in other places, Ctrl+Z and Ctrl+S in
// makeToolbar for instance, so a change there has to be repeated here.
std::vector<SectionHelpTopic> clipEditorHelpTopics()
{
    return {
        {QStringLiteral("Timeline colors"),
         QStringLiteral("Blue is what you keep. Red is cut out (dropped by Start from here / End here, or by middle cuts). "
                        "Scissors marks show where a middle cut begins or ends. Drag the blue handles to fine-tune the keep range.")},
        {QStringLiteral("Start from here / End here"),
         QStringLiteral("One trim in and one trim out. Start from here drops everything before the playhead (red). End here "
                        "drops everything after it (red). You can change your mind — there is always a single start and a single end.")},
        {QStringLiteral("Start cut / Cut till here"),
         QStringLiteral("Plant scissors with Start cut, scrub to the end of the junk, then Cut till here. The span between "
                        "scissors turns red and is removed from the export. Add as many middle cuts as you need.")},
        {QStringLiteral("Undo, remove one cut, Reset"),
         QStringLiteral("Undo / Redo (Ctrl+Z / Ctrl+Shift+Z) reverses trim and cut changes. To drop a single middle cut, "
                        "scrub into the red section and click Remove cut, or open the cuts menu and pick one. Reset clears all trim and cuts.")},
        {QStringLiteral("Preview Edited vs Original"),
         QStringLiteral("Edited skips every red section and shows burned-in captions the way Save as… will. Original plays "
                        "the full source with no cuts or caption overlay. Switch anytime before exporting.")},
        {QStringLiteral("Captions — add lines"),
         QStringLiteral("Scrub to the moment you want text, type in the caption field, then Add. Each line has a start and "
                        "end time shown beside the field. Update changes the caption under the playhead; leave the field empty "
                        "and Update to delete that line.")},
        {QStringLiteral("Captions — Auto, SRT, Burn in"),
         QStringLiteral("Tools → Auto captions listens to English speech in the kept part of the clip, on this computer "
                        "(Cancel stops it). Import SRT loads an existing subtitle file; Export SRT saves yours; Export audio "
                        "saves the kept sound as an M4A file. Burn in draws captions onto the exported video — turn it off "
                        "for a clean picture and use Export SRT instead. Edited preview shows burned-in captions when Burn in is on.")},
        {QStringLiteral("Save & Open"),
         QStringLiteral("Save as… exports a new file (Ctrl+S for MP4). Done closes without exporting. Open (next to Help) "
                        "opens the source in another app or Show in Folder.")},
    };
}

// The order of the addWidget calls is the order on screen. Every widget that refresh uses without
// a null check must exist before the call at the end.
ClipEditorView::ClipEditorView(ClipEditorModel &model, Hooks hooks, const SettingsColors &colors, QWidget *parent)
    : QWidget(parent), m_model(model), m_hooks(std::move(hooks)), m_colors(colors)
{
    setObjectName(QStringLiteral("clipEditorView"));
    setAccessibleName(QStringLiteral("clipEditorView"));
    fill(this, colors.canvas);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    stack->addWidget(makeToolbar());
    stack->addWidget(divider(colors, this));

    auto *previewRow = new QWidget(this);
    auto *previewLayout = new QVBoxLayout(previewRow);
    previewLayout->setContentsMargins(16, 12, 16, 0);
    // Starts without a player; refresh hands over the model's player as soon as there is one.
    m_preview = new ClipPlayerView(nullptr, previewRow);
    m_preview->setMinimumHeight(180);
    m_preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    previewLayout->addWidget(m_preview);
    // The only row with a stretch factor, so the preview takes the height that the other rows
    // don't need.
    stack->addWidget(previewRow, 1);

    stack->addWidget(divider(colors, this));

    stack->addWidget(makeTransport());
    stack->addWidget(divider(colors, this));

    // Decided once, when the view is built. Without an editable bubble the overlay and its
    // settings panel are never made, which is why refresh tests m_pipOverlay.
    if (model.pip().canEdit()) {
        // A child of the preview and not of this view, so it lies over the picture and shares its
        // coordinates.
        m_pipOverlay = new ClipPiPOverlay(model, m_preview);
        auto *row = new QWidget(this);
        auto *rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(14, 8, 14, 8);
        auto *strip = new QWidget(row);
        strip->setObjectName(QStringLiteral("clipPipKeyframeStrip"));
        strip->setAccessibleName(QStringLiteral("clipPipKeyframeStrip"));
        fill(strip, colors.surfaceAlt);
        auto *stripLayout = new QVBoxLayout(strip);
        stripLayout->setContentsMargins(10, 10, 10, 10);
        stripLayout->setSpacing(10);
        m_pipSettings = new ClipPiPSettingsPanel(model, strip);
        stripLayout->addWidget(m_pipSettings);
        rowLayout->addWidget(strip);
        stack->addWidget(row);
        stack->addWidget(divider(colors, this));
    }
    // The camera was recorded, but its bubble is part of the picture.
    if (model.hasBurnedInCamera()) {
        auto *note = label(QStringLiteral("clipPipBurnedIn"), 11, colors.inkMuted, this);
        note->setText(QStringLiteral("Webcam PiP was burned in during recording — position can’t be changed."));
        note->setContentsMargins(14, 8, 14, 8);
        stack->addWidget(note);
        stack->addWidget(divider(colors, this));
    }

    m_captions = new CaptionsPanel(model, colors, m_hooks.recordingsFolder, this);
    stack->addWidget(m_captions);
    stack->addWidget(divider(colors, this));

    // Also a child of the preview but in no layout: placeCaptionOverlay sets its text, size and
    // position.
    m_captionOverlay = new QLabel(m_preview);
    m_captionOverlay->setObjectName(QStringLiteral("clipCaptionOverlay"));
    m_captionOverlay->setTextFormat(Qt::PlainText);
    m_captionOverlay->setWordWrap(true);
    m_captionOverlay->setAlignment(Qt::AlignCenter);
    // Lets clicks and drags pass through the text to the preview and the camera bubble beneath it.
    m_captionOverlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_captionOverlay->setStyleSheet(
        QStringLiteral("#clipCaptionOverlay { color: white; background: rgba(0, 0, 0, 150); padding: 4px 8px; }"));
    m_captionOverlay->hide();

    m_status = label(QStringLiteral("clipStatus"), 11, colors.inkMuted, this);
    m_status->setWordWrap(true);
    m_status->setContentsMargins(16, 10, 16, 10);
    stack->addWidget(m_status);

    // Belongs to no layout of this view, so that it can cover all the rows; resizeEvent gives it
    // its size.
    m_progressCard = makeProgressCard();
    // The signal doesn't say what changed, so each one leads to a full refresh. The direct call
    // below fills the widgets for the first time.
    connect(&model, &ClipEditorModel::changed, this, &ClipEditorView::refresh);
    refresh();
}

QWidget *ClipEditorView::makeToolbar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("clipEditorToolbar"));
    fill(bar, m_colors.surface);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(8);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->setContentsMargins(4, 0, 0, 0);
    auto *title = label(QStringLiteral("clipTitle"), 14, m_colors.ink, bar);
    QFont bold = title->font();
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    title->setText(QStringLiteral("Edit recording"));
    auto *file = label(QStringLiteral("clipSourceName"), 10, m_colors.inkMuted, bar);
    // Cut in the middle at 320 pixels, so the start of the name and its extension both stay
    // readable. The metrics come from the label's font, which label() has already set.
    file->setText(file->fontMetrics().elidedText(m_model.project().sourceFileName, Qt::ElideMiddle, 320));
    titles->addWidget(title);
    titles->addWidget(file);
    row->addLayout(titles);
    row->addStretch(1);

    auto *help = new SectionHelpButton(QStringLiteral("clipHelpButton"), bar);
    connect(help, &QPushButton::clicked, this, &ClipEditorView::showHelp);
    row->addWidget(help);

    m_undo = button(QStringLiteral("Undo"), QStringLiteral("clipUndo"), QStringLiteral("Undo the last edit (Ctrl+Z)"), bar);
    m_redo = button(QStringLiteral("Redo"), QStringLiteral("clipRedo"), QStringLiteral("Redo the last undone change (Ctrl+Shift+Z)"), bar);
    // The buttons and the shortcuts call the same model methods. Neither updates the view: that
    // follows from the model's changed signal.
    connect(m_undo, &QPushButton::clicked, this, [this] { m_model.undo(); });
    connect(m_redo, &QPushButton::clicked, this, [this] { m_model.redo(); });
    // The shortcuts work wherever the focus is in the sheet; the model
    // refuses them while an export runs.
    auto *undoKey = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Z")), this);
    auto *redoKey = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Z")), this);
    connect(undoKey, &QShortcut::activated, this, [this] { m_model.undo(); });
    connect(redoKey, &QShortcut::activated, this, [this] { m_model.redo(); });
    row->addWidget(m_undo);
    row->addWidget(m_redo);

    auto *open = button(QStringLiteral("Open"), QStringLiteral("clipOpenMenu"),
                        QStringLiteral("Open the source in another app, or show it in its folder"), bar);
    auto *openMenu = new QMenu(open);
    connect(openMenu, &QMenu::aboutToShow, this, [this, openMenu] {
        // The menu is filled anew every time it opens; without the clear the entries would pile
        // up.
        openMenu->clear();
        if (m_hooks.buildOpenMenu) m_hooks.buildOpenMenu(openMenu);
    });
    open->setMenu(openMenu);
    row->addWidget(open);

    // Created without text or tooltip, as both depend on m_expanded and are set in refresh.
    m_expand = button(QString(), QStringLiteral("clipExpand"), QString(), bar);
    connect(m_expand, &QPushButton::clicked, this, &ClipEditorView::toggleExpanded);
    row->addWidget(m_expand);

    m_mute = button(QStringLiteral("Mute"), QStringLiteral("clipMute"), QString(), bar);
    m_mute->setCheckable(true);
    // toggled fires for a click and for setChecked in code alike, which is why refresh blocks the
    // button's signals while it sets the state.
    connect(m_mute, &QPushButton::toggled, this, [this](bool on) { m_model.setMuted(on); });
    row->addWidget(m_mute);

    m_saveAs = button(QStringLiteral("Save as…"), QStringLiteral("clipConvertMenu"),
                      QStringLiteral("Export a new file with trim, cutouts, and optional burned-in captions (Ctrl+S for MP4)"), bar);
    auto *saveMenu = new QMenu(m_saveAs);
    for (ClipExportFormat format : {ClipExportFormat::mp4, ClipExportFormat::mov, ClipExportFormat::m4v, ClipExportFormat::gif}) {
        QAction *entry = saveMenu->addAction(menuLabel(format), this, [this, format] {
            // Tested when the entry is triggered, not when it is built. Disabling the button in
            // refresh doesn't disable the action, so Ctrl+S can still arrive here during an
            // export.
            if (m_hooks.saveAs && !m_model.isExporting()) m_hooks.saveAs(format);
        });
        if (format == ClipExportFormat::mp4) {
            // One Ctrl+S: the menu entry's own, shown beside it in the menu
            // and, through the view, active wherever the focus is in the
            // sheet while the menu is closed. A second shortcut for the
            // same keys would make Qt refuse both as ambiguous.
            entry->setObjectName(QStringLiteral("clipSaveAsMP4"));
            entry->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
            entry->setShortcutContext(Qt::WindowShortcut);
            addAction(entry);
        }
    }
    m_saveAs->setMenu(saveMenu);
    row->addWidget(m_saveAs);

    m_done = button(QStringLiteral("Done"), QStringLiteral("clipDone"), QStringLiteral("Close the editor without exporting (Esc)"), bar);
    connect(m_done, &QPushButton::clicked, this, [this] { m_model.closeEditor(); });
    row->addWidget(m_done);
    return bar;
}

// The row with play button, time, preview mode and summary, above the timeline and the trim
// controls. It only wires things up: the values shown come from refresh.
QWidget *ClipEditorView::makeTransport()
{
    auto *section = new QWidget(this);
    fill(section, m_colors.surface);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(8);
    auto *bar = new QHBoxLayout;
    bar->setSpacing(10);

    m_play = button(QString(), QStringLiteral("clipPlayPause"), QString(), section);
    m_play->setFixedSize(26, 26);
    connect(m_play, &QPushButton::clicked, this, [this] { m_model.playback().togglePlayback(); });
    bar->addWidget(m_play);

    m_playhead = label(QStringLiteral("clipPlayheadLabel"), 11, m_colors.ink, section);
    // Digits of equal width keep the time from jittering while it runs. This font replaces the one
    // label() set, so the size has to be given again.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(11);
    mono.setWeight(QFont::Medium);
    m_playhead->setFont(mono);
    bar->addWidget(m_playhead);

    m_mode = new SegmentedPicker({QStringLiteral("Edited"), QStringLiteral("Original")}, section);
    m_mode->setObjectName(QStringLiteral("clipPreviewMode"));
    m_mode->setAccessibleName(QStringLiteral("clipPreviewMode"));
    connect(m_mode, &SegmentedPicker::currentIndexChanged, this, [this](int index) {
        // Segment 0 is Edited and 1 is Original. refresh maps the mode back the same way, so a new
        // order of the segments has to be changed in both places.
        m_model.playback().setPreviewMode(index == 0 ? ClipPreviewMode::edited : ClipPreviewMode::original);
    });
    bar->addWidget(m_mode);
    bar->addStretch(1);

    m_keep = label(QStringLiteral("clipKeepSummary"), 11, m_colors.inkMuted, section);
    bar->addWidget(m_keep);
    column->addLayout(bar);

    ClipTimelineView::Palette palette;
    palette.surfaceAlt = m_colors.surfaceAlt;
    palette.hairline = m_colors.hairline;
    palette.accent = m_colors.accent;
    palette.ink = m_colors.ink;
    // The timeline doesn't know the model. It reports through these callbacks and gets its state
    // back through setInputs in refresh.
    ClipTimelineView::Callbacks timeline;
    // The handles write straight into the project; the undo step was taken
    // when the drag began, so one drag is one step.
    timeline.writeTrimIn = [this](double t) { m_model.setTrimIn(t); };
    timeline.writeTrimOut = [this](double t) { m_model.setTrimOut(t); };
    timeline.onSeek = [this](double t) { m_model.playback().seek(true, t); };
    timeline.onSelectPipKeyframe = [this](double t) { m_model.playback().seek(false, t); };
    timeline.onTrimDragBegin = [this] { m_model.pushUndoSnapshot(); };
    m_timeline = new ClipTimelineView(std::move(timeline), palette, section);
    column->addWidget(m_timeline);

    // palette.danger isn't set above, so it keeps the value it has in the timeline's palette, and
    // passing it on gives both widgets the same colour.
    m_trim = new ClipTrimControls(m_model, m_colors, palette.danger, section);
    column->addWidget(m_trim);
    return section;
}

void ClipEditorView::toggleExpanded()
{
    m_expanded = !m_expanded;
    if (m_hooks.setExpanded) m_hooks.setExpanded(m_expanded);
    // The expanded state lives in this view and not in the model, so no changed signal comes and
    // the button's text has to be refreshed from here.
    refresh();
}

void ClipEditorView::showHelp()
{
    auto *sheet = new SectionHelpSheet(QStringLiteral("How Edit recording works"), clipEditorHelpTopics(),
                                       QStringLiteral("clipHelpSheet"), QStringLiteral("clipHelpDone"), this, m_colors);
    // open() returns at once and each click makes a new sheet, so the sheet has to delete itself
    // when it closes.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

// Copies the model's state into the widgets and may run at any time, as often as the model signals
// a change. Whatever it sets must not be reported back as a user's edit.
void ClipEditorView::refresh()
{
    const bool exporting = m_model.isExporting();
    m_undo->setEnabled(!exporting && m_model.canUndo());
    m_redo->setEnabled(!exporting && m_model.canRedo());
    m_mute->setEnabled(!exporting);
    m_done->setEnabled(!exporting);
    // Without a saveAs hook there is nowhere to send the export, so the button stays disabled even
    // when idle.
    m_saveAs->setEnabled(!exporting && m_hooks.saveAs);
    m_progressCard->setVisible(exporting);
    if (exporting) {
        // Brought to the front so that the card covers the other rows and takes the clicks meant
        // for them.
        m_progressCard->raise();
        // The bar counts in thousandths to move smoothly while the text shows whole percent: a
        // progress of 0.374 sets 374 and "37%".
        m_progressBar->setValue(qRound(m_model.exportProgress() * 1000));
        m_progressText->setText(QString::number(std::lround(m_model.exportProgress() * 100)) + QStringLiteral("%"));
    }
    m_play->setEnabled(!exporting);
    {
        // Without the blocker setChecked would emit toggled and so call setMuted in the middle of
        // a refresh. The braces end the blocking right after the call.
        const QSignalBlocker block(m_mute);
        m_mute->setChecked(m_model.project().muted);
    }
    m_mute->setToolTip(m_model.project().muted ? QStringLiteral("Unmute exported audio") : QStringLiteral("Mute audio in the export"));
    m_mute->setIcon(style()->standardIcon(m_model.project().muted ? QStyle::SP_MediaVolumeMuted : QStyle::SP_MediaVolume));
    m_expand->setText(m_expanded ? QStringLiteral("Shrink") : QStringLiteral("Expand"));
    m_expand->setToolTip(m_expanded ? QStringLiteral("Use a smaller editor window")
                                    : QStringLiteral("Make the editor as large as the screen allows"));
    const bool playing = m_model.playback().isPlaying();
    m_play->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    m_play->setToolTip(playing ? QStringLiteral("Pause playback") : QStringLiteral("Play from the playhead"));
    m_playhead->setText(m_model.playheadLabel());
    m_mode->setCurrentIndex(m_model.playback().previewMode() == ClipPreviewMode::edited ? 0 : 1);
    m_mode->setToolTip(previewModeDescription(m_model.playback().previewMode()));
    m_keep->setText(m_model.keepSummaryText());
    const ClipProject &project = m_model.project();
    // A fresh value each time, so keyframes and cuts that were removed from the project also
    // vanish from the timeline.
    ClipTimelineView::Inputs in;
    in.duration = project.duration;
    in.trimIn = project.trimIn;
    in.trimOut = project.trimOut;
    in.playhead = m_model.playhead();
    if (const auto &pip = m_model.session().pipEdit)
        for (const auto &keyframe : pip->keyframes) in.pipKeyframeTimes.push_back(keyframe.time);
    in.cutouts = project.cutouts;
    in.pendingCutStart = project.pendingCutStart;
    m_timeline->setInputs(in);
    m_trim->refresh();
    m_status->setText(m_model.statusText());
    placeCaptionOverlay();
    // Gives null when the model has no player or one of another kind; the preview is then given
    // null and the bubble block below is skipped.
    auto *player = dynamic_cast<ClipMediaPlayer *>(m_model.playback().player());
    m_preview->setPlayer(player);
    // A camera kept in its own movie: the preview shows its bubble as the
    // export will draw it.
    if (const auto &pip = m_model.session().pipEdit; player && !player->hasFrameDecorator() && pip &&
                                                      m_model.session().webcamMovieFound) {
        auto bubble = std::make_shared<CameraBubbleOverlay>(companionfiles::webcamSidecarURL(m_model.session().sourceURL), *pip);
        // Shared between this view and the lambda held by the player, so the overlay lives as long
        // as either of them still uses it.
        m_bubble = bubble;
        player->setFrameDecorator([bubble](QImage &picture, double t) { bubble->draw(picture, t); });
        // A picture already shown is shown again with the bubble.
        if (player->isOpen() && !player->isLoading()) player->seek(player->currentTime(), 0, 0);
    }
    // Playback draws the bubble as edited so far.
    if (m_bubble && m_model.session().pipEdit) m_bubble->setProject(*m_model.session().pipEdit);
    if (m_pipOverlay) m_pipOverlay->raise();
    // Placed once more because the bubble's overlay has just been raised; the caption raises
    // itself and ends up on top.
    placeCaptionOverlay();
}

// Builds the card once and returns it hidden. refresh shows it during an export and feeds the bar
// and the percentage.
QWidget *ClipEditorView::makeProgressCard()
{
    // Dims the editor while a save runs and shows how far it got.
    auto *cover = new QWidget(this);
    cover->setObjectName(QStringLiteral("clipExportProgress"));
    cover->setAccessibleName(QStringLiteral("clipExportProgress"));
    cover->setAttribute(Qt::WA_StyledBackground);
    // An alpha of 89 out of 255 is about 35 percent black, so the editor stays visible behind the
    // card.
    cover->setStyleSheet(QStringLiteral("#clipExportProgress { background: rgba(0, 0, 0, 89); }"));
    auto *outer = new QVBoxLayout(cover);
    auto *card = new QWidget(cover);
    fill(card, m_colors.surfaceAlt);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto *title = label(QStringLiteral("clipExportTitle"), 14, m_colors.ink, card);
    QFont bold = title->font();
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    title->setText(QStringLiteral("Saving…"));
    title->setAlignment(Qt::AlignCenter);
    m_progressBar = new QProgressBar(card);
    // Has to match the factor of 1000 that refresh multiplies the progress by.
    m_progressBar->setRange(0, 1000);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedWidth(240);
    m_progressText = label(QStringLiteral("clipExportPercent"), 12, m_colors.inkMuted, card);
    m_progressText->setAlignment(Qt::AlignCenter);
    // Stops a save or an audio export under way; nothing of it is kept.
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), card);
    cancel->setObjectName(QStringLiteral("clipExportCancel"));
    cancel->setAccessibleName(QStringLiteral("clipExportCancel"));
    cancel->setToolTip(QStringLiteral("Stop exporting; nothing is saved"));
    // The model decides what is stopped, the narration job or the save; the card is the same for
    // both.
    connect(cancel, &QPushButton::clicked, this, [this] { m_model.cancelExport(); });
    column->addWidget(title);
    column->addWidget(m_progressBar, 0, Qt::AlignCenter);
    column->addWidget(m_progressText);
    column->addWidget(cancel, 0, Qt::AlignCenter);
    outer->addWidget(card, 0, Qt::AlignCenter);
    cover->hide();
    return cover;
}

void ClipEditorView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The card is in no layout, so nothing else would fit it to the new size.
    if (m_progressCard) m_progressCard->setGeometry(rect());
    placeCaptionOverlay();
}

// Shows the text only where the edited export would have it: a cue at the playhead, burn-in on and
// the Edited preview. In all other cases the label is hidden.
void ClipEditorView::placeCaptionOverlay()
{
    if (!m_captionOverlay) return;
    const auto cue = m_model.captions().cueAtPlayhead();
    const bool show = cue && m_model.captions().burnIn() && m_model.playback().previewMode() == ClipPreviewMode::edited;
    if (!show) {
        m_captionOverlay->hide();
        return;
    }
    m_captionOverlay->setText(cue->text);
    // Four fifths of the preview, and at least 40 pixels. A preview 1000 wide gives a label 800
    // wide that starts at 100.
    const int width = std::max(40, m_preview->width() * 4 / 5);
    // The width is fixed before adjustSize, which then finds the height the wrapped text needs at
    // that width. Both follow setText, as the height depends on the text.
    m_captionOverlay->setFixedWidth(width);
    m_captionOverlay->adjustSize();
    // Centred and 12 pixels above the lower edge: in a preview 500 high a label of 40 starts at
    // 448. Text taller than the preview starts at 0, so its first line stays visible.
    m_captionOverlay->move((m_preview->width() - width) / 2,
                           std::max(0, m_preview->height() - m_captionOverlay->height() - 12));
    m_captionOverlay->show();
    // Keeps the text above the bubble's overlay, which is a child of the same preview.
    m_captionOverlay->raise();
}
