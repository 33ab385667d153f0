/*
 * Builds the History page and keeps it in step with AppState. Entries run from the state's history
 * through filteredItems into the HistoryList, which asks makeRow for its rows. refresh repeats
 * that path when the state or the reading of the history reports a change, and ends in
 * updateChrome, which redraws what depends on the selection. Filter, selection and focus are kept
 * as a kind and as ids, so they don't depend on which rows exist. Deleting goes through m_confirm:
 * a request fills it, the alert shows it, and performConfirmedDelete takes the ids from it.
 */
#include "app/pages/HistoryView.h"

#include "app/coordinator/AppState.h"
#include "app/look/ThemePalette.h"
#include "app/look/PageStyle.h"
#include "app/pages/HistoryList.h"
#include "app/pages/HistoryRow.h"
#include "settings/SegmentedPicker.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

using namespace pagestyle;

// Built on the first call and kept for the life of the program; later calls return a copy of the
// same list.
std::vector<SectionHelpTopic> HistoryView::helpTopics()
{
    static const std::vector<SectionHelpTopic> topics = {
        {QStringLiteral("What History holds"),
         QStringLiteral("Screenshots and recordings you captured with Vellumark, newest first.")},
        {QStringLiteral("Open outside files"),
         QStringLiteral("Use Open… to import an image or video from disk. Vellumark copies it into your captures folder "
                        "and opens the image or clip editor.")},
        {QStringLiteral("Open & edit"),
         QStringLiteral("Double-click or use Edit to open the image or clip editor. Show in Folder jumps to the file.")},
        {QStringLiteral("Select many"),
         QStringLiteral("Select All, then Delete Selected to remove files and companion PiP/caption data.")},
    };
    return topics;
}

