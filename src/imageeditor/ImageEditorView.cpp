/*
 * Builds the editor's widgets and keeps them in step with the controller. Clicks on tools, colours
 * and actions call the controller, whose changed signal runs refresh(), and that writes the
 * controller's state back into the widgets. Gestures on the canvas go through the interaction
 * object, which asks for the text sheet by signal. The width alone decides the toolbar's shape,
 * worked out anew in resizeEvent(). The Done button and the controller's doneRequested signal both
 * end in requestDone(), which closes, waits for a running save or asks.
 */
#include "imageeditor/ImageEditorView.h"

#include "annotation/AnnotationColor.h"
#include "imageeditor/EditorColorPopover.h"
#include "imageeditor/EditorOptionsBar.h"
#include "imageeditor/EditorTextSheet.h"
#include "imageeditor/EditorTheme.h"
#include "imageeditor/ImageEditorCanvas.h"
#include "settings/SectionHelpSheet.h"

#include <QAction>
#include <QBoxLayout>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The tools with a palette button, in order.
constexpr std::array<AnnotationTool, 13> kPaletteTools = {
    AnnotationTool::arrow,     AnnotationTool::line,    AnnotationTool::rectangle,  AnnotationTool::ellipse,
    AnnotationTool::pencil,    AnnotationTool::text,    AnnotationTool::highlighter, AnnotationTool::counter,
    AnnotationTool::spotlight, AnnotationTool::blur,    AnnotationTool::pixelate,   AnnotationTool::crop,
    AnnotationTool::colorPicker};
// One-click colours from left to right. Any other colour comes from the colour well, which hands
// the controller no preset.
constexpr std::array<AnnotationColor, 5> kChips = {AnnotationColor::accentRed, AnnotationColor::accentBlue,
                                                   AnnotationColor::accentYellow, AnnotationColor::black,
                                                   AnnotationColor::white};

// The line comes back without a parent; the layout it is added to gives it one. Only the vertical
// line has a fixed height, so the horizontal one is free to span the editor.
QFrame *divider(Qt::Orientation orientation)
{
    auto *line = new QFrame;
    line->setFrameShape(orientation == Qt::Vertical ? QFrame::VLine : QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: rgba(26,35,48,31)"));
    if (orientation == Qt::Vertical) line->setFixedHeight(22);
    return line;
}

// The id serves as both object name and accessible name, so changing it changes what stylesheets,
// lookups by name and screen readers see. The label can change freely.
QPushButton *actionButton(const QString &label, const QString &id, const QString &help)
{
    auto *b = new QPushButton(label);
    b->setObjectName(id);
    b->setAccessibleName(id);
    b->setToolTip(help);
    // Push buttons inside a QDialog are auto-default, so without this the Enter key could press an
    // action in the sheet.
    b->setAutoDefault(false);
    return b;
}

// The 9 pixel radius is half of the chip's 18 pixel side, which makes it a circle; change the two
// together. QColor::name() gives #rrggbb without alpha, so a translucent colour is shown opaque.
QString chipStyle(const QColor &fill, bool ringed)
{
    // A faint edge keeps the white chip visible on the white toolbar.
    return QStringLiteral("QPushButton { background: %1; border: %2; border-radius: 9px; }")
        .arg(fill.name(), ringed ? QStringLiteral("2px solid ") + EditorTheme::ink().name()
                                 : QStringLiteral("1px solid rgba(26,35,48,40)"));
}

}  // namespace

