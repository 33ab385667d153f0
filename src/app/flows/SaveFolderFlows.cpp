/*
 * Keeps two records for each save slot, a folder path in the published save locations and a
 * bookmark in m_bookmarks, and writes both to the settings. load() fills the two from the settings
 * and has to run before restoreSaveFolderAccess(), which lets the bookmark win wherever they
 * differ. A newly chosen folder goes through setSaveFolder(), which updates both records and then
 * has applySaveLocations() store them, restore again and create the directories. Opening folders
 * and the first-run question build on the same published state.
 */
#include "app/flows/SaveFolderFlows.h"

#include "app/coordinator/AppStateDependencies.h"
#include "app/coordinator/PublishedState.h"
#include "capture/CaptureFolders.h"
#include "capture/SaveLocationPreferences.h"
#include "platform/FileManager.h"
#include "shared/FileOps.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace {

// Works on the text of the path, so "/a/b/" and "/a/x/../b" compare equal. Symbolic links are not
// followed: two names for one folder stay different.
QString standardized(const QString &path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

const QString kBookmarksKey = QStringLiteral("vellumark.saveLocationBookmarks");

// The bookmark dictionary: every value must be bytes (base64 text here), or
// the whole dictionary is ignored.
QMap<QString, QByteArray> decodeBookmarks(const std::optional<QByteArray> &data)
{
    // Missing data gives the same empty map as malformed data, so the caller falls back to the
    // stored folders in both cases.
    if (!data) return {};
    const QJsonDocument doc = QJsonDocument::fromJson(*data);
    if (!doc.isObject()) return {};
    QMap<QString, QByteArray> map;
    const QJsonObject o = doc.object();
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!it.value().isString()) return {};
        // Without the abort option Qt skips invalid characters and decodes the rest, which could
        // yield a different path than the one stored.
        auto decoded = QByteArray::fromBase64Encoding(it.value().toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) return {};
        map.insert(it.key(), *decoded);
    }
    return map;
}

// The inverse of decodeBookmarks. JSON strings cannot hold arbitrary bytes, so each path is stored
// as base64, which is plain ASCII and survives the Latin-1 conversion both ways.
QByteArray encodeBookmarks(const QMap<QString, QByteArray> &map)
{
    QJsonObject o;
    for (auto it = map.begin(); it != map.end(); ++it) o.insert(it.key(), QString::fromLatin1(it.value().toBase64()));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A bookmark here is the folder's absolute path.
std::optional<QString> resolveBookmark(const QByteArray &bookmark)
{
    // Undoes the QFile::encodeName that setSaveFolder uses when the chooser supplied no bookmark.
    const QString path = QFile::decodeName(bookmark);
    // A relative path would depend on the working directory of the process, so it counts as
    // unresolved.
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return std::nullopt;
    return QDir::cleanPath(path);
}

}  // namespace

// The returned names are keys in the stored bookmark dictionary. Changing one makes
// restoreSaveFolderAccess miss the bookmarks saved under the old name.
QString bookmarkKey(SaveFolderSlot slot)
{
    switch (slot) {
    case SaveFolderSlot::shared: return QStringLiteral("shared");
    case SaveFolderSlot::screenshots: return QStringLiteral("screenshots");
    case SaveFolderSlot::recordings: return QStringLiteral("recordings");
    }
    return {};
}

SaveFolderFlows::SaveFolderFlows(PublishedState &state, const AppStateDependencies &deps, QObject *parent)
    : QObject(parent), m_state(state), m_deps(deps)
{
}

void SaveFolderFlows::load()
{
    m_state.setSaveLocations(SaveLocationPreferences::load(m_state.defaults()));
    m_bookmarks = decodeBookmarks(m_state.defaults().data(kBookmarksKey));
}

// Brings the folder of each slot in line with its bookmark. With "/home/u/Shots" in the
// preferences and "/mnt/Shots" in the bookmark, the slot moves to "/mnt/Shots" and the preferences
// are saved again. A slot without a usable bookmark keeps its folder.
void SaveFolderFlows::restoreSaveFolderAccess()
{
    bool preferencesChanged = false;
    SaveLocationPreferences preferences = m_state.saveLocations();
    for (SaveFolderSlot slot : {SaveFolderSlot::shared, SaveFolderSlot::screenshots, SaveFolderSlot::recordings}) {
        const auto it = m_bookmarks.constFind(bookmarkKey(slot));
        if (it == m_bookmarks.constEnd()) continue;
        const auto resolved = resolveBookmark(*it);
        if (!resolved) continue;
        // A bookmark now naming a file is not adopted; the stored folder or the default stays.
        if (const QFileInfo target(*resolved); target.exists() && !target.isDir()) continue;
        // Access means the folder is there and writable; retried at the next restore otherwise.
        if (!m_accessedFolders.contains(*resolved)) {
            const QFileInfo info(*resolved);
            if (info.isDir() && info.isWritable()) m_accessedFolders.insert(*resolved);
        }
        std::optional<QString> *field = slot == SaveFolderSlot::shared        ? &preferences.sharedFolderPath
                                        : slot == SaveFolderSlot::screenshots ? &preferences.screenshotsFolderPath
                                                                              : &preferences.recordingsFolderPath;
        // Reached for a folder that does not exist at the moment too, so a slot on an unmounted
        // drive keeps pointing there.
        if (!*field || **field != *resolved) {
            *field = *resolved;
            preferencesChanged = true;
        }
    }
    // Published and saved once, after all slots are settled, and not at all when the bookmarks
    // agree with the preferences.
    if (preferencesChanged) {
        m_state.setSaveLocations(preferences);
        SaveLocationPreferences::save(m_state.saveLocations(), m_state.defaults());
    }
}