// Stacks the page from top to bottom: header, error bar, notice bar, selection bar, divider, body.
// Texts and visibility that depend on the state are left blank here and filled by the refresh at
// the end.
HistoryView::HistoryView(AppState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("historyView"));
    setAccessibleName(QStringLiteral("History"));
    setBackground(this, ThemePalette::canvas());
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header.
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("historyHeader"));
    setBackground(header, ThemePalette::surface());
    m_header = new QVBoxLayout(header);
    m_header->setContentsMargins(24, 20, 24, 20);
    m_header->setSpacing(12);
    m_headerTitles = new QWidget;
    auto *titles = new QVBoxLayout(m_headerTitles);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(4);
    titles->addWidget(label(QStringLiteral("History"), systemFont(26, QFont::DemiBold), ThemePalette::ink()));
    titles->addWidget(label(QStringLiteral("Recent captures and recordings"), systemFont(13), ThemePalette::inkMuted()));
    m_filterPicker = new SegmentedPicker({QStringLiteral("All"), QStringLiteral("Screenshots"), QStringLiteral("Recordings")});
    m_filterPicker->setObjectName(QStringLiteral("historyFilter"));
    m_filterPicker->setAccessibleName(QStringLiteral("Filter history"));
    m_filterPicker->setMaximumWidth(300);
    // Index 0, and anything else but 1 or 2, means no filter. setFilter holds the same mapping in
    // reverse, so a new segment has to be added in both places.
    connect(m_filterPicker, &SegmentedPicker::currentIndexChanged, this, [this](int index) {
        setFilter(index == 1   ? std::optional(CaptureKind::screenshot)
                  : index == 2 ? std::optional(CaptureKind::recording)
                               : std::nullopt);
    });
    m_headerButtons = new QWidget;
    auto *h = new QHBoxLayout(m_headerButtons);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(16);
    auto *help = new SectionHelpButton(QStringLiteral("historyHelpButton"));
    connect(help, &QPushButton::clicked, this, [this] { setShowHelp(true); });
    h->addWidget(help);
    auto *openMedia = new QPushButton(QStringLiteral("Open…"));
    identify(openMedia, QStringLiteral("historyOpenMedia"));
    openMedia->setToolTip(QStringLiteral("Open an image or video from disk and edit it in Vellumark"));
    connect(openMedia, &QPushButton::clicked, &m_state.editors(), &EditorFlows::chooseFileToEdit);
    h->addWidget(openMedia);
    auto *reveal = new QPushButton(QStringLiteral("Reveal Folder"));
    identify(reveal, QStringLiteral("historyRevealFolder"));
    reveal->setToolTip(QStringLiteral("Open the captures folder in the file manager"));
    reveal->setAccessibleDescription(QStringLiteral("Opens the captures folder in the file manager"));
    connect(reveal, &QPushButton::clicked, &m_state.saveFolders(), &SaveFolderFlows::openSaveFolders);
    h->addWidget(reveal);
    // Starts with all three parts on one row. This can't be left to resizeEvent, which lays the
    // header out only when the row numbers differ from the ones placed last.
    placeHeader({0, 0, 0});
    root->addWidget(header);

    // Error bar: a refusal or failure shows where the user is, with its
    // cause, until it is dismissed or the next action clears it.
    m_errorBar = new QWidget;
    m_errorBar->setObjectName(QStringLiteral("historyError"));
    setBackground(m_errorBar, errorBarColor());
    auto *err = new QHBoxLayout(m_errorBar);
    err->setContentsMargins(24, 10, 24, 10);
    err->setSpacing(10);
    m_errorText = label(QString(), systemFont(12), ThemePalette::danger());
    m_errorText->setObjectName(QStringLiteral("historyErrorText"));
    m_errorText->setWordWrap(true);
    err->addWidget(m_errorText, 1);
    auto *dismissError = new QPushButton(QStringLiteral("Dismiss"));
    dismissError->setObjectName(QStringLiteral("historyErrorDismiss"));
    dismissError->setFont(systemFont(11));
    dismissError->setAccessibleDescription(QStringLiteral("Dismisses the error message"));
    // Clears the error in the state, not the bar: refresh shows the bar from the state, so a bar
    // hidden only here would come back with the next change.
    connect(dismissError, &QPushButton::clicked, this, [this] { m_state.setLastCaptureError(std::nullopt); });
    err->addWidget(dismissError);
    root->addWidget(m_errorBar);

    // Notice bar.
    m_noticeBar = new QWidget;
    m_noticeBar->setObjectName(QStringLiteral("historyNotice"));
    QColor wash = ThemePalette::accentWash();
    // Changes a local copy, so the palette's own colour keeps its alpha.
    wash.setAlphaF(0.5);
    setBackground(m_noticeBar, wash);
    auto *n = new QHBoxLayout(m_noticeBar);
    n->setContentsMargins(24, 10, 24, 10);
    n->setSpacing(10);
    m_noticeText = label(QString(), systemFont(12), ThemePalette::ink());
    m_noticeText->setObjectName(QStringLiteral("historyNoticeText"));
    m_noticeText->setWordWrap(true);
    n->addWidget(m_noticeText, 1);
    auto *dismiss = new QPushButton(QStringLiteral("Dismiss"));
    dismiss->setObjectName(QStringLiteral("historyNoticeDismiss"));
    dismiss->setFont(systemFont(11));
    dismiss->setAccessibleDescription(QStringLiteral("Dismisses the status notice"));
    connect(dismiss, &QPushButton::clicked, this, [this] { m_state.setLastCaptureNotice(std::nullopt); });
    n->addWidget(dismiss);
    root->addWidget(m_noticeBar);

    // Selection bar.
    m_selectionBar = new QWidget;
    m_selectionBar->setObjectName(QStringLiteral("historySelectionBar"));
    setBackground(m_selectionBar, ThemePalette::canvas());
    auto *s = new QHBoxLayout(m_selectionBar);
    s->setContentsMargins(24, 10, 24, 10);
    s->setSpacing(12);
    // Has no text yet, since updateChrome picks between Select All and Deselect All.
    m_selectAll = new QPushButton;
    identify(m_selectAll, QStringLiteral("historySelectAll"));
    m_selectAll->setFlat(true);
    m_selectAll->setFont(systemFont(12, QFont::Medium));
    connect(m_selectAll, &QPushButton::clicked, this, &HistoryView::toggleSelectAll);
    s->addWidget(m_selectAll);
    m_count = label(QString(), systemFont(12), ThemePalette::inkMuted());
    identify(m_count, QStringLiteral("historySelectionCount"));
    s->addWidget(m_count);
    s->addStretch(1);
    m_deleteSelected = new QPushButton(QStringLiteral("Delete Selected"));
    identify(m_deleteSelected, QStringLiteral("historyDeleteSelected"));
    m_deleteSelected->setFont(systemFont(12, QFont::Medium));
    m_deleteSelected->setAccessibleDescription(QStringLiteral("Deletes selected items and companion recording files"));
    setTextColor(m_deleteSelected, ThemePalette::danger());
    connect(m_deleteSelected, &QPushButton::clicked, this, &HistoryView::requestBulkDelete);
    s->addWidget(m_deleteSelected);
    root->addWidget(m_selectionBar);

    root->addWidget(divider(ThemePalette::hairline()));

    // List or empty state.
    m_body = new QStackedWidget;
    // The list doesn't know how rows are wired; it calls back here for each one, and may pass a
    // spare row to be reused.
    m_list = new HistoryList(
        [this](const HistoryItem &item, QWidget *host, HistoryRow *spare) { return makeRow(item, host, spare); });
    identify(m_list, QStringLiteral("historyList"));
    setBackground(m_list->viewport(), ThemePalette::canvas());
    m_body->addWidget(m_list);

    m_empty = new QWidget;
    m_empty->setObjectName(QStringLiteral("historyEmpty"));
    setBackground(m_empty, ThemePalette::canvas());
    auto *e = new QVBoxLayout(m_empty);
    e->setSpacing(10);
    e->addStretch(1);
    auto *emptyTitle = label(QStringLiteral("No captures yet"), systemFont(18, QFont::DemiBold), ThemePalette::ink());
    emptyTitle->setObjectName(QStringLiteral("historyEmptyTitle"));
    e->addWidget(emptyTitle, 0, Qt::AlignHCenter);
    // Wraps in a narrow window rather than widening the page past it.
    auto *emptyHint = label(QStringLiteral("Capture something, or open an image/video from disk to edit."), systemFont(13),
                            ThemePalette::inkMuted());
    emptyHint->setWordWrap(true);
    emptyHint->setAlignment(Qt::AlignHCenter);
    e->addWidget(emptyHint);
    auto *openEmpty = new QPushButton(QStringLiteral("Open Image or Video…"));
    identify(openEmpty, QStringLiteral("historyOpenMediaEmpty"));
    openEmpty->setToolTip(QStringLiteral("Import a file from disk into History and open the editor"));
    connect(openEmpty, &QPushButton::clicked, &m_state.editors(), &EditorFlows::chooseFileToEdit);
    e->addWidget(openEmpty, 0, Qt::AlignHCenter);
    e->addStretch(1);
    m_body->addWidget(m_empty);

    // A long history is read after the window shows; until it is, saying
    // there are no captures would be false.
    m_loading = label(QStringLiteral("Loading history…"), systemFont(13), ThemePalette::inkMuted());
    identify(m_loading, QStringLiteral("historyLoading"));
    m_loading->setAlignment(Qt::AlignCenter);
    setBackground(m_loading, ThemePalette::canvas());
    m_body->addWidget(m_loading);
    root->addWidget(m_body, 1);

    // Keyboard: Ctrl+A and Ctrl+Backspace only while the selection bar shows;
    // the Delete key follows the delete-command rule.
    auto *selectAllKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_A), this);
    // The shortcut works only while the focus is on this page or a widget inside it, so the same
    // keys stay free for other parts of the window.
    selectAllKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(selectAllKey, &QShortcut::activated, this, [this] {
        if (!filteredItems().isEmpty()) toggleSelectAll();
    });
    auto *deleteSelectedKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Backspace), this);
    deleteSelectedKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(deleteSelectedKey, &QShortcut::activated, this, [this] {
        if (!filteredItems().isEmpty() && !m_selectedIDs.isEmpty()) requestBulkDelete();
    });
    for (const QKeySequence &key : {QKeySequence(QKeySequence::Delete), QKeySequence(Qt::Key_Backspace)}) {
        auto *deleteKey = new QShortcut(key, this);
        deleteKey->setContext(Qt::WidgetWithChildrenShortcut);
        connect(deleteKey, &QShortcut::activated, this, &HistoryView::handleDeleteCommand);
    }

    // All three signals lead to the same full refresh, which compares before it replaces anything,
    // so signals that arrive close together cost little.
    connect(&m_state, &AppState::changed, this, &HistoryView::refresh);
    connect(&m_state.historyFlows(), &HistoryFlows::newestRead, this, &HistoryView::refresh);
    connect(&m_state.historyFlows(), &HistoryFlows::loaded, this, &HistoryView::refresh);
    // Must stay last: refresh touches the list, the bars and the stacked pages, which all have to
    // exist by now.
    refresh();
}

