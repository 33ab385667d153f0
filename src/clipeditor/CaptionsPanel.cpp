/*
 * Builds the captions row of the clip editor and keeps it in step with the model. Its controls
 * change nothing but the model, mostly through `m_model.captions()`, and `refresh()` rewrites the
 * widgets from that state whenever the model signals a change. File actions go through
 * `m_chooser`, which takes the kind of request, a proposed name and a callback for the chosen
 * path. The chooser set up here opens a dialog without waiting for it, so the import or export
 * starts later, from the callback, and not at all if the user cancels.
 */
#include "clipeditor/CaptionsPanel.h"

#include "clipeditor/ClipEditorModel.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace {

// An empty id leaves the label without object and accessible names, as for the row's title. The
// colour goes on WindowText, the role a QLabel draws its text with.
QLabel *mutedLabel(const QString &id, double pointSize, bool mono, const QColor &colour, QWidget *parent)
{
    auto *l = new QLabel(parent);
    if (!id.isEmpty()) {
        l->setObjectName(id);
        l->setAccessibleName(id);
    }
    // Left on automatic detection, a QLabel would render text that looks like markup as rich text.
    l->setTextFormat(Qt::PlainText);
    QFont f = mono ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : l->font();
    f.setPointSizeF(pointSize);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

// The dialog's message above its file list, where it is read before a file
// is chosen (a tooltip is only seen by a pointer that rests on the dialog).
void showDialogMessage(QFileDialog *dialog, const QString &text)
{
    auto *message = new QLabel(text, dialog);
    message->setObjectName(QStringLiteral("clipCaptionsDialogMessage"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    if (auto *grid = qobject_cast<QGridLayout *>(dialog->layout())) {
        // Qt's own dialog lays itself out on a grid: a new first row.
        const int columns = std::max(1, grid->columnCount());
        // QGridLayout cannot insert a row, so the items are all taken out, the message gets row 0
        // across the full width, and each item returns one row lower: what was at row 0, column 2
        // ends at row 1, column 2 with its spans unchanged.
        QList<std::tuple<QLayoutItem *, int, int, int, int>> items;
        while (grid->count() > 0) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            // The position has to be read before `takeAt(0)`, which removes the item from the
            // grid. Taking an item moves the others down one index, so index 0 is the next one
            // until the grid is empty.
            grid->getItemPosition(0, &row, &column, &rowSpan, &columnSpan);
            items.append({grid->takeAt(0), row, column, rowSpan, columnSpan});
        }
        grid->addWidget(message, 0, 0, 1, columns);
        for (const auto &[item, row, column, rowSpan, columnSpan] : items)
            grid->addItem(item, row + 1, column, rowSpan, columnSpan);
    } else {
        dialog->setToolTip(text);
    }
}

QAction *menuItem(QMenu *menu, const QString &text, const QString &id)
{
    QAction *a = menu->addAction(text);
    a->setObjectName(id);
    return a;
}

}  // namespace

// The model is kept by reference and must outlive the panel. The colours are read only here, so a
// later change of them does not reach a panel that already exists.
CaptionsPanel::CaptionsPanel(ClipEditorModel &model, const SettingsColors &colors, QString startFolder, QWidget *parent)
    : QWidget(parent), m_model(model), m_startFolder(std::move(startFolder))
{
    setObjectName(QStringLiteral("clipCaptionsStrip"));
    setAccessibleName(QStringLiteral("clipCaptionsStrip"));
    // A plain child widget does not paint its Window colour unless this is set.
    setAutoFillBackground(true);
    QPalette bg = palette();
    bg.setColor(QPalette::Window, colors.surface);
    setPalette(bg);
    // The three file actions call this function rather than the dialog directly, so replacing it
    // changes where all of them get their path from.
    m_chooser = [this](FileRequest r, const QString &name, std::function<void(QString)> chosen) {
        chooseWithDialog(r, name, std::move(chosen));
    };

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 6, 14, 6);
    row->setSpacing(6);

    auto *title = mutedLabel(QString(), 11, false, colors.inkMuted, this);
    QFont bold = title->font();
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    title->setText(QStringLiteral("Captions"));
    row->addWidget(title);

    m_count = mutedLabel(QStringLiteral("clipCaptionsCount"), 10, true, colors.inkMuted, this);
    row->addWidget(m_count);

    // How far auto captions got, and a way to stop them.
    m_spinner = new QProgressBar(this);
    m_spinner->setObjectName(QStringLiteral("clipCaptionsProgress"));
    // `refresh()` scales the progress to this range.
    m_spinner->setRange(0, 100);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedWidth(60);
    row->addWidget(m_spinner);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("clipCaptionsCancel"));
    m_cancel->setAccessibleName(QStringLiteral("clipCaptionsCancel"));
    m_cancel->setToolTip(QStringLiteral("Stop making captions"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_model.captions().cancelAutoCaptions(); });
    row->addWidget(m_cancel);

    m_tools = new QToolButton(this);
    m_tools->setObjectName(QStringLiteral("clipCaptionsTools"));
    m_tools->setAccessibleName(QStringLiteral("clipCaptionsTools"));
    m_tools->setText(QStringLiteral("Tools"));
    m_tools->setToolTip(QStringLiteral("Auto captions, SRT import/export, and narration audio"));
    m_tools->setPopupMode(QToolButton::InstantPopup);
    // `QToolButton::setMenu()` does not take ownership, so the button is made the menu's parent to
    // have it deleted along with the button.
    m_menu = new QMenu(m_tools);
    m_menu->setObjectName(QStringLiteral("clipCaptionsToolsMenu"));
    m_auto = menuItem(m_menu, QStringLiteral("Auto captions"), QStringLiteral("clipAutoCaptions"));
    m_import = menuItem(m_menu, QStringLiteral("Import SRT…"), QStringLiteral("clipImportSRT"));
    m_exportSRT = menuItem(m_menu, QStringLiteral("Export SRT…"), QStringLiteral("clipExportSRT"));
    m_exportAudio = menuItem(m_menu, QStringLiteral("Export audio…"), QStringLiteral("clipExportAudio"));
    // Kept in a member because `refresh()` hides it together with the Clear entry.
    m_divider = m_menu->addSeparator();
    m_clear = menuItem(m_menu, QStringLiteral("Clear captions"), QStringLiteral("clipClearCaptions"));
    connect(m_auto, &QAction::triggered, this, [this] { m_model.captions().runAutoCaptions(); });
    connect(m_import, &QAction::triggered, this, &CaptionsPanel::importSRT);
    connect(m_exportSRT, &QAction::triggered, this, &CaptionsPanel::exportSRT);
    connect(m_exportAudio, &QAction::triggered, this, &CaptionsPanel::exportNarrationAudio);
    connect(m_clear, &QAction::triggered, this, [this] { m_model.captions().clear(); });
    m_tools->setMenu(m_menu);
    row->addWidget(m_tools);

    m_burnIn = new QCheckBox(QStringLiteral("Burn in"), this);
    m_burnIn->setObjectName(QStringLiteral("clipBurnInCaptions"));
    m_burnIn->setAccessibleName(QStringLiteral("clipBurnInCaptions"));
    m_burnIn->setToolTip(QStringLiteral("Draw captions onto the exported video (Edited preview shows them too)"));
    QFont small = m_burnIn->font();
    small.setPointSizeF(11);
    m_burnIn->setFont(small);
    // `toggled` also fires when code changes the box, which is why `refresh()` blocks its signals
    // while setting it.
    connect(m_burnIn, &QCheckBox::toggled, this, [this](bool on) { m_model.captions().setBurnIn(on); });
    row->addWidget(m_burnIn);

    // The minimum width keeps the text field from shifting as short time texts change length.
    m_time = mutedLabel(QStringLiteral("clipCaptionTimeLabel"), 10, true, colors.inkMuted, this);
    m_time->setMinimumWidth(72);
    m_time->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    row->addWidget(m_time);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("clipCaptionTextField"));
    m_field->setAccessibleName(QStringLiteral("clipCaptionTextField"));
    // `textEdited` fires for the user's typing but not for `setText()`, so the text `refresh()`
    // writes is not sent back to the model as an edit.
    connect(m_field, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_model.captions().setEditingCueText(text); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { m_model.captions().commitEdit(); });
    row->addWidget(m_field, 1);

    m_commit = new QPushButton(this);
    m_commit->setObjectName(QStringLiteral("clipCaptionUpdate"));
    m_commit->setAccessibleName(QStringLiteral("clipCaptionUpdate"));
    // In a QDialog, Enter also presses the default button. The field's `returnPressed` already
    // commits, so the button stays out of that role.
    m_commit->setDefault(false);
    m_commit->setAutoDefault(false);
    // The accent only while it can be pressed: disabled (auto captions
    // running, nothing to add) it looks it, greyed like the row's other
    // controls.
    QPalette accent = m_commit->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        accent.setColor(group, QPalette::Button, colors.accent);
        accent.setColor(group, QPalette::ButtonText, Qt::white);
    }
    accent.setColor(QPalette::Disabled, QPalette::Button, colors.surfaceAlt);
    accent.setColor(QPalette::Disabled, QPalette::ButtonText, colors.inkMuted);
    m_commit->setPalette(accent);
    connect(m_commit, &QPushButton::clicked, this, [this] { m_model.captions().commitEdit(); });
    row->addWidget(m_commit);

    // Connecting does not fill the row; the direct call below gives it its first contents without
    // waiting for a change.
    connect(&m_model, &ClipEditorModel::changed, this, &CaptionsPanel::refresh);
    refresh();
}

void CaptionsPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The sync comes before the refresh so that the row shows what it left in the editor, whether
    // or not it signalled a change.
    m_model.captions().syncEditor();
    refresh();
}

// Reads the whole state afresh each time, so it can run at any moment and as often as needed. Busy
// disables the editing controls, having captions decides what can be exported, cleared or burned
// in, and a cue under the playhead switches the row from adding to updating.
void CaptionsPanel::refresh()
{
    const ClipCaptionsEditor &captions = m_model.captions();
    const bool busy = captions.isBusy();
    const bool has = captions.hasCaptions();
    const bool onCue = captions.cueAtPlayhead().has_value();
    m_count->setText(has ? QString::number(captions.captionCount()) : QStringLiteral("—"));
    m_spinner->setVisible(captions.isGenerating());
    // A progress of 0.426 shows as 43.
    m_spinner->setValue(qRound(captions.progress() * 100));
    m_cancel->setVisible(captions.isGenerating());
    m_tools->setEnabled(!busy);
    m_auto->setEnabled(!busy);
    m_import->setEnabled(!busy);
    m_exportSRT->setEnabled(!busy && has);
    m_exportAudio->setEnabled(!busy);
    m_divider->setVisible(has);
    m_clear->setVisible(has);
    m_clear->setEnabled(!busy);
    {
        // Without the blocker, `setChecked()` would emit `toggled` and call `setBurnIn()` on the
        // model in the middle of showing the model's own state.
        const QSignalBlocker block(m_burnIn);
        m_burnIn->setChecked(captions.burnIn());
    }
    // With no captions the box is greyed but still shows the stored choice.
    m_burnIn->setEnabled(has);
    m_time->setText(captions.timeLabel());
    // `setText()` moves the cursor to the end and clears the undo history. Skipping it when the
    // texts agree lets the user type in the middle of a caption while changes keep triggering
    // refreshes.
    if (m_field->text() != captions.editingCueText()) m_field->setText(captions.editingCueText());
    m_field->setPlaceholderText(onCue ? QStringLiteral("Caption text") : QStringLiteral("Caption at playhead"));
    m_field->setEnabled(!busy);
    m_commit->setText(onCue ? QStringLiteral("Update") : QStringLiteral("Add"));
    m_commit->setToolTip(onCue ? QStringLiteral("Update the caption under the playhead")
                               : QStringLiteral("Add a caption at the playhead"));
    m_commit->setEnabled(!busy && !captions.isCommitDisabled());
}

