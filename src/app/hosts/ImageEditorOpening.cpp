/*
 * Reads an image off the GUI thread, then shows it in a sheet and keeps the published editor
 * source in step as the sheet finishes. It is also the host the sheet is given, answering its
 * requests for history, pinning and printing. The state and the history callback come with each
 * opening, so the history calls do nothing before the first one.
 */
#include "app/hosts/ImageEditorOpening.h"

#include "app/coordinator/ImagePinning.h"
#include "app/coordinator/PublishedState.h"
#include "capture/FreedMemory.h"
#include "platform/OffGuiThread.h"
#include "imageeditor/ImageEditorSheetHost.h"
#include "imageeditor/ImagePrinting.h"

#include <QApplication>
#include <QMainWindow>

namespace {

// The application's one main window, which sheets attach to.
QWidget *mainWindow()
{
    // The first QMainWindow found is taken; without one the result is null, and the sheet and the
    // print dialog get no window from here.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(w)) return w;
    return nullptr;
}

}  // namespace

ImageEditorOpening::ImageEditorOpening(std::shared_ptr<ImagePinning> pinning) : m_pinning(std::move(pinning)) {}

// The sheet was handed this object as its host, so it must not outlive it. If it is already gone
// the pointer is null and the delete does nothing.
ImageEditorOpening::~ImageEditorOpening() { delete m_sheet.data(); }

void ImageEditorOpening::openImageEditor(const QString &path, PublishedState &state,
                                         std::function<void(const HistoryItem &)> addToHistory,
                                         std::function<void(bool)> opened)
{
    m_state = &state;
    m_addToHistory = std::move(addToHistory);
    runOffGuiThread(this, [path] { return ImageEditorSession::open(path); },
                    [this, opened = std::move(opened)](const std::optional<ImageEditorSession> &session) {
                        // The caller hears of success or failure before any sheet exists. A failed
                        // read stops here, and an editor already open stays up.
                        if (opened) opened(session.has_value());
                        if (!session) return;
                        // After the coordinator's own turn, which brings the main window up.
                        QMetaObject::invokeMethod(this, [this, session = *session] { present(session); },
                                                  Qt::QueuedConnection);
                    });
}

void ImageEditorOpening::present(const ImageEditorSession &session)
{
    if (m_sheet) {
        // A new opening replaces the editor that was open.
        ImageEditorSheetHost *old = m_sheet;
        m_sheet = nullptr;
        // Cut off before close(), or the old sheet's finished handler would run. Opening the same
        // file again shows why: the published source equals the old sheet's source, so that
        // handler would clear it and end the new session.
        old->disconnect(this);
        old->close();
        old->deleteLater();
        freedmemory::releaseSoon();
    }
    auto *sheet = new ImageEditorSheetHost(session, this, mainWindow());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet, source = session.sourceURL] {
        // Cleared only if it still names this sheet, so a late finish can't drop a successor.
        if (m_sheet == sheet) m_sheet = nullptr;
        // The session is ended only if it is still this sheet's. If the sheet for a.png finishes
        // when the state already names b.png, b.png stays.
        if (m_state && m_state->editorSessionSource() == source) m_state->setEditorSessionSource(std::nullopt);
        // The closed editor's picture, its layers and its undo steps go with it.
        freedmemory::releaseSoon();
    });
    sheet->open();
}

void ImageEditorOpening::closeImageEditor()
{
    if (m_sheet) m_sheet->reject();
}

void ImageEditorOpening::closeEditor()
{
    // Ends the sheet as accepted, where closeImageEditor() rejects it; with no sheet open neither
    // does anything.
    if (m_sheet) m_sheet->accept();
}

bool ImageEditorOpening::printImage(const QImage &image, const QString &jobTitle)
{
    QWidget *parent = m_sheet ? static_cast<QWidget *>(m_sheet) : mainWindow();
    return ImagePrinting::printImage(image, jobTitle, parent);
}

std::optional<HistoryItem> ImageEditorOpening::historyItemFor(const QString &path) const
{
    if (!m_state) return std::nullopt;
    // Paths are compared as exact text, and the first match in history order wins.
    for (const HistoryItem &item : m_state->history().items)
        if (item.fileURL == path) return item;
    return std::nullopt;
}

void ImageEditorOpening::addHistoryItem(const HistoryItem &item)
{
    if (m_state && m_addToHistory) m_addToHistory(item);
}

void ImageEditorOpening::pinImage(const QImage &image, double scale)
{
    if (m_pinning) m_pinning->pin(image, scale);
}