ImageEditorView::ImageEditorView(ImageEditorSession session, ImageEditorHost *host, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("imageEditorView"));
    setAccessibleName(QStringLiteral("imageEditorView"));
    // The order matters: the interaction takes the controller by reference. The session is moved
    // away here, so later code has to ask m_controller->session() instead of the parameter.
    m_controller = new ImageEditorController(std::move(session), host, this);
    m_interaction = new CanvasInteraction(*m_controller, this);
    setAutoFillBackground(true);
    // The background is set through the palette because a stylesheet on this widget would also
    // apply to its children. The palette colour is painted only with auto-fill on.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, EditorTheme::canvas());
    setPalette(pal);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *toolbar = new QWidget;
    toolbar->setObjectName(QStringLiteral("imageEditorToolbar"));
    toolbar->setAutoFillBackground(true);
    QPalette surface = toolbar->palette();
    surface.setColor(QPalette::Window, EditorTheme::surface());
    toolbar->setPalette(surface);
    // One row when the palette and the actions fit side by side; otherwise the
    // palette scrolls sideways on top and the actions sit right-aligned below.
    m_toolbarLayout = new QBoxLayout(QBoxLayout::LeftToRight, toolbar);
    m_toolbarLayout->setContentsMargins(0, 0, 0, 0);
    m_toolbarLayout->setSpacing(0);
    m_paletteScroll = new QScrollArea;
    m_paletteScroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of the palette. Being resizable, the palette widens with the
    // area, and scrolling starts only when the area is narrower than the buttons need.
    m_paletteScroll->setWidget(buildToolPalette());
    m_paletteScroll->setWidgetResizable(true);
    m_paletteScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_paletteScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With 30 pixel buttons and margins of 10 above and below, the palette asks for 50, which
    // gives 64 here. resizeEvent() drops the extra 14 when everything fits in one row.
    m_paletteScroll->setFixedHeight(m_paletteScroll->widget()->sizeHint().height() + 14);
    // The stretch of 1 gives spare width to the palette; the actions keep the width they ask for.
    m_toolbarLayout->addWidget(m_paletteScroll, 1);
    m_toolbarDivider = divider(Qt::Vertical);
    m_toolbarLayout->addWidget(m_toolbarDivider);
    m_actionsRow = buildActionsRow();
    m_toolbarLayout->addWidget(m_actionsRow, 0, Qt::AlignRight);
    root->addWidget(toolbar);

    m_optionsBar = new EditorOptionsBar(*m_controller, *m_interaction);
    root->addWidget(m_optionsBar);
    root->addWidget(divider(Qt::Horizontal));
    m_canvas = new ImageEditorCanvas(*m_controller, *m_interaction);
    root->addWidget(m_canvas, 1);
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("imageEditorStatusLine"));
    m_status->setAccessibleName(QStringLiteral("imageEditorStatusLine"));
    // Plain text stops QLabel from reading a status that happens to contain markup as rich text.
    m_status->setTextFormat(Qt::PlainText);
    QFont small = m_status->font();
    small.setPixelSize(11);
    m_status->setFont(small);
    m_status->setStyleSheet(QStringLiteral("color: %1; padding: 6px 12px;").arg(EditorTheme::inkMuted().name()));
    root->addWidget(m_status);

    // Ctrl+Z and Ctrl+Shift+Z walk the editor's steps under their names.
    QAction *undo = m_controller->undoStack()->createUndoAction(this, QStringLiteral("Undo"));
    undo->setObjectName(QStringLiteral("editorUndoAction"));
    undo->setShortcut(QKeySequence::Undo);
    // The shortcut works only while the focus is in this view or one of its children, so it leaves
    // Ctrl+Z alone elsewhere.
    undo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QAction *redo = m_controller->undoStack()->createRedoAction(this, QStringLiteral("Redo"));
    redo->setObjectName(QStringLiteral("editorRedoAction"));
    redo->setShortcut(QKeySequence::Redo);
    redo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // An action's shortcut is live only once the action belongs to a widget, and these two are
    // added to no menu or toolbar here.
    addAction(undo);
    addAction(redo);

    connect(m_controller, &ImageEditorController::changed, this, &ImageEditorView::refresh);
    connect(m_controller, &ImageEditorController::doneRequested, this, &ImageEditorView::requestDone);
    // Queued, so the sheet opens from the event loop after the code that emitted the signal has
    // returned. The state may have changed by then, which is why showTextSheet() checks it again.
    connect(m_interaction, &CanvasInteraction::textSheetRequested, this, &ImageEditorView::showTextSheet, Qt::QueuedConnection);
    // Has to come last: refresh() uses the status label, the tool buttons, the chips and the undo,
    // redo and expand buttons without null checks.
    refresh();
}