// Gives the entries the page works on, under the current filter. The list, the count, Select All
// and the delete key all start from here, so they agree on what is visible. The last filtered
// result is kept in m_filtered, together with the kind and the source list it was made from.
QList<HistoryItem> HistoryView::filteredItems() const
{
    const HistoryFlows &flows = m_state.historyFlows();
    // A copy, so adding the entries read early below leaves the state's history as it is.
    QList<HistoryItem> all = m_state.history().items;
    // Until the file is read, its newest entries follow what was captured meanwhile.
    if (!flows.isLoaded()) all += flows.newestWhileLoading();
    // Leaves the kept result alone. It can be used again when the filter returns, because it is
    // checked against both kind and source.
    if (!m_filter) return all;
    // Filtered once per change of the history: a long one is filtered on
    // every published change otherwise.
    if (m_filtered.kind != m_filter || m_filtered.source != all) {
        // Kind and source are stored along with the items; if either were left out, the check
        // above would fail every time or accept a stale result.
        m_filtered.kind = m_filter;
        m_filtered.source = all;
        m_filtered.items = HistoryStore{all, 0}.filtered(m_filter);
    }
    return m_filtered.items;
}

// Brings the whole page in line with the state. It may be called at any time and as often as
// needed, and keeps no record of what changed.
void HistoryView::refresh()
{
    const QList<HistoryItem> items = filteredItems();
    // Replaced only when the entries differ, as a change of the error or notice alone also ends up
    // here and should not disturb the list.
    if (items != m_list->items()) m_list->setItems(items);
    // Also on the first refresh: an empty history starts out on the empty state.
    QWidget *body = m_list;
    // With nothing to list, the choice depends on whether the reading is done: the empty state
    // after it, the loading text before. Entries already known are shown even while the rest is
    // being read.
    if (items.isEmpty()) body = m_state.historyFlows().isLoaded() ? m_empty : static_cast<QWidget *>(m_loading);
    m_body->setCurrentWidget(body);
    const auto &error = m_state.lastCaptureError();
    m_errorBar->setVisible(error.has_value());
    m_errorText->setText(error.value_or(QString()));
    const auto &notice = m_state.lastCaptureNotice();
    m_noticeBar->setVisible(notice.has_value());
    m_noticeText->setText(notice.value_or(QString()));
    // Comes after setItems, because updateChrome reads the entries and rows from the list.
    updateChrome();
}

