#include "app/flows/EditorFlows.h"

#include "app/coordinator/AppStateDependencies.h"
#include "app/coordinator/FileOpenChoosing.h"
#include "app/coordinator/ImageOpening.h"
#include "app/coordinator/PublishedState.h"
#include "app/coordinator/QuickAccessPresenting.h"
#include "app/flows/HistoryFlows.h"
#include "app/flows/MediaImport.h"
#include "imageeditor/ImageLoading.h"
#include "platform/Log.h"
#include "platform/OffGuiThread.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QPointer>
#include <QUuid>

EditorFlows::EditorFlows(PublishedState &state, const AppStateDependencies &deps, HistoryFlows &history,
                         QObject *parent)
    : QObject(parent), m_state(state), m_deps(deps), m_history(history)
{
}

void EditorFlows::openImageEditor(const QString &path, std::function<void()> onOpened)
{
    if (!m_deps.imageOpening) return;
    // The editor decodes the picture away from the GUI thread; anything that
    // isn't one leaves the quick-access panel where it was.
    QPointer<EditorFlows> self(this);
    // The editor adds the pictures it saves to the history.
    QPointer<HistoryFlows> history(&m_history);
    auto addToHistory = [history](const HistoryItem &item) {
        if (history) history->addHistoryItem(item);
    };
    auto done = [self, path, onOpened = std::move(onOpened)](bool opened) {
        if (!self) return;
        if (!opened) {
            self->m_state.setLastCaptureError(QStringLiteral("Could not open editor"));
            return;
        }
        if (onOpened) onOpened();
        if (self->m_deps.quickAccess) self->m_deps.quickAccess->close();
        // The session shows on a later turn, once the panel is gone; flows
        // destroyed in between drop the call with them.
        QMetaObject::invokeMethod(self, [self, path] {
            emit self->m_state.activationRequested();
            self->m_state.setEditorSession(path);
        }, Qt::QueuedConnection);
    };
    m_deps.imageOpening->openImageEditor(path, m_state, addToHistory, std::move(done));
}

void EditorFlows::openClipEditor(const QString &path, int frameRate, double durationSeconds)
{
    if (m_deps.quickAccess) m_deps.quickAccess->close();
    QMetaObject::invokeMethod(this, [this, path, frameRate, durationSeconds] {
        emit m_state.activationRequested();
        m_state.setClipSession(path, frameRate, durationSeconds);
    }, Qt::QueuedConnection);
}

void EditorFlows::chooseFileToEdit()
{
    if (!m_deps.fileChooser) return;
    OpenPanelRequest request;
    request.message = QStringLiteral("Choose an image or video to edit in Vellumark");
    request.prompt = QStringLiteral("Open");
    request.contentTypes = importableContentTypes();
    request.nameFilter = importNameFilter();
    // Where pictures and videos are kept, not wherever the program was started.
    request.directory = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const auto chosen = m_deps.fileChooser->chooseFile(request);
    if (!chosen || chosen->isEmpty()) return;
    QMetaObject::invokeMethod(this, [this, path = *chosen] { importAndOpenMedia(path); }, Qt::QueuedConnection);
}

void EditorFlows::importAndOpenMedia(const QString &path)
{
    const auto kind = classifyImportURL(path);
    if (!kind) {
        m_state.setLastCaptureError(QStringLiteral("Unsupported file type. Choose an image or video."));
        return;
    }
    // Images and videos alike go to the recordings folder.
    const QString folder = m_state.recordingsDirectory();
    const QString chosenName = QFileInfo(path).fileName();

    struct Imported {
        std::expected<QString, FileError> copy = std::unexpected(FileError::failed);
        std::optional<QSize> pixelSize;
        double durationSeconds = 1.0;
        QString refusal;  // why the file was refused, when the user can do something about it
    };
    // Copying and reading the copy stay off the GUI thread; quitting lets the copy finish.
    runFileWorkOffGuiThread(
        this,
        [path, folder, kind = *kind] {
            Imported imported;
            imported.copy = copyIntoImportFolder(path, folder);
            if (!imported.copy) return imported;
            if (kind == CaptureKind::screenshot) {
                // A picture the editor can't open is no screenshot: decoded
                // here once (never above the pixel cap), else its copy goes again.
                const auto picture = ImageLoading::read(*imported.copy);
                if (!picture) {
                    imported.refusal = ImageLoading::loadErrorText(picture.error());
                    qCWarning(lcApp) << "Import refused:" << imported.refusal;
                    QFile::remove(*imported.copy);
                    imported.copy = std::unexpected(FileError::failed);
                    return imported;
                }
                imported.pixelSize = picture->size();
                return imported;
            }
            // A video nothing can play is no recording: its copy goes again.
            const auto video = readImportedVideo(*imported.copy);
            if (!video) {
                qCWarning(lcApp) << "Import refused:" << video.error().reason;
                // Too large a picture or a missing library is worth saying;
                // the other refusals read as the failed copies do.
                if (video.error().saysWhy()) imported.refusal = video.error().reason;
                QFile::remove(*imported.copy);
                imported.copy = std::unexpected(FileError::failed);
                return imported;
            }
            imported.durationSeconds = *video;
            return imported;
        },
        [this, kind = *kind, chosenName](const Imported &imported) {
            if (!imported.copy) {
                qCWarning(lcApp) << "Import of" << chosenName << "failed:" << fileErrorText(imported.copy.error());
                QString error = QStringLiteral("Couldn’t import ") + chosenName;
                if (!imported.refusal.isEmpty()) error += QStringLiteral(". ") + imported.refusal;
                m_state.setLastCaptureError(error);
                return;
            }
            const QString copy = *imported.copy;
            const QString copyName = QFileInfo(copy).fileName();
            HistoryItem item;
            item.id = QUuid::createUuid();
            item.kind = kind;
            item.createdAt = QDateTime::currentDateTimeUtc();
            item.fileName = copyName;
            item.fileURL = copy;
            if (kind == CaptureKind::screenshot) {
                if (imported.pixelSize) {
                    item.pixelWidth = imported.pixelSize->width();
                    item.pixelHeight = imported.pixelSize->height();
                }
                m_history.addHistoryItem(item);
                // Said only once the editor really has the picture.
                openImageEditor(copy, [this, copyName] {
                    m_state.setLastCaptureNotice(QStringLiteral("Opened ") + copyName +
                                                 QStringLiteral(" in the image editor"));
                });
            } else {
                item.durationSeconds = imported.durationSeconds;
                m_history.addHistoryItem(item);
                m_state.setLastCaptureNotice(QStringLiteral("Opened ") + copyName + QStringLiteral(" in the clip editor"));
                openClipEditor(copy, 30, imported.durationSeconds);
            }
            m_state.setSection(AppSection::history);
        });
}

bool EditorFlows::hasOpenSheet() const
{
    return m_state.editorSessionSource() || m_state.clipSessionSource() || m_state.isPresentingSaveLocationSetup();
}

void EditorFlows::closeSheets()
{
    if (m_deps.imageOpening) m_deps.imageOpening->closeImageEditor();
    m_state.setEditorSessionSource(std::nullopt);
    m_state.setClipSessionSource(std::nullopt);
    m_state.setPresentingSaveLocationSetup(false);
}