// The bookmarks are stored before the restore, which may still change the published folders. The
// directories are created last so that they are the ones the restore settled on.
void SaveFolderFlows::applySaveLocations()
{
    SaveLocationPreferences::save(m_state.saveLocations(), m_state.defaults());
    m_state.defaults().setData(kBookmarksKey, encodeBookmarks(m_bookmarks));
    restoreSaveFolderAccess();
    (void)ensureDirectory(m_state.screenshotsDirectory());
    (void)ensureDirectory(m_state.recordingsDirectory());
}

// Both checks come before any change, so a rejected folder leaves the slot, its bookmark and the
// settings as they were and only sets the error text.
void SaveFolderFlows::setSaveFolder(const QString &folder, const std::optional<QByteArray> &bookmark, SaveFolderSlot slot)
{
    // An empty string stays empty here and fails the absolute-path test below.
    const QString path = QDir::cleanPath(folder);
    if (!QDir::isAbsolutePath(path)) {
        m_state.setLastCaptureError(QStringLiteral("Could not use that folder: ") + fileErrorText(FileError::notFound));
        return;
    }
    if (auto made = ensureDirectory(path); !made) {
        m_state.setLastCaptureError(QStringLiteral("Could not use that folder: ") + fileErrorText(made.error()));
        return;
    }
    SaveLocationPreferences preferences = m_state.saveLocations();
    switch (slot) {
    case SaveFolderSlot::shared: preferences.sharedFolderPath = path; break;
    case SaveFolderSlot::screenshots: preferences.screenshotsFolderPath = path; break;
    case SaveFolderSlot::recordings: preferences.recordingsFolderPath = path; break;
    }
    // Must precede applySaveLocations(), which saves what is published and not this local copy.
    m_state.setSaveLocations(preferences);
    // The slot's bookmark always follows the folder just adopted: an older
    // bookmark left in place would pull the slot back to the old folder at
    // the next restore.
    m_bookmarks.insert(bookmarkKey(slot), bookmark.value_or(QFile::encodeName(path)));
    applySaveLocations();
}

void SaveFolderFlows::openCapturesFolder(CaptureKind kind)
{
    const QString folder = m_state.capturesDirectory(kind);
    (void)ensureDirectory(folder);
    // The answer may come after this object is gone, so the callback checks the guarded pointer
    // before it reports a failure.
    QPointer<SaveFolderFlows> self(this);
    m_deps.openFolder(folder, [self, folder](bool opened) {
        if (self && !opened) self->m_state.setLastCaptureError(filemanager::folderNotOpenedText(folder));
    });
}

void SaveFolderFlows::openSaveFolders()
{
    openCapturesFolder(CaptureKind::screenshot);
    // With separate folders configured, both slots can still lead to one directory; the path
    // comparison then avoids opening it twice.
    if (!m_state.saveLocations().useSameFolderForImagesAndRecordings &&
        standardized(m_state.recordingsDirectory()) != standardized(m_state.screenshotsDirectory()))
        openCapturesFolder(CaptureKind::recording);
}

void SaveFolderFlows::showSaveLocationSetupIfNeeded()
{
    if (SaveLocationPreferences::needsSetup(m_state.saveLocations(), m_state.defaults()))
        m_state.setPresentingSaveLocationSetup(true);
}

// Accepting the default stores no folder, only the fact that the question was answered.
void SaveFolderFlows::confirmDefaultSaveLocation()
{
    (void)ensureDirectory(m_state.defaultCapturesDirectory());
    m_state.defaults().setBool(kDidConfirmSaveLocationKey, true);
    m_state.setPresentingSaveLocationSetup(false);
}

void SaveFolderFlows::chooseSaveLocationAtSetup()
{
    // Where the question says captures go now (or above it, in the Pictures
    // folder, before it exists).
    const auto chosen = m_deps.chooseFolder(QStringLiteral("Choose Save Folder"), m_state.screenshotsDirectory());
    // Cancelling the chooser leaves the question on screen and unanswered.
    if (!chosen) return;
    setSaveFolder(chosen->first, chosen->second, SaveFolderSlot::shared);
    m_state.defaults().setBool(kDidConfirmSaveLocationKey, true);
    m_state.setPresentingSaveLocationSetup(false);
}

// Changes nothing by itself: the answer takes effect once it is passed to setSaveFolder().
std::optional<std::pair<QString, std::optional<QByteArray>>> SaveFolderFlows::askForSaveFolder(const QString &prompt,
                                                                                                 const QString &startIn)
{
    return m_deps.chooseFolder(prompt, startIn);
}