// Mixes each channel as canvas plus 12% of the way to danger. A canvas channel of 1.0 and a danger
// channel of 0.5 give 0.94, which is 239.7 and rounds to 240.
QColor HistoryView::errorBarColor()
{
    // A pale wash of the danger colour over the canvas, opaque.
    const QColor canvas = ThemePalette::canvas();
    const QColor danger = ThemePalette::danger();
    constexpr double share = 0.12;
    auto mix = [&](double c, double d) { return int(std::lround(255 * (c + (d - c) * share))); };
    return QColor(mix(canvas.redF(), danger.redF()), mix(canvas.greenF(), danger.greenF()),
                  mix(canvas.blueF(), danger.blueF()));
}

// Makes the row for an entry, or turns a spare one into it. Either way the row gets the current
// selection and focus, so rows made while scrolling look right without a call to updateChrome.
HistoryRow *HistoryView::makeRow(const HistoryItem &item, QWidget *parent, HistoryRow *spare)
{
    const QUuid id = item.id;
    // The callbacks hold copies of the id or the item, since they run long after the reference
    // passed in may have ended.
    auto toggle = [this, id] { toggleSelection(id); };
    auto openItem = [this, item] { open(item); };
    auto remove = [this, item] { requestDelete(item); };
    if (spare) {
        // Replaces the entry and all three callbacks together; an old callback left in place would
        // act on the previous entry. The focusChanged connection is not repeated, as the row still
        // has it from when it was made, and a second one would run the handler twice.
        spare->rebind(item, m_selectedIDs.contains(id), m_focusedRowID == id, toggle, openItem, remove);
        return spare;
    }
    auto *row = new HistoryRow(m_state, item, m_selectedIDs.contains(id), m_focusedRowID == id, toggle, openItem,
                               remove, parent);
    connect(row, &HistoryRow::focusChanged, this, [this, row](bool focused) {
        // Asked of the row at the time of the signal, not captured, because rebind may have given
        // the row another entry since.
        const QUuid rowID = row->item().id;
        if (focused) {
            setFocusedRowID(rowID);
            m_list->ensureVisible(rowID);
        } else if (m_focusedRowID == rowID) {
            // Cleared only if this row still holds the focus. When focus moves from A to B and B
            // reports first, the late report from A must not wipe out B.
            setFocusedRowID(std::nullopt);
        }
    });
    return row;
}

