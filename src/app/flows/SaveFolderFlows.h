#pragma once
#include "capture/CaptureKind.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>
#include <utility>

struct AppStateDependencies;
class PublishedState;

// The save-folder slots and their bookmark keys.
enum class SaveFolderSlot { shared, screenshots, recordings };
QString bookmarkKey(SaveFolderSlot slot);

// Where captures are saved: the folders chosen per slot with their
// bookmarks, the first-run question, and opening the folders.
class SaveFolderFlows : public QObject {
    Q_OBJECT
public:
    SaveFolderFlows(PublishedState &state, const AppStateDependencies &deps, QObject *parent = nullptr);

    // Reads the stored folders and bookmarks.
    void load();
    void restoreSaveFolderAccess();
    void applySaveLocations();
    void setSaveFolder(const QString &folder, const std::optional<QByteArray> &bookmark, SaveFolderSlot slot);
    void openCapturesFolder(CaptureKind kind);
    void openSaveFolders();
    // The folder chooser with the prompt on its confirming button, starting
    // in `startIn`: the folder and its bookmark, none on cancel.
    std::optional<std::pair<QString, std::optional<QByteArray>>> askForSaveFolder(const QString &prompt,
                                                                                  const QString &startIn);
    void showSaveLocationSetupIfNeeded();
    void confirmDefaultSaveLocation();
    void chooseSaveLocationAtSetup();

    const QMap<QString, QByteArray> &bookmarks() const { return m_bookmarks; }
    QMap<QString, QByteArray> &mutableBookmarks() { return m_bookmarks; }
    const QSet<QString> &accessedFolders() const { return m_accessedFolders; }

private:
    PublishedState &m_state;
    const AppStateDependencies &m_deps;
    QMap<QString, QByteArray> m_bookmarks;
    QSet<QString> m_accessedFolders;
};