// Besides building the row, this fills m_toolButtons and m_chips, the lists refresh() walks to
// mark the current tool and colour. A button left out of them would never be updated.
QWidget *ImageEditorView::buildToolPalette()
{
    auto *palette = new QWidget;
    palette->setObjectName(QStringLiteral("imageEditorToolPalette"));
    auto *row = new QHBoxLayout(palette);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(6);
    for (AnnotationTool tool : kPaletteTools) {
        auto *button = new QToolButton;
        const QString id = QStringLiteral("editorTool-") + rawValue(tool);
        button->setObjectName(id);
        button->setAccessibleName(title(tool));
        button->setToolTip(title(tool) + QStringLiteral(" — ") + hint(tool));
        // A click flips the check mark by itself, and no button group makes the tools exclusive.
        // refresh() does that by comparing each button's tool with the controller's.
        button->setCheckable(true);
        // An empty path means there is no icon for the tool; its button then shows the first two
        // letters of the title.
        const QString icon = toolIconPath(symbolName(tool));
        if (!icon.isEmpty()) button->setIcon(QIcon(icon));
        else button->setText(title(tool).left(2));
        button->setIconSize(QSize(18, 18));
        button->setFixedSize(30, 30);
        // The tool is captured by value because the loop variable is gone by the time the button
        // is clicked.
        connect(button, &QToolButton::clicked, this, [this, tool] { m_controller->selectTool(tool); });
        row->addWidget(button);
        m_toolButtons.append({tool, button});
    }
    row->addWidget(divider(Qt::Vertical));
    for (AnnotationColor color : kChips) {
        auto *chip = new QPushButton;
        chip->setObjectName(QStringLiteral("editorColorChip-") + rawValue(color));
        chip->setAccessibleName(rawValue(color));
        chip->setFixedSize(18, 18);
        chip->setFlat(true);
        // Passes the preset together with its paint, so that refresh() can ring the chip whose
        // colour equals the controller's active preset.
        connect(chip, &QPushButton::clicked, this, [this, color] { m_controller->selectColor(color, rgba(color)); });
        row->addWidget(chip);
        m_chips.append({color, chip});
    }
    m_colorWell = new QPushButton(QStringLiteral("▾"));
    m_colorWell->setObjectName(QStringLiteral("editorColorWell"));
    m_colorWell->setAccessibleName(QStringLiteral("Color picker"));
    m_colorWell->setToolTip(QStringLiteral("Choose color"));
    m_colorWell->setFixedSize(28, 18);
    connect(m_colorWell, &QPushButton::clicked, this, &ImageEditorView::showColorPopover);
    row->addWidget(m_colorWell);
    row->addStretch();
    return palette;
}