QList<HistoryRow *> HistoryView::rows() const { return m_list->rows(); }

// Redraws the selection bar and the check marks without touching the entries. Each change to
// m_selectedIDs has to be followed by this call, directly or through refresh.
void HistoryView::updateChrome()
{
    const QList<HistoryItem> &shown = m_list->items();
    const bool hasItems = !shown.isEmpty();
    m_selectionBar->setVisible(hasItems);
    // Starts false for an empty list, which would otherwise count as fully selected.
    bool allSelected = hasItems;
    for (const HistoryItem &item : shown)
        if (!m_selectedIDs.contains(item.id)) {
            allSelected = false;
            break;
        }
    m_selectAll->setText(allSelected ? QStringLiteral("☑ Deselect All") : QStringLiteral("☐ Select All"));
    m_count->setText(selectionCountText());
    m_deleteSelected->setEnabled(!m_selectedIDs.isEmpty());
    for (HistoryRow *row : rows()) row->setSelected(m_selectedIDs.contains(row->item().id));
}

// A selection comes first, even during loading: with 3 of 120 entries selected the text is "3
// selected", and with none it is "120 items".
QString HistoryView::selectionCountText() const
{
    if (!m_selectedIDs.isEmpty()) return QStringLiteral("%1 selected").arg(m_selectedIDs.size());
    // The newest entries are listed while the rest is read: their number is not the history's.
    if (!m_state.historyFlows().isLoaded()) return QStringLiteral("Loading history…");
    return QStringLiteral("%1 items").arg(filteredItems().size());
}

void HistoryView::setFilter(std::optional<CaptureKind> kind)
{
    // Also ends the round trip with the picker: setting its index below may signal back into this
    // method, which by then finds the kind already stored.
    if (kind == m_filter) return;
    m_filter = kind;
    const int index = !kind ? 0 : *kind == CaptureKind::screenshot ? 1 : 2;
    m_filterPicker->setCurrentIndex(index);
    // Selected items the new filter hides are deselected.
    QSet<QUuid> visible;
    for (const HistoryItem &item : filteredItems()) visible.insert(item.id);
    // With screenshot A and recording B selected, switching to Recordings leaves only B, so Delete
    // Selected doesn't take an entry that is out of sight.
    m_selectedIDs.intersect(visible);
    refresh();
}

// Stores the id and passes it on to the existing rows. An empty value equals no row's id, so it
// takes the focus mark off all of them.
void HistoryView::setFocusedRowID(std::optional<QUuid> id)
{
    m_focusedRowID = id;
    for (HistoryRow *row : rows()) row->setFocused(id == row->item().id);
}

void HistoryView::toggleSelection(const QUuid &id)
{
    // remove returns true if the id was there, so a single call both tests and deselects; only an
    // id that was missing is inserted.
    if (!m_selectedIDs.remove(id)) m_selectedIDs.insert(id);
    updateChrome();
}

// Deselects if every visible entry is selected, and otherwise selects the rest: with 2 of 5
// selected, the first call gives 5 and the next gives 0.
void HistoryView::toggleSelectAll()
{
    const QList<HistoryItem> visible = filteredItems();
    bool all = !visible.isEmpty();
    for (const HistoryItem &item : visible) all = all && m_selectedIDs.contains(item.id);
    for (const HistoryItem &item : visible) {
        if (all) m_selectedIDs.remove(item.id);
        else m_selectedIDs.insert(item.id);
    }
    updateChrome();
}