void CaptionsPanel::importSRT()
{
    // The menu entry is disabled while busy too, but that is only as current as the last refresh,
    // so the state is asked again here.
    if (m_model.captions().isBusy()) return;
    // The proposed name is empty because the import branch of the dialog does not use one.
    m_chooser(FileRequest::importSRT, QString(), [this](const QString &path) { m_model.captions().importSRT(path); });
}

void CaptionsPanel::exportSRT()
{
    // Unlike the import, this also needs at least one caption to write.
    if (m_model.captions().isBusy() || !m_model.captions().hasCaptions()) return;
    m_chooser(FileRequest::exportSRT,
              ClipCaptionsEditor::proposedFileName(m_model.session().sourceURL, QStringLiteral("srt")),
              [this](const QString &path) { m_model.captions().exportSRT(path); });
}

void CaptionsPanel::exportNarrationAudio()
{
    // Captions are not required: the audio can be exported first, to have captions made from it
    // elsewhere and imported afterwards. The export itself is the model's, not the captions
    // editor's.
    if (m_model.captions().isBusy()) return;
    m_chooser(FileRequest::exportAudio,
              ClipCaptionsEditor::proposedFileName(m_model.session().sourceURL, QStringLiteral("m4a")),
              [this](const QString &path) { m_model.exportNarrationAudio(path); });
}