// Creates the buttons in display order and collects them in m_actions; arrangeActions() at the end
// puts them into the layouts. The order counts: the two-line form splits the list by index after
// the sixth entry, Pin, so inserting a button before it shifts the split.
QWidget *ImageEditorView::buildActionsRow()
{
    auto *actions = new QWidget;
    actions->setObjectName(QStringLiteral("imageEditorActionsRow"));
    auto *lines = new QVBoxLayout(actions);
    lines->setContentsMargins(6, 10, 12, 10);
    lines->setSpacing(6);
    m_actionsTop = new QHBoxLayout;
    m_actionsBottom = new QHBoxLayout;
    for (QHBoxLayout *line : {m_actionsTop, m_actionsBottom}) {
        line->setSpacing(6);
        lines->addLayout(line);
    }
    QList<QWidget *> &row = m_actions;

    auto *help = new SectionHelpButton(QStringLiteral("imageHelpButton"));
    connect(help, &QPushButton::clicked, this, &ImageEditorView::showHelp);
    row.append(help);

    m_expand = actionButton(QStringLiteral("Expand"), QStringLiteral("imageExpand"),
                            QStringLiteral("Make the editor as large as the screen allows"));
    // The flag flips first, so that refresh() already writes the label for the new state. The view
    // doesn't resize its window; that is left to whoever listens to expandedChanged.
    connect(m_expand, &QPushButton::clicked, this, [this] {
        m_expanded = !m_expanded;
        refresh();
        emit expandedChanged(m_expanded);
    });
    row.append(m_expand);

    m_undo = actionButton(QStringLiteral("Undo"), QStringLiteral("editorUndo"), QStringLiteral("Undo the last annotation (Ctrl+Z)"));
    connect(m_undo, &QPushButton::clicked, this, [this] { m_controller->undo(); });
    row.append(m_undo);
    m_redo = actionButton(QStringLiteral("Redo"), QStringLiteral("editorRedo"),
                          QStringLiteral("Redo the last undone annotation (Ctrl+Shift+Z)"));
    connect(m_redo, &QPushButton::clicked, this, [this] { m_controller->redo(); });
    row.append(m_redo);

    auto *copy = actionButton(QStringLiteral("Copy"), QStringLiteral("editorCopy"),
                              QStringLiteral("Copy the image as edited, ready to paste anywhere (Ctrl+C)"));
    // A button's shortcut works in the whole window, unlike the undo and redo actions, which are
    // limited to this view.
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    connect(copy, &QPushButton::clicked, this, [this] { m_controller->copy(); });
    row.append(copy);

    auto *pin = actionButton(QStringLiteral("Pin"), QStringLiteral("editorPin"),
                             QStringLiteral("Pin to Screen — keep the image as edited floating above other windows"));
    connect(pin, &QPushButton::clicked, this, [this] {
        // The pin gets the primary screen's pixel ratio, or 2.0 when there is no screen to ask.
        const QScreen *screen = QGuiApplication::primaryScreen();
        m_controller->pin(screen ? screen->devicePixelRatio() : 2.0);
    });
    row.append(pin);

    auto *ocr = new QToolButton;
    ocr->setText(QStringLiteral("OCR"));
    ocr->setObjectName(QStringLiteral("editorOCR"));
    ocr->setAccessibleName(QStringLiteral("OCR"));
    ocr->setToolTip(QStringLiteral("Copy text from the image with OCR"));
    // Pressing the button opens the menu at once; the button has no click action of its own.
    ocr->setPopupMode(QToolButton::InstantPopup);
    // The button is made the menu's parent because setMenu() doesn't take ownership.
    auto *menu = new QMenu(ocr);
    QAction *whole = menu->addAction(QStringLiteral("Entire image"));
    whole->setObjectName(QStringLiteral("editorOCREntireImage"));
    QAction *area = menu->addAction(QStringLiteral("Selected area…"));
    area->setObjectName(QStringLiteral("editorOCRSelectedArea"));
    connect(whole, &QAction::triggered, this, [this] { m_controller->recognizeText(); });
    connect(area, &QAction::triggered, this, [this] { m_controller->startAreaRecognition(); });
    ocr->setMenu(menu);
    row.append(ocr);

    auto *print = actionButton(QStringLiteral("Print…"), QStringLiteral("editorPrint"), QStringLiteral("Print this image on a printer"));
    connect(print, &QPushButton::clicked, this, [this] { m_controller->print(); });
    row.append(print);

    // It asks nothing (the copy goes beside the original): no ellipsis.
    auto *saveAs = actionButton(QStringLiteral("Save a Copy"), QStringLiteral("editorSaveAs"),
                                QStringLiteral("Save the annotated image as a new file next to the original (Ctrl+Shift+S)"));
    saveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(saveAs, &QPushButton::clicked, this, [this] { m_controller->saveAs(); });
    row.append(saveAs);

    auto *save = actionButton(QStringLiteral("Save"), QStringLiteral("editorSave"),
                              QStringLiteral("Replace the original with the annotated image (Ctrl+S)"));
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    save->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 4px; padding: 3px 12px; }")
                            .arg(EditorTheme::accent().name()));
    connect(save, &QPushButton::clicked, this, [this] { m_controller->save(); });
    row.append(save);

    auto *done = actionButton(QStringLiteral("Done"), QStringLiteral("editorDone"), QStringLiteral("Close the image editor"));
    connect(done, &QPushButton::clicked, this, &ImageEditorView::requestDone);
    row.append(done);
    arrangeActions(false);
    return actions;
}