// Opens the entry by its kind: recordings in the clip editor, stills through quick access. An
// entry without a file does nothing.
void HistoryView::open(const HistoryItem &item)
{
    if (!item.fileURL) return;
    if (item.kind == CaptureKind::recording) {
        // The clip editor opens as a sheet of the main window for this file.
        m_state.editors().openClipEditor(*item.fileURL, 30, item.durationSeconds.value_or(1.0));
        return;
    }
    // Quick access expects a capture result, so one is put together from the entry. Mode and scale
    // are not taken from it: the mode is area for every still, and the scale is that of the
    // primary screen, or 2.0 without one.
    StillCaptureResult result;
    result.id = item.id;
    result.mode = CaptureMode::area;
    result.createdAt = item.createdAt;
    result.fileName = item.fileName;
    result.fileURL = *item.fileURL;
    result.pixelWidth = item.pixelWidth.value_or(0);
    result.pixelHeight = item.pixelHeight.value_or(0);
    QScreen *screen = QGuiApplication::primaryScreen();
    result.scale = screen ? screen->devicePixelRatio() : 2.0;
    const QUuid id = item.id;
    // The page may be gone by the time the callback runs. The QPointer is null then, where a
    // captured this would dangle.
    QPointer<HistoryView> self(this);
    m_state.stillCapture().presentQuickAccess(result, [self, id] {
        if (!self) return;
        self->m_selectedIDs.remove(id);
        self->updateChrome();
    });
}

// Asks about this one entry, whatever else is selected.
void HistoryView::requestDelete(const HistoryItem &item)
{
    m_confirm = HistoryConfirm::single(item);
    presentConfirmation();
}

void HistoryView::requestBulkDelete()
{
    if (m_selectedIDs.isEmpty()) return;
    m_confirm = HistoryConfirm::bulk(m_selectedIDs);
    presentConfirmation();
}

// Decides what the delete key means. With row A focused and nothing or only A selected, it asks
// about A. With B and C selected, it asks about those two, even though A has the focus. With
// neither focus nor selection it does nothing.
void HistoryView::handleDeleteCommand()
{
    // A question is already open, and a second key press must not replace it.
    if (m_confirm) return;
    if (m_focusedRowID) {
        for (const HistoryItem &item : filteredItems()) {
            if (item.id != *m_focusedRowID) continue;
            if (m_selectedIDs.isEmpty() || (m_selectedIDs.size() == 1 && m_selectedIDs.contains(item.id))) {
                requestDelete(item);
                return;
            }
            // The focused entry was found, but the selection holds others, so the selection
            // decides below.
            break;
        }
    }
    if (!m_selectedIDs.isEmpty()) requestBulkDelete();
}

// Shows the question held in m_confirm, which has to be set before the call because the title and
// button texts come from it.
void HistoryView::presentConfirmation()
{
    if (m_alert) {
        // Cut off before closing: the old alert's finished signal would otherwise reset m_confirm,
        // which already holds the new question.
        m_alert->disconnect(this);
        m_alert->close();
    }
    auto *alert = new QMessageBox(this);
    alert->setObjectName(QStringLiteral("historyDeleteAlert"));
    // The alert frees itself once closed, so every use of m_alert has to test it first.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setIcon(QMessageBox::Warning);
    // By default Qt guesses the format, and text that looks like markup would be rendered instead
    // of shown as it is.
    alert->setTextFormat(Qt::PlainText);
    alert->setText(HistoryDeleteConfirmation::title(m_confirm));
    alert->setInformativeText(HistoryDeleteConfirmation::message());
    QPushButton *destroy = alert->addButton(HistoryDeleteConfirmation::destructiveTitle(m_confirm), QMessageBox::DestructiveRole);
    identify(destroy, HistoryDeleteConfirmation::destructiveIdentifier(m_confirm));
    QPushButton *cancel = alert->addButton(QMessageBox::Cancel);
    cancel->setObjectName(QStringLiteral("historyDeleteCancel"));
    // Enter confirms the deletion, while Escape goes to Cancel.
    alert->setDefaultButton(destroy);
    alert->setEscapeButton(cancel);
    // The alert reports its button before it closes; closing in any other way cancels.
    connect(alert, &QMessageBox::buttonClicked, this, [this, destroy](QAbstractButton *button) {
        if (button == destroy) performConfirmedDelete();
    });
    connect(alert, &QMessageBox::finished, this, [this] { m_confirm.reset(); });
    m_alert = alert;
    // Returns at once; the answer arrives through the two connections above.
    alert->open();
}

