#include "app/hosts/ClipEditorSheetHost.h"

#include "app/coordinator/PublishedState.h"
#include "app/look/PageStyle.h"
#include "capture/FreedMemory.h"
#include "capture/OpenWithMenu.h"
#include "clipeditor/ClipEditorModel.h"
#include "clipeditor/ClipEditorView.h"
#include "clipeditor/ClipMediaPlayer.h"
#include "clipeditor/ClipSaveAs.h"
#include "platform/FileManager.h"
#include "platform/OffGuiThread.h"
#include "settings/WindowFit.h"

#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Escape, the window's close button and Done all take the editor's one
// closing road, which saves the sidecars first and is refused while an
// export runs.
class ClipEditorSheet : public QDialog {
public:
    ClipEditorSheet(ClipEditorModel &model, QWidget *parent) : QDialog(parent), m_model(model) {}
    void reject() override { m_model.closeEditor(); }

protected:
    void showEvent(QShowEvent *event) override
    {
        QDialog::showEvent(event);
        // Centred over its main window it may still reach past the monitor's
        // edge; once framed it moves back inside.
        windowfit::keepOnScreenOnceShown(this);
    }

private:
    ClipEditorModel &m_model;
};

// The room on the main window's monitor is its work area less the window
// manager's frame around the sheet (the real one once the sheet is shown),
// so the frame too, with the status line at the sheet's foot, stays on it.
QSize sheetSize(const QWidget *sheet, bool expanded)
{
    const QRect area = windowfit::availableArea(sheet);
    const QSize room = area.isValid() ? windowfit::boundedSize(sheet, area.size()) : QSize(1280, 800);
    if (expanded) return room;
    return room.boundedTo(QSize(980, 720));
}

}  // namespace

ClipEditorSheetHost::ClipEditorSheetHost(PublishedState &state, std::function<void(const HistoryItem &)> addToHistory,
                                         QWidget *window, QObject *parent)
    : QObject(parent), m_state(state), m_addToHistory(std::move(addToHistory)), m_window(window)
{
    connect(&state, &PublishedState::changed, this, &ClipEditorSheetHost::sync);
    sync();
}

ClipEditorSheetHost::~ClipEditorSheetHost()
{
    if (m_model) m_model->editorHidden();
    delete m_sheet;
}

void ClipEditorSheetHost::sync()
{
    const auto &source = m_state.clipSessionSource();
    if (source && m_sheet && m_model && m_model->session().sourceURL != *source) {
        // Another clip replaces the one on screen (a recording just
        // stopped, say). Its edits are kept in its sidecars as the editor
        // leaves; an export still running is never cut short: the new clip
        // comes once it has ended.
        if (m_model->isExporting()) return;
        close();
    }
    if (source && !m_sheet && m_reading != source)
        open(*source, m_state.clipSessionFrameRate().value_or(30), m_state.clipSessionDuration().value_or(1.0));
    else if (!source && (m_sheet || m_reading))
        close();
}

void ClipEditorSheetHost::open(const QString &path, int frameRate, double duration)
{
    m_reading = path;
    const quint64 generation = ++m_readGeneration;
    runOffGuiThread(this,
                    [path, frameRate, duration] { return ClipEditorSession::openForEditing(path, frameRate, duration); },
                    [this, generation](const std::expected<ClipEditorSession, QString> &session) {
                        // A session ended or replaced meanwhile never gets this one's sheet.
                        if (generation != m_readGeneration || m_sheet) return;
                        m_reading.reset();
                        if (session) return present(*session);
                        // No editor that can't play: the reason shows where the clip was opened.
                        m_state.setLastCaptureError(session.error());
                        m_state.setClipSessionSource(std::nullopt);
                    });
}

void ClipEditorSheetHost::present(const ClipEditorSession &session)
{
    auto *model = new ClipEditorModel(session,
                                      [](const QString &source) -> std::unique_ptr<ClipPlayerControl> {
                                          auto player = std::make_unique<ClipMediaPlayer>();
                                          player->open(source);
                                          return player;
                                      },
                                      this);
    m_model = model;
    auto *sheet = new ClipEditorSheet(*model, m_window);
    sheet->setObjectName(QStringLiteral("clipEditorSheet"));
    sheet->setWindowTitle(QStringLiteral("Edit recording"));
    sheet->setWindowModality(m_window ? Qt::WindowModal : Qt::ApplicationModal);
    m_sheet = sheet;
    ClipEditorView::Hooks hooks;
    hooks.buildOpenMenu = [this, source = model->session().sourceURL](QMenu *menu) {
        OpenWithMenuContent::forFile(source).addTo(menu);
        menu->addSeparator();
        menu->addAction(QStringLiteral("Show in Folder"), menu, [self = QPointer<ClipEditorSheetHost>(this), source] {
            filemanager::reveal(source, [self, source](bool shown) {
                if (self && !shown) self->m_state.setLastCaptureError(filemanager::fileNotShownText(source));
            });
        });
    };
    hooks.setExpanded = [this](bool expanded) { setExpanded(expanded); };
    hooks.recordingsFolder = m_state.recordingsDirectory();
    ClipSaveAs::Target target;
    target.recordingsFolder = m_state.recordingsDirectory();
    target.addHistoryItem = [this](const HistoryItem &item) {
        if (m_addToHistory) m_addToHistory(item);
    };
    auto *saver = new ClipSaveAs(*model, std::move(target), model);
    hooks.saveAs = [saver](ClipExportFormat format) { saver->start(format); };
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ClipEditorView(*model, hooks, pagestyle::settingsColors(), sheet));
    sheet->resize(sheetSize(sheet, false));
    connect(model, &ClipEditorModel::closeRequested, this, [this] { m_state.setClipSessionSource(std::nullopt); });
    // A clip that waits for an export to end comes up when it has.
    connect(model, &ClipEditorModel::changed, this, [this, model] {
        const auto &waiting = m_state.clipSessionSource();
        if (!model->isExporting() && waiting && *waiting != model->session().sourceURL)
            QMetaObject::invokeMethod(this, &ClipEditorSheetHost::sync, Qt::QueuedConnection);
    });
    sheet->open();
    // The player starts once the sheet is on screen; until it has read the
    // movie the preview stays empty.
    QTimer::singleShot(0, model, [model] { model->editorShown(); });
}

void ClipEditorSheetHost::setExpanded(bool expanded)
{
    if (!m_sheet) return;
    m_sheet->resize(sheetSize(m_sheet, expanded));
    // Grown where it stood, its frame may reach past the area's edges.
    windowfit::keepOnScreen(m_sheet);
}

void ClipEditorSheetHost::close()
{
    // A reading still under way is dropped when it arrives.
    m_reading.reset();
    ++m_readGeneration;
    if (m_model) m_model->editorHidden();
    if (m_sheet) {
        m_sheet->hide();
        m_sheet->deleteLater();
    }
    if (m_model) m_model->deleteLater();
    // Its player's decoder and sound threads, frames and timeline pictures go with it.
    if (m_model || m_sheet) freedmemory::releaseSoon();
    m_sheet = nullptr;
    m_model = nullptr;
}