// Adds up size hints instead of asking the layout, so the answer is the same whether the actions
// stand on one line or two. The constants repeat the margins (6 and 12) and the spacing (6) from
// buildActionsRow() and must change with them: eleven actions give 18 + 60 = 78 pixels plus the
// widths of the buttons.
int ImageEditorView::oneLineActionsWidth() const
{
    int width = 6 + 12 + 6 * (int(m_actions.size()) - 1);
    for (const QWidget *w : m_actions) width += w->sizeHint().width();
    return width;
}

void ImageEditorView::arrangeActions(bool twoLines)
{
    // The optional is empty before the first call, and empty equals neither true nor false, so
    // that call always fills the lines. Later calls with the same form return here, which spares a
    // new layout on each resize.
    if (m_actionsTwoLines == twoLines) return;
    m_actionsTwoLines = twoLines;
    // Deleting a layout item doesn't delete its widget: the buttons stay children of the actions
    // row and are added again below. The stretches do go, so they are put back first.
    for (QHBoxLayout *line : {m_actionsTop, m_actionsBottom})
        while (QLayoutItem *item = line->takeAt(0)) delete item;
    // Help to Pin above, OCR to Done below, both right-aligned.
    const int split = twoLines ? 6 : int(m_actions.size());
    m_actionsTop->addStretch(1);
    m_actionsBottom->addStretch(1);
    for (int i = 0; i < m_actions.size(); ++i) (i < split ? m_actionsTop : m_actionsBottom)->addWidget(m_actions[i]);
}

// Settles the actions first, then the toolbar. With a palette of 640 and actions of 800, one row
// needs 640 + 800 + 2 = 1442 pixels: at 1300 the palette moves above a single line of actions, and
// at 760 the actions also break into two lines. As one row needs more than the actions alone,
// two-line actions only occur below the palette.
void ImageEditorView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int actions = oneLineActionsWidth();
    arrangeActions(width() < actions);
    const int needed = m_paletteScroll->widget()->sizeHint().width() + actions + 2;
    const bool oneRow = width() >= needed;
    m_toolbarLayout->setDirection(oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_toolbarDivider->setVisible(oneRow);
    m_paletteScroll->setFixedHeight(m_paletteScroll->widget()->sizeHint().height() + (oneRow ? 0 : 14));
}

// Safe to run on every change: the buttons are connected through clicked, which setChecked()
// doesn't emit, so nothing here calls back into the controller's selectTool().
void ImageEditorView::refresh()
{
    m_status->setText(m_controller->statusText());
    for (const auto &[tool, button] : m_toolButtons) button->setChecked(tool == m_controller->tool());
    for (const auto &[color, chip] : m_chips) chip->setStyleSheet(chipStyle(rgba(color).toQColor(), m_controller->activePreset() == color));
    m_colorWell->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: 1px solid rgba(26,35,48,31); border-radius: 4px; "
                       "font-size: 7px; font-weight: bold; color: %2; text-align: right bottom; padding: 1px; }")
            .arg(m_controller->activePaint().toQColor().name(), EditorTheme::inkMuted().name()));
    m_undo->setEnabled(m_controller->canUndo());
    m_redo->setEnabled(m_controller->canRedo());
    m_expand->setText(m_expanded ? QStringLiteral("Shrink") : QStringLiteral("Expand"));
    m_expand->setToolTip(m_expanded ? QStringLiteral("Use a smaller editor window")
                                    : QStringLiteral("Make the editor as large as the screen allows"));
}