// Returns as soon as the dialog is open; `chosen` runs later and only with a path that is not
// empty.
void CaptionsPanel::chooseWithDialog(FileRequest request, const QString &proposedName, std::function<void(QString)> chosen)
{
    QString folder = m_startFolder;
    // If the start folder is unset or no longer a directory, the dialog opens beside the source
    // recording.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QFileInfo(m_model.session().sourceURL).absolutePath();
    auto *dialog = new QFileDialog(window(), QString(), folder);
    dialog->setObjectName(QStringLiteral("clipCaptionsFileDialog"));
    // Nothing keeps a pointer to the dialog after this method returns, so it deletes itself once
    // closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Blocks input to the panel's own window while the dialog is open, but not to unrelated
    // windows.
    dialog->setWindowModality(Qt::WindowModal);
    // Qt's own dialog: the same on every desktop, and it never blocks the
    // event loop while the user browses.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // The option above has to be set before this point, because `showDialogMessage()` looks for
    // the grid layout that only Qt's widget-built dialog has.
    switch (request) {
    case FileRequest::importSRT:
        dialog->setWindowTitle(QStringLiteral("Import SubRip captions"));
        showDialogMessage(dialog, QStringLiteral("Choose an .srt file. Cue times should match this recording’s timeline."));
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        // The first filter is the one initially active; the others let the user pick subtitles
        // saved under another extension.
        dialog->setNameFilters({QStringLiteral("SubRip captions (*.srt)"), QStringLiteral("Text files (*.txt *.srt)"),
                                QStringLiteral("All files (*)")});
        break;
    case FileRequest::exportSRT:
        dialog->setWindowTitle(QStringLiteral("Export captions"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setNameFilter(QStringLiteral("SubRip captions (*.srt)"));
        // A name typed without an extension gets this one: "talk" is returned as "talk.srt".
        dialog->setDefaultSuffix(QStringLiteral("srt"));
        dialog->selectFile(proposedName);
        break;
    case FileRequest::exportAudio:
        dialog->setWindowTitle(QStringLiteral("Export narration audio"));
        showDialogMessage(dialog,
                          QStringLiteral("AAC audio for the trimmed range — drop into a caption tool, then Import SRT…"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setNameFilter(QStringLiteral("MPEG-4 audio (*.m4a)"));
        dialog->setDefaultSuffix(QStringLiteral("m4a"));
        dialog->selectFile(proposedName);
        break;
    }
    // The callback is moved into the connection because it must survive this call. With the panel
    // as context, the connection ends if the panel is destroyed first, so a callback that captured
    // the panel is not run on a dead object.
    connect(dialog, &QFileDialog::fileSelected, this, [chosen = std::move(chosen)](const QString &path) {
        if (!path.isEmpty()) chosen(path);
    });
    dialog->open();
}