void HistoryView::cancelConfirmation()
{
    m_confirm.reset();
    if (m_alert) m_alert->close();
}

// Trashes what the open question named. Without a pending question it only redraws the selection.
void HistoryView::performConfirmedDelete()
{
    if (m_confirm) {
        const QSet<QUuid> ids = m_confirm->ids();
        // Takes out only the confirmed ids: with A, B and C selected, deleting B alone leaves A
        // and C selected.
        m_selectedIDs.subtract(ids);
        // Selection and question are settled before the trashing starts, so a refresh set off by
        // it already finds them up to date. The ids were copied above because this reset drops
        // them.
        m_confirm.reset();
        m_state.historyFlows().trashHistoryItems(ids);
    }
    m_confirm.reset();
    updateChrome();
}

void HistoryView::setShowHelp(bool show)
{
    // Prevents a second sheet over the first, and means that a sheet exists when the close below
    // is reached.
    if (show == showHelp()) return;
    if (!show) {
        m_helpSheet->close();
        return;
    }
    auto *sheet = new SectionHelpSheet(QStringLiteral("How History works"), helpTopics(),
                                       QStringLiteral("historyHelpSheet"), QStringLiteral("historyHelpDone"), this,
                                       settingsColors());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    m_helpSheet = sheet;
    sheet->open();
}

// Lays the three header parts out again. Deleting a row's layout doesn't delete the widgets in it;
// they stay children of the header and are put into the new rows. With {0, 1, 1} the titles stand
// alone, and the filter and buttons share the second row at the right.
void HistoryView::placeHeader(const std::array<int, 3> &rows)
{
    // The titles, the filter and the buttons, each in the row given: the
    // first of a row on the left, the others on the right.
    const std::array<QWidget *, 3> parts{m_headerTitles, m_filterPicker, m_headerButtons};
    while (QLayoutItem *row = m_header->takeAt(0)) delete row;
    QHBoxLayout *line = nullptr;
    for (size_t i = 0; i < parts.size(); ++i) {
        // Only a change from the previous part starts a new row, so parts that share a row must be
        // neighbours. The test for the first part also keeps the index from going below zero.
        if (i == 0 || rows[i] != rows[i - 1]) {
            line = new QHBoxLayout;
            line->setSpacing(16);
            m_header->addLayout(line);
            if (i > 0) line->addStretch(1);
        } else {
            line->addSpacing(12);
        }
        line->addWidget(parts[i]);
        if (i == 0) line->addStretch(1);
    }
    // Remembered so that resizeEvent can tell whether anything has to move.
    m_headerRows = rows;
}

// Fills rows from the left and starts a new one when the next part no longer fits. At a width of
// 700 the room is 652: parts of 250, 300 and 260 use 578 for the first two, and the third would
// need 866, so the rows are {0, 0, 1}.
void HistoryView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // As few rows as the width holds, so no control is ever cut or squeezed
    // (a narrow window, a large scale).
    const QMargins m = m_header->contentsMargins();
    const int room = width() - m.left() - m.right();
    const std::array<QWidget *, 3> parts{m_headerTitles, m_filterPicker, m_headerButtons};
    std::array<int, 3> rows{};
    int used = 0, row = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        const int w = parts[i]->sizeHint().width();
        // 28 is the gap placeHeader leaves between neighbours, 16 of layout spacing plus 12 added;
        // the numbers have to change together. The first part stays in row 0 even if it is too
        // wide.
        if (i > 0 && used + 28 + w > room) {
            ++row;
            used = 0;
        }
        used += (used > 0 ? 28 : 0) + w;
        rows[i] = row;
    }
    // Most steps of a resize keep the same rows, and skipping those avoids rebuilding the layout
    // each time.
    if (rows != m_headerRows) placeHeader(rows);
}