void ImageEditorView::showTextSheet()
{
    // The queued request can arrive after the interaction has dropped the sheet; without this
    // check an outdated dialog would open.
    if (!m_interaction->isTextSheetShown()) return;
    const auto &sheet = m_interaction->textSheet();
    auto *dialog = new EditorTextSheet(sheet.editingID.has_value(), sheet.draft, sheet.style, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Reading the dialog here works although it deletes itself on close, because Qt defers that
    // deletion to the event loop. Both outcomes report back, so the interaction learns of a
    // cancelled sheet too.
    connect(dialog, &QDialog::accepted, this, [this, dialog] { m_interaction->placeText(dialog->draft(), dialog->style()); });
    connect(dialog, &QDialog::rejected, this, [this] { m_interaction->cancelTextSheet(); });
    dialog->open();
}

void ImageEditorView::showColorPopover()
{
    // A colour picked here is passed without a preset, even if it happens to equal one of the
    // chips.
    auto *popover = new EditorColorPopover(m_controller->activePaint(),
                                           [this](const RGBAColor &c) { m_controller->selectColor(std::nullopt, c); }, this);
    // Anchored to the editor as a whole, its arrow edge at the bottom.
    const QSize size = popover->sizeHint();
    // Centred, with 40 pixels left below. In a view of 1000 × 700 a popover of 240 × 300 goes to
    // (380, 360), which is then mapped to screen coordinates. The size hint stands in for the
    // size, as the popover hasn't been shown yet.
    popover->move(mapToGlobal(QPoint((width() - size.width()) / 2, height() - size.height() - 40)));
    popover->show();
}

void ImageEditorView::showHelp()
{
    // Built on the first call and reused by later ones.
    static const std::vector<SectionHelpTopic> topics = {
        {QStringLiteral("Annotate"),
         QStringLiteral("Arrows, shapes, text, blur, and more. Undo/Redo keep edits non-destructive until Save.")},
        {QStringLiteral("Save"), QStringLiteral("Save writes a flattened image. Done closes the editor.")},
        {QStringLiteral("OCR"), QStringLiteral("Read text from the whole image or a selected region.")},
        {QStringLiteral("Print"), QStringLiteral("Sends the current image to the system print panel.")}};
    auto *sheet = new SectionHelpSheet(QStringLiteral("How Image editor works"), topics, QStringLiteral("imageHelpSheet"),
                                       QStringLiteral("imageHelpDone"), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

void ImageEditorView::requestDone()
{
    // Checked before the unsaved changes, because while a save is running it isn't settled whether
    // any remain.
    if (m_controller->isSaving()) {
        m_controller->requestDoneAfterSaving();
        return;
    }
    if (!m_controller->hasUnsavedChanges()) {
        m_controller->done();
        return;
    }
    auto *question = new QMessageBox(QMessageBox::Warning, QStringLiteral("Close the editor?"),
                                     QStringLiteral("Your edits to ") + m_controller->session().fileName
                                         + QStringLiteral(" are not saved."),
                                     QMessageBox::NoButton, this);
    question->setObjectName(QStringLiteral("editorUnsavedQuestion"));
    // The text contains the file name, which must not be taken for markup.
    question->setTextFormat(Qt::PlainText);
    question->setWindowModality(Qt::WindowModal);
    question->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *save = question->addButton(QStringLiteral("Save"), QMessageBox::AcceptRole);
    save->setObjectName(QStringLiteral("editorUnsavedSave"));
    QPushButton *discard = question->addButton(QStringLiteral("Close Without Saving"), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("editorUnsavedDiscard"));
    QPushButton *cancel = question->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("editorUnsavedCancel"));
    question->setDefaultButton(save);
    // Escape counts as Cancel, which matches neither branch below, so the editor stays open with
    // its edits.
    question->setEscapeButton(cancel);
    // Connected before open(), which returns at once; the answer arrives here later. The captured
    // buttons belong to the box and are alive while it emits.
    connect(question, &QMessageBox::buttonClicked, this, [this, save, discard](QAbstractButton *clicked) {
        if (clicked == save) {
            // A failed save keeps the editor open with its message.
            m_controller->saveAndClose();
        } else if (clicked == discard) {
            m_controller->done();
        }
    });
    // The QPointer turns null when the box deletes itself after closing, so unsavedQuestion()
    // never returns a dangling pointer.
    m_unsavedQuestion = question;
    question->open();
}
